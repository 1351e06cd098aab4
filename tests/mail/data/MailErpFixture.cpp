#include "MailErpFixture.h"

#include "ErpSchema.Data.h"
#include "uModulosDados.h"

using namespace ErpSchema;

namespace {

const QString Erp = QStringLiteral("ERP.FDB");
const QString ErpImg = QStringLiteral("ERPIMG.FDB");
const QString ErpLog = QStringLiteral("ERPLOG.FDB");

// The table as its last visit creates it, with the columns later visits add.
QString CriaTabela(const QString &nome)
{
    const TTabela *t = nullptr;
    for (const auto &v : ErpTabelas())
        if (v.Nome == nome) t = &v;
    if (!t) throw Exception(QStringLiteral("tabela desconhecida ") + nome);
    QStringList colunas, nomes;
    for (const auto &c : t->Colunas) {
        colunas << c.Nome + QLatin1Char(' ') + c.Tipo;
        nomes << NomeCatalogo(c.Nome);
    }
    for (const auto &v : t->Verificacoes)
        if (v.Tipo == TTipoVerificacao::Adiciona && !nomes.contains(NomeCatalogo(v.Coluna))) {
            colunas << v.Coluna + QLatin1Char(' ') + v.TipoTexto;
            nomes << NomeCatalogo(v.Coluna);
        }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(nome, colunas.join(QStringLiteral(", ")));
}

std::vector<QString> Numeracao(const QString &t, const QString &c)
{
    return {QStringLiteral("CREATE SEQUENCE SEQ_%1%2").arg(t, c),
            QStringLiteral("CREATE TRIGGER %1_BI_AUTOINC_%2 FOR %1 ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN "
                           "IF (NEW.%2 IS NULL OR NEW.%2 = 0) THEN NEW.%2 = NEXT VALUE FOR SEQ_%1%2; END")
                .arg(t, c)};
}

struct TErpCompartilhado {
    std::unique_ptr<QTemporaryDir> Pasta;
    bool Pronto = false;
};

TErpCompartilhado &Compartilhado()
{
    static TErpCompartilhado c;
    return c;
}

const QStringList TabelasPrincipal = {QStringLiteral("USR"), QStringLiteral("GRU"), QStringLiteral("PRM"),
                                      QStringLiteral("AUT"), QStringLiteral("AUTP"), QStringLiteral("AUTE")};

}  // namespace

QString MailErpTest::PastaErp() const { return Compartilhado().Pasta->path() + QLatin1Char('/'); }

void MailErpTest::SetUp()
{
    MailDbTest::SetUp();
    if (HasFatalFailure()) return;
    TErpCompartilhado &c = Compartilhado();
    if (!c.Pronto) {
        c.Pasta = PastaNoServidor(QStringLiteral("erp-XXXXXX"));
        ASSERT_TRUE(c.Pasta->isValid());
        for (const QString &b : {Erp, ErpImg, ErpLog})
            TestFb::CreateDatabase(Servidor->Connection(PastaErp() + b), Servidor->Password);
        std::vector<QString> principal;
        for (const QString &t : TabelasPrincipal) principal.push_back(CriaTabela(t));
        Principal(principal);
        std::vector<QString> log = {CriaTabela(QStringLiteral("LOG")), CriaTabela(QStringLiteral("CORREIO"))};
        for (const auto &s : Numeracao(QStringLiteral("LOG"), QStringLiteral("CONTROLE"))) log.push_back(s);
        for (const auto &s : Numeracao(QStringLiteral("CORREIO"), QStringLiteral("CONTROLE"))) log.push_back(s);
        log.push_back(QStringLiteral("CREATE EXCEPTION E_CORREIO_FALHA 'Falha simulada no correio'"));
        log.push_back(QStringLiteral("CREATE TRIGGER CORREIO_FALHA FOR CORREIO ACTIVE BEFORE INSERT POSITION 1 AS BEGIN "
                                     "IF (NEW.PARAUSRNOME = '%1') THEN EXCEPTION E_CORREIO_FALHA; END")
                          .arg(UsuarioFalha()));
        Log(log);
        c.Pronto = true;
    }
    std::vector<QString> limpa;
    for (const QString &t : TabelasPrincipal) limpa.push_back(QStringLiteral("DELETE FROM ") + t);
    Principal(limpa);
    Log({QStringLiteral("DELETE FROM LOG"), QStringLiteral("DELETE FROM CORREIO")});

    // The modules read the main database's name and place from CONFIG.INI when they are made.
    Modulos.reset();
    EscreveConfigServidor(Erp, Proxy->Port(), PastaErp(), QStringLiteral("T01"));
    Modulos = std::make_unique<TModulosDados>();
    ConfiguraGlobais();
    TVariaveis &v = Variaveis();
    v.BancoDados = Erp;
    v.BancoImagens = ErpImg;
    v.BancoLog = ErpLog;
    v.CaminhoBanco = QStringLiteral("127.0.0.1/%1:%2").arg(Proxy->Port()).arg(PastaErp());
    v.CodigoEmpresa = QStringLiteral("1");
    v.NomeUsuario = QStringLiteral("ANA");
    v.GrupoUsuario = QStringLiteral("G1");
}

void MailErpTest::Principal(const std::vector<QString> &sql) const
{
    TestFb::Exec(Servidor->Connection(PastaErp() + Erp), sql, Servidor->Password);
}

void MailErpTest::Log(const std::vector<QString> &sql) const
{
    TestFb::Exec(Servidor->Connection(PastaErp() + ErpLog), sql, Servidor->Password);
}

std::vector<QString> MailErpTest::ColunaLog(const QString &sql) const
{
    return TestFb::QueryColumn(Servidor->Connection(PastaErp() + ErpLog), sql, Servidor->Password);
}

std::vector<QString> MailErpTest::ColunaPrincipal(const QString &sql) const
{
    return TestFb::QueryColumn(Servidor->Connection(PastaErp() + Erp), sql, Servidor->Password);
}
