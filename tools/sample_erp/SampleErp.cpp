// Prepares the sample ERP that `make ostravelkin` starts the mail program on, without a window and
// without questions:
//   sample-erp PROGRAM_FOLDER
// The folder holds the program's CONFIG.INI (work area 001 on the server terminal); the settings
// (administrator's password, key of the password scrambler) are the program's own, read from the
// same place. The three databases are made and brought up to date by the program's own start-up
// code, its questions answered as the person preparing a new server would ("Sim" to creating a
// missing database, "Não" to anything else). A sample already up to date is left as it is. Then a
// sample company, users and, when the sample user has nothing unread, a few messages and a
// telephone note. Prints the six parameters the ERP starts the mail program with, one a line.
// Where the start ends asking to be started again in a few moments, the tool ends with status 75.
// New databases get their schema built on local files first and copied over them; TV_ERP_PRONTO may
// name a folder of databases built so beforehand (the test suite's, marked PRONTO) to copy instead.
#include "ErpAtualizador.h"
#include "ErpPassos.h"
#include "ErpSchema.Db.Dados.h"
#include "UComandoSQL.h"
#include "U_DM.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.h"
#include "Os.SystemInfo.h"
#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "uAjustesBanco.h"
#include "uAtualizadorErp.h"
#include "uModulosDados.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include "u_DmLog.h"
#include "uArquivoAberto.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/prctl.h>

namespace {

const QString Area = QStringLiteral("001");
const QString Usuario = QStringLiteral("AMOSTRA");
const QString Grupo = QStringLiteral("VENDAS");
const QString Empresa = QStringLiteral("1");
// The status of a start that ended asking to be started again in a few moments: the script starts
// the tool again, as a person would.
constexpr int DeNovoEmInstantes = 75;

void Escreve(FILE *f, const QString &texto)
{
    std::fputs(texto.toLocal8Bit().constData(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

// What the start-up asks and tells goes to the log, by its first line: later lines may hold the
// built-in accounts' passwords.
class TServicosAmostra : public IServicosUsuario {
public:
    bool Mensagem(const QString &texto, const QString &titulo, const TBotoesMensagem &botoes, QChar, int, TColor,
                  bool) override
    {
        Registra(titulo, texto);
        if (texto.contains(QStringLiteral("Inicie o programa de novo neste terminal daqui a alguns instantes")))
            DeNovo = true;
        const bool pergunta = std::find(botoes.begin(), botoes.end(), TBotaoMensagem::bmNao) != botoes.end();
        // A question to retry a lost server would be asked forever: only the creation gets "Sim".
        return !pergunta || texto.endsWith(QStringLiteral("deseja criá-lo agora?"));
    }
    void CaixaMensagemSistema(const QString &texto, const QString &titulo, TIconeSistema) override
    {
        Registra(titulo, texto);
    }
    void BipeErro() override {}
    QString NomeFormularioAtivo() override { return {}; }
    QString TituloFormularioAtivo() override { return QStringLiteral("sample-erp"); }
    void EncerraProcesso(const QString &motivo) override { Registra(QStringLiteral("Fim"), motivo); }
    // The start ended asking to be started again in a few moments (it could not tell, then, whether
    // another was at work on the databases).
    static inline bool DeNovo = false;

private:
    static void Registra(const QString &titulo, const QString &texto)
    {
        static const QRegularExpression quebra(QStringLiteral("[\r\n]"));
        Escreve(stderr, QStringLiteral("sample-erp: ") + titulo + QStringLiteral(": ") + texto.section(quebra, 0, 0));
    }
};

IComandoSQLPtr Comando(const QString &banco, const QStringList &linhas)
{
    TdmBase *modulo = banco == Variaveis().BancoLog ? static_cast<TdmBase *>(dmLog()) : F_DM();
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, modulo->GetConnection(banco));
    for (const QString &l : linhas)
        cmd->Add(l);
    return cmd;
}

int Conta(const QString &banco, const QString &sql, const QString &parametro)
{
    auto cmd = Comando(banco, {sql});
    cmd->Params().ParamByName(QStringLiteral("P")).SetAsString(parametro);
    cmd->Open(true);
    return cmd->DataSet()->Fields(0).AsInteger();
}

// USR.SENHA holds the password scrambled with the settings' key, and the ERP hands the mail program
// that stored text as its third parameter. The sample's password is picked so that the stored text
// is plain letters and digits: it travels on a command line and in the printed parameters.
QString SenhaGuardada(const QString &base)
{
    const QString chave = Variaveis().ChaveSenha;
    const QString simbolos = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    static const QRegularExpression legivel(QStringLiteral("^[A-Za-z0-9]$"));
    QString senha;
    for (int i = 0; i < base.size(); ++i) {
        const QChar k = chave.at(i % chave.size());
        QChar escolhido = base.at(i);
        for (int j = 0; j < simbolos.size(); ++j) {
            const QChar c = simbolos.at((simbolos.indexOf(base.at(i)) + j) % simbolos.size());
            if (legivel.match(EmbaralhaSenha(QString(c), QString(k))).hasMatch()) {
                escolhido = c;
                break;
            }
        }
        senha += escolhido;
    }
    return EmbaralhaSenha(senha, chave);
}

void AcrescentaCadastros()
{
    const TVariaveis &v = Variaveis();
    if (Conta(v.BancoDados, QStringLiteral("SELECT COUNT(*) FROM EMP WHERE CODIGO = CAST(:P AS INTEGER)"), Empresa) == 0) {
        auto cmd = Comando(v.BancoDados,
                           {QStringLiteral("INSERT INTO EMP (CODIGO, NOMERAZAO, NOMEFANTASIA, CNPJ, LOGRADOURO, NUMERO,"),
                            QStringLiteral("BAIRRO, CIDADE, UF, CEP, DDD, TELEFONE1, EMAIL, CRT)"),
                            QStringLiteral("VALUES (1, 'Autopeças Exemplo Ltda', 'Exemplo Autopeças', '00.000.000/0001-00',"),
                            QStringLiteral("'Rua das Amostras', '100', 'Centro', 'Cidade Exemplo', 'SP', '01000-000',"),
                            QStringLiteral("'11', '40000000', 'contato@exemplo.com.br', '3')")});
        cmd->Exec();
    }
    if (Conta(v.BancoDados, QStringLiteral("SELECT COUNT(*) FROM GRU WHERE NOME = :P"), Grupo) == 0) {
        auto cmd = Comando(v.BancoDados, {QStringLiteral("INSERT INTO GRU (EMPCODIGO, NOME) VALUES (1, :NOME)")});
        cmd->Params().ParamByName(QStringLiteral("NOME")).SetAsString(Grupo);
        cmd->Exec();
    }
    // The sample user and two colleagues who write to them.
    const std::pair<QString, QString> usuarios[] = {{Usuario, SenhaGuardada(QStringLiteral("amostra"))},
                                                   {QStringLiteral("BRUNA"), SenhaGuardada(ErpSchema::SenhaAleatoria().toLower())},
                                                   {QStringLiteral("CARLOS"), SenhaGuardada(ErpSchema::SenhaAleatoria().toLower())}};
    for (const auto &[nome, senha] : usuarios) {
        if (Conta(v.BancoDados, QStringLiteral("SELECT COUNT(*) FROM USR WHERE NOME = :P"), nome) != 0)
            continue;
        auto cmd = Comando(v.BancoDados,
                           {QStringLiteral("INSERT INTO USR (EMPCODIGO, NOME, GRUNOME, GRUID, SENHA, STATUS)"),
                            QStringLiteral("SELECT 1, :NOME, NOME, ID, :SENHA, 'ATIVO' FROM GRU WHERE NOME = :GRUPO")});
        cmd->Params().ParamByName(QStringLiteral("NOME")).SetAsString(nome);
        cmd->Params().ParamByName(QStringLiteral("SENHA")).SetAsString(senha);
        cmd->Params().ParamByName(QStringLiteral("GRUPO")).SetAsString(Grupo);
        cmd->Exec();
    }
}

// A few messages, already due, and a telephone note; again on a later run once all were read, so
// that every start has mail to show.
void AcrescentaCorreio()
{
    const TVariaveis &v = Variaveis();
    if (Conta(v.BancoLog, QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE PARAUSRNOME = :P AND IDLIDA = 'NAO LIDA'"),
              Usuario) != 0)
        return;
    struct TMensagem {
        QString De, Titulo, Prioridade, Texto;
    };
    const TMensagem mensagens[] = {
        {QStringLiteral("BRUNA"), QStringLiteral("Reunião de vendas na sexta"), QStringLiteral("NORMAL"),
         QStringLiteral("Olá! A reunião de vendas fica para sexta às 9h, na sala 2.\r\nTraga os pedidos da semana.")},
        {QStringLiteral("CARLOS"), QStringLiteral("Pedido 1042 aguarda aprovação"), QStringLiteral("ALTA"),
         QStringLiteral("O pedido 1042 da Oficina Modelo passou do limite de crédito e aguarda a sua aprovação.")},
        {QStringLiteral("BRUNA"), QStringLiteral("Novo catálogo de filtros"), QStringLiteral("BAIXA"),
         QStringLiteral("O catálogo de filtros do próximo trimestre já está na pasta de vendas.")},
        {QStringLiteral("CARLOS"), QStringLiteral("Ligação da Oficina Modelo"), QStringLiteral("TELEFONE"),
         QStringLiteral("Ligou o Sr. Paulo, da Oficina Modelo: pede retorno sobre a entrega de hoje.\r\nTel. (11) 4000-0000.")},
    };
    for (const TMensagem &m : mensagens) {
        // Due since yesterday: the polls compare the reminder time with the server's clock.
        auto cmd = Comando(v.BancoLog,
                           {QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, TITULO, DATA, HORA, PRIORIDADE, PROVERDATAHORA,"),
                            QStringLiteral("QTDEVEZESIGNOROU, OBSERVACOES, DEUSRNOME, PARAUSRNOME, PARAUSRGRUPO, USUARIO, IDLIDA)"),
                            QStringLiteral("VALUES (1, :TITULO, CURRENT_DATE, :HORA, :PRIORIDADE, CURRENT_TIMESTAMP - 1,"),
                            QStringLiteral("0, :TEXTO, :DE, :PARA, :GRUPO, :DE2, 'NAO LIDA')")});
        Fb::TFbParams &p = cmd->Params();
        p.ParamByName(QStringLiteral("TITULO")).SetAsString(m.Titulo);
        p.ParamByName(QStringLiteral("HORA")).SetAsString(Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), Rtl::Now()));
        p.ParamByName(QStringLiteral("PRIORIDADE")).SetAsString(m.Prioridade);
        p.ParamByName(QStringLiteral("TEXTO")).SetAsString(m.Texto);
        p.ParamByName(QStringLiteral("DE")).SetAsString(m.De);
        p.ParamByName(QStringLiteral("PARA")).SetAsString(Usuario);
        p.ParamByName(QStringLiteral("GRUPO")).SetAsString(Grupo);
        p.ParamByName(QStringLiteral("DE2")).SetAsString(m.De);
        cmd->Exec();
    }
}

// The local build's files are scratch, and nobody but this process ever opens them: no forced
// write per page, which makes their schema build minutes shorter. The server's databases keep the
// forced writes the start-up leaves them, on.
void SemEscritaForcada(const QString &arquivo)
{
    try {
        ErpSchema::EscritaForcadaFirebird(arquivo, QStringLiteral("SYSDBA"), QString(), false);
    } catch (const Exception &e) {
        Escreve(stderr, QStringLiteral("sample-erp: forced writes stay on: ") + e.Message());
    }
}

const char *const Bancos[] = {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"};

// The three databases built on files of this process, by the same creation and schema chain as over
// the server: without a network round trip per statement the build takes a fraction of the time,
// and the server's start-up check then only completes them. The build runs inside the start's
// creation of the first database, whose check of every attachment to the folder's files would take
// these files of the same names for attachments to the folder's and refuse them (the switch of their
// forced writes among them): they are the tool's own, and none of the start's attachments.
void ConstroiLocal(const QDir &pasta)
{
    struct TSemConferencia {
        std::function<void(const QString &, const TArquivoAberto &)> Antes = DefineConfereAnexo({});
        ~TSemConferencia() { DefineConfereAnexo(std::move(Antes)); }
    } semConferencia;
    ErpSchema::ConstroiBancosLocais(pasta.filePath(QLatin1String(Bancos[0])), pasta.filePath(QLatin1String(Bancos[1])),
                                    pasta.filePath(QLatin1String(Bancos[2])),
                                    [](const QString &arquivo) { SemEscritaForcada(arquivo); });
}

// The folder of the built databases: the one TV_ERP_PRONTO names when it holds a whole build (its
// mark), else one built here on first use.
QString PastaPronta()
{
    const QString dada = qEnvironmentVariable("TV_ERP_PRONTO");
    if (!dada.isEmpty() && QFileInfo::exists(QDir(dada).filePath(QStringLiteral("PRONTO"))))
        return dada;
    static QTemporaryDir local;
    static const bool feita = [] {
        if (!local.isValid())
            throw Exception(QStringLiteral("no temporary folder for the ERP databases"));
        Escreve(stderr, QStringLiteral("sample-erp: building the ERP schema"));
        ConstroiLocal(QDir(local.path()));
        return true;
    }();
    return feita ? local.path() : QString();
}

// The built database of the same name written over the one the server has just created (and no
// longer holds): the file keeps its owner, the server's user.
void PoePronto(const QString &pronta, const QString &conexao)
{
    const QString arquivo = conexao.section(QLatin1Char(':'), 1);
    QFile modelo(QDir(pronta).filePath(QFileInfo(arquivo).fileName()));
    QFile destino(arquivo);
    if (!modelo.open(QIODevice::ReadOnly) || !destino.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("no built database for ") + arquivo);
    const QByteArray bytes = modelo.readAll();
    if (destino.write(bytes) != bytes.size() || !destino.flush())
        throw Exception(QStringLiteral("cannot write ") + arquivo);
}

int Prepara()
{
    TVariaveis &v = Variaveis();
    v.CodigoEmpresa = Empresa;
    v.NomeUsuario = QStringLiteral("sample-erp");
    TModulosDados modulos;
    if (!LeConfiguracao(Area)) {
        Escreve(stderr, QStringLiteral("sample-erp: the ERP databases could not be opened"));
        return 1;
    }
    AcrescentaCadastros();
    AcrescentaCorreio();
    auto usr = Comando(v.BancoDados, {QStringLiteral("SELECT SENHA FROM USR WHERE NOME = :P")});
    usr->Params().ParamByName(QStringLiteral("P")).SetAsString(Usuario);
    usr->Open(true);
    for (const QString &parametro : {Empresa, Usuario, usr->DataSet()->Fields(0).AsString(), Grupo, Area,
                                     v.CaminhoBanco + v.BancoDados})
        Escreve(stdout, parametro);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Nothing of it outlives the script that started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (argc != 2) {
        std::fputs("usage: sample-erp PROGRAM_FOLDER\n", stderr);
        return 2;
    }
    // The start-up's splash has no one to show it to.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A desktop's platform theme (GTK's) would open a display of its own, and end the tool where none is.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QApplication app(argc, argv);
    Os::UsarCaracteresUtf8();
    DefineVersaoSistema(VersaoCompilada());
    ErpSchema::RegistraTabelasErp();
    DefineAtualizadorEsquema(std::make_shared<TAtualizadorErpPrograma>());
    AjustesBanco().PastaTrabalho = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    DefineServicosUsuario(std::make_shared<TServicosAmostra>());
    ErpSchema::DefineAposCriarBanco([](const QString &conexao, const QString &) {
        // The databases of the local build itself are left as they are made.
        static bool construindo = false;
        if (construindo)
            return;
        construindo = true;
        const QString pronta = PastaPronta();
        construindo = false;
        PoePronto(pronta, conexao);
    });
    try {
        return Prepara();
    } catch (const EAplicacaoEncerrada &) {
        return TServicosAmostra::DeNovo ? DeNovoEmInstantes : 1;
    } catch (const std::exception &e) {
        const auto *x = dynamic_cast<const Exception *>(&e);
        Escreve(stderr, QStringLiteral("sample-erp: ") + (x ? x->Message() : QString::fromLocal8Bit(e.what())));
        return 1;
    }
}
