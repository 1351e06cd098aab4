#include "ErpAtualizador.h"
#include "Rtl.SysUtils.h"
#include "ErpTriggers.h"
#include "Fb.Connection.h"
#include "Fb.Params.h"
#include "Rtl.Exception.h"
#include "uArquivoAberto.h"
#include "uNomeNoServidor.h"
#include "uPastaFechada.h"
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <firebird/Interface.h>
#include <cstring>
#include <optional>
#include <vector>
#include <ibase.h>

namespace ErpSchema {

namespace {

QStringList Linhas(const QString &texto) { return texto.split(QLatin1Char('\n')); }

const TExecutor ExecucaoDireta{false, QStringLiteral("F_DM"), QStringLiteral("TMP")};

}  // namespace

const QStringList &ContadoresPadrao() {
    static const QStringList c = [] {
        static const char *const nomes[] = {
#include "ErpContadores.List.inc"
        };
        QStringList l;
        for (const char *n : nomes) l << QString::fromLatin1(n);
        return l;
    }();
    return c;
}

QString SenhaAleatoria() {
    static const char simbolos[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no look-alikes (O/0, I/1)
    QString s;
    auto *r = QRandomGenerator::system();
    for (int i = 0; i < 10; ++i) s += QLatin1Char(simbolos[r->bounded(int(sizeof simbolos - 1))]);
    return s;
}

namespace {
std::function<void(const QString &, const QString &)> &AposCriarBanco() {
    static std::function<void(const QString &, const QString &)> f;
    return f;
}
}  // namespace

void DefineAposCriarBanco(std::function<void(const QString &arquivo, const QString &senha)> f) {
    AposCriarBanco() = std::move(f);
}

namespace {

// Runs `f` with a status wrapper; a Firebird error becomes an Exception with the server's message.
template <class F>
void ComStatus(F &&f) {
    using namespace Firebird;
    IMaster *master = fb_get_master_interface();
    IStatus *st = master->getStatus();
    ThrowStatusWrapper s(st);
    try {
        f(master, s);
        st->dispose();
    } catch (const FbException &e) {
        char buf[1024];
        master->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
        const intptr_t *erros = e.getStatus()->getErrors();
        const bool nomeRecusado = NomeRecusadoPeloServidor(erros);
        // A folder its account may not pass or write: which, and what opens it.
        const QString arquivo = ErroDeArquivoNoServidor(erros) ? ArquivoDoErro(erros) : QString();
        const QString negado = arquivo.isEmpty() ? QString() : MotivoPastaFechadaAoServidor(QFileInfo(arquivo).path());
        st->dispose();
        // The engine's own words for it name no cause a person can act on.
        throw Exception(nomeRecusado ? MotivoNomeRecusado() : !negado.isEmpty() ? negado : QString::fromUtf8(buf));
    }
}

std::function<void(const QString &)> &EntreEtapas() {
    static std::function<void(const QString &)> f;
    return f;
}

// An attachment with the given credentials through the dispatcher, released by the caller;
// `mais` adds items of its own to the attachment's parameters.
Firebird::IAttachment *Anexa(Firebird::IMaster *master, Firebird::ThrowStatusWrapper &s, const QString &arquivo,
                             const QString &usuario, const QString &senha,
                             const std::function<void(Firebird::IXpbBuilder *)> &mais = {}) {
    using namespace Firebird;
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&s, IXpbBuilder::DPB, nullptr, 0);
    IProvider *provedor = master->getDispatcher();
    IAttachment *att = nullptr;
    try {
        dpb->insertString(&s, isc_dpb_user_name, usuario.toUtf8().constData());
        if (!senha.isEmpty()) dpb->insertString(&s, isc_dpb_password, senha.toUtf8().constData());
        if (mais) mais(dpb);
        att = provedor->attachDatabase(&s, arquivo.toUtf8().constData(), dpb->getBufferLength(&s), dpb->getBuffer(&s));
    } catch (...) {
        dpb->dispose();
        provedor->release();
        throw;
    }
    dpb->dispose();
    provedor->release();
    return att;
}

}  // namespace

void DefineEntreEtapasDaCriacao(std::function<void(const QString &arquivo)> f) { EntreEtapas() = std::move(f); }

namespace {

// Whether the server had made the new file when the creation failed: an I/O error on it but for its
// creation itself (something stood at the name), or the connection lost once the server had the
// request (it went down inside the creation). Not when it could not be reached, or refused.
bool FezArquivo(const ISC_STATUS *v) {
    std::vector<ISC_STATUS> codigos;
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds) codigos.push_back(v[1]);
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    const auto tem = [&](ISC_STATUS c) { return std::find(codigos.begin(), codigos.end(), c) != codigos.end(); };
    if (tem(isc_io_create_err) || tem(isc_io_open_err) || tem(isc_net_connect_err)) return false;
    return tem(isc_io_error) || tem(isc_net_read_err) || tem(isc_net_write_err) || tem(isc_lost_db_connection);
}

}  // namespace

void CriaBancoFirebird(const QString &arquivo, const QString &usuario, const QString &senha) {
    const bool duasEtapas = bool(EntreEtapas());
    // The creation script in one statement; the dialect goes with it.
    QString texto = QStringLiteral("CREATE DATABASE ") + Rtl::QuotedStr(arquivo) + QStringLiteral(" USER ") + Rtl::QuotedStr(usuario)
                    + QStringLiteral(" PASSWORD ") + Rtl::QuotedStr(senha) + QStringLiteral(" PAGE_SIZE 4096");
    if (!duasEtapas) texto += QStringLiteral(" DEFAULT CHARACTER SET WIN1252");
    const QByteArray sql = texto.toUtf8();
    bool fez = false;
    try {
        ComStatus([&](Firebird::IMaster *master, Firebird::ThrowStatusWrapper &s) {
            FB_BOOLEAN criou = false;
            Firebird::IAttachment *att = nullptr;
            try {
                att = master->getUtilInterface()->executeCreateDatabase(&s, unsigned(sql.size()), sql.constData(), 3, &criou);
            } catch (const Firebird::FbException &e) {
                fez = FezArquivo(e.getStatus()->getErrors());
                throw;
            }
            fez = true;
            if (att) att->detach(&s);
        });
    } catch (const Exception &e) {
        throw EBancoNaoCriado(e.Message(), fez);
    }
    if (duasEtapas) {
        EntreEtapas()(arquivo);
        ComStatus([&](Firebird::IMaster *master, Firebird::ThrowStatusWrapper &s) {
            Firebird::IAttachment *att = Anexa(master, s, arquivo, usuario, senha);
            Firebird::ITransaction *tra = att->startTransaction(&s, 0, nullptr);
            const char *alter = "ALTER DATABASE SET DEFAULT CHARACTER SET WIN1252";
            att->execute(&s, tra, 0, alter, 3, nullptr, nullptr, nullptr, nullptr);
            tra->commit(&s);
            att->detach(&s);
        });
    }
    if (AposCriarBanco()) AposCriarBanco()(arquivo, senha);
}

namespace {

std::function<void(const QString &, bool)> &EntreOlharETrocar() {
    static std::function<void(const QString &, bool)> f;
    return f;
}

std::function<void(const QString &, bool, int)> &AposTrocaFalhar() {
    static std::function<void(const QString &, bool, int)> f;
    return f;
}

// What a look at a database finds: its forced writes, and how many attachments it has besides the
// one asking (this program's own count: every attachment of anyone, the server's own aside).
// And which file the server has open for it (uArquivoAberto).
struct TOlhar {
    bool Ligada = false;
    int Outras = 0;
    TArquivoAberto Arquivo;
};

// The file's own columns after the two of the look: the same select as SqlArquivoAberto's.
const QByteArray &SqlOlhar() {
    static const QByteArray sql = [] {
        const QByteArray arquivo(SqlArquivoAberto);
        return QByteArray("SELECT CAST((SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE COALESCE(MON$SYSTEM_FLAG, 0) = 0 "
                          "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION) AS INTEGER), CAST(MON$FORCED_WRITES AS INTEGER), ") +
               arquivo.mid(int(qstrlen("SELECT ")));
    }();
    return sql;
}

TOlhar Olha(Firebird::ThrowStatusWrapper &s, Firebird::IAttachment *att) {
    using namespace Firebird;
    ITransaction *tra = att->startTransaction(&s, 0, nullptr);
    IStatement *st = nullptr;
    IMessageMetadata *meta = nullptr;
    TOlhar o;
    try {
        st = att->prepare(&s, tra, 0, SqlOlhar().constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        meta = st->getOutputMetadata(&s);
        std::vector<unsigned char> linha(meta->getMessageLength(&s));
        st->execute(&s, tra, nullptr, nullptr, meta, linha.data());
        const auto inteiro = [&](unsigned i) {
            ISC_LONG v = 0;
            std::memcpy(&v, linha.data() + meta->getOffset(&s, i), sizeof v);
            return int(v);
        };
        o.Ligada = inteiro(1) != 0;
        o.Outras = inteiro(0);
        const unsigned char *nome = linha.data() + meta->getOffset(&s, 2);
        unsigned short tamanho = 0;
        std::memcpy(&tamanho, nome, sizeof tamanho);
        o.Arquivo.Nome = QByteArray(reinterpret_cast<const char *>(nome + sizeof tamanho), tamanho);
        o.Arquivo.Dia = inteiro(3);
        o.Arquivo.Hora = inteiro(4);
        meta->release();
        meta = nullptr;
        st->free(&s);
        st = nullptr;
        tra->commit(&s);
    } catch (...) {
        if (meta) meta->release();
        if (st) st->release();
        tra->release();
        throw;
    }
    return o;
}

}  // namespace

EBancoEmUso::EBancoEmUso(const QString &arquivo)
    : Fb::EFbError(QStringLiteral("o banco de dados está em uso por outra conexão"),
                   {{isc_obj_in_use, QStringLiteral("o banco de dados está em uso por outra conexão"), arquivo}}) {}

void DefineEntreOlharETrocar(std::function<void(const QString &arquivo, bool ligada)> f) { EntreOlharETrocar() = std::move(f); }

void DefineAposTrocaFalhar(std::function<void(const QString &arquivo, bool ligada, int tentativa)> f) {
    AposTrocaFalhar() = std::move(f);
}

void EscritaForcadaFirebird(const QString &arquivo, const QString &usuario, const QString &senha, bool ligada, int tempoLimiteS) {
    using namespace Firebird;
    // Bounds the connection and the server's first answer, not only the TCP handshake.
    const auto prazo = [&](IXpbBuilder *dpb, ThrowStatusWrapper &s) {
        if (tempoLimiteS > 0) dpb->insertInt(&s, isc_dpb_connect_timeout, tempoLimiteS);
    };
    // Attaches (switching as it does when `troca` is given), looks, and leaves. The attachment is
    // checked to be to the file meant (where the start asks it) before it is left: the switch is an
    // item of the attachment itself, and once the last attachment has gone the server no longer
    // holds the file's lock that tells a file this user may not read.
    const auto anexaEOlha = [&](std::optional<bool> troca) {
        TOlhar o;
        AntesDeAnexar(arquivo);
        ComStatus([&](IMaster *master, ThrowStatusWrapper &s) {
            IAttachment *att = Anexa(master, s, arquivo, usuario, senha, [&](IXpbBuilder *dpb) {
                if (troca) dpb->insertInt(&s, isc_dpb_force_write, *troca ? 1 : 0);
                prazo(dpb, s);
            });
            try {
                o = Olha(s, att);
                ConfereAnexo(arquivo, o.Arquivo);
            } catch (...) {
                att->release();
                throw;
            }
            att->detach(&s);
        });
        return o;
    };
    // The switch is an item of the attachment's parameters: the engine closes the database's file and
    // opens it again as it attaches. A write of another attachment still on its way on the old file
    // keeps that file's lock, the switch fails, and nobody can open the database until every
    // attachment has gone. So it is made only where a look, closed before it, found nobody at all
    // attached: another program, or this one.
    for (int tentativa = 1;; ++tentativa) {
        const TOlhar antes = anexaEOlha(std::nullopt);
        if (antes.Ligada == ligada) return;
        if (antes.Outras > 0) throw EBancoEmUso(arquivo);
        if (EntreOlharETrocar()) EntreOlharETrocar()(arquivo, ligada);
        TOlhar depois;
        try {
            depois = anexaEOlha(ligada);
        } catch (const EArquivoTrocado &) {
            throw;
        } catch (const Exception &) {
            if (AposTrocaFalhar()) AposTrocaFalhar()(arquivo, ligada, tentativa);
            // Once whatever held the old file has gone, the header already shows the new setting: the
            // next look sees it, or cannot open the database, which is then said.
            if (tentativa == 2) throw;
            continue;
        }
        if (depois.Outras > 0 && !ligada) {
            // Someone came in between the look and the switch, a moment ago: they must not work
            // without forced writes, and get them back at once.
            ComStatus([&](IMaster *master, ThrowStatusWrapper &s) {
                Anexa(master, s, arquivo, usuario, senha, [&](IXpbBuilder *dpb) {
                    dpb->insertInt(&s, isc_dpb_force_write, 1);
                    prazo(dpb, s);
                })->detach(&s);
            });
            throw EBancoEmUso(arquivo);
        }
        return;
    }
}

TAtualizadorErp::TAtualizadorErp(IErpBanco &banco, TF_ARQUIVOS &arquivos) : FBanco(banco), FArq(arquivos) {}

bool TAtualizadorErp::TemPasso(TEtapa etapa) const {
    auto i = FPassos.find(etapa);
    return i != FPassos.end() && i->second;
}

void TAtualizadorErp::Mensagem(const QString &texto, const QString &titulo, QChar tipo) {
    if (FMensagem) FMensagem(texto, titulo, tipo);
}

void TAtualizadorErp::Passo(TEtapa etapa, const QString &nome, const QString &banco) {
    auto i = FPassos.find(etapa);
    if (i == FPassos.end() || !i->second) return;
    FExecutados << nome;
    FArq.NovoPasso();
    i->second(FArq, banco);
}

void TAtualizadorErp::VERIFICA_TABELAS1() {
    FExecutados.clear();
    // The probes of the run answer from the catalogue read once per step, and ask again
    // afterwards (a probe alone always asks).
    struct TCatalogoDaCadeia {
        TF_ARQUIVOS &Arq;
        ~TCatalogoDaCadeia() { Arq.DefineCatalogoPorPasso(false); }
    } catalogo{FArq};
    FArq.DefineCatalogoPorPasso(!FSondagemPorObjeto);
    if (FCursor) FCursor(true);
    if (FAntesDaCadeia) FAntesDaCadeia();
    // Each database answers before anything is checked: one that cannot be reached stops here.
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log})
        FBanco.AbreQuery(FBanco.NomeBanco(b), QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    const QString principal = FBanco.NomeBanco(TBanco::Principal);
    FArq.DefineAntesDasTabelas([this, principal] {
        Passo(TEtapa::Sequencias, QStringLiteral("VERIFICA_SEQUENCIAS"), principal);
        FExecutados << QStringLiteral("VERIFICA_TABELAS");
    });
    FArq.DefineAposTabelas([this] { AposTabelas(); });
    FArq.DefineCodigoEmpresa(FCodigoEmpresa);
    FArq.VERIFICA_TABELAS1();
    if (FCursor) FCursor(false);
}

void TAtualizadorErp::AposTabelas() {
    const QString principal = FBanco.NomeBanco(TBanco::Principal);
    Passo(TEtapa::Excecoes, QStringLiteral("VERIFICA_EXCECOES"), principal);
    Passo(TEtapa::Views, QStringLiteral("VERIFICA_VIEWS"), principal);
    for (auto b : {TBanco::Principal, TBanco::Imagens, TBanco::Log})
        Passo(TEtapa::ChavesPrimarias, QStringLiteral("VERIFICA_CHAVES_PRIMARIAS ") + FBanco.NomeBanco(b), FBanco.NomeBanco(b));
    Passo(TEtapa::ChavesEstrangeiras, QStringLiteral("VERIFICA_CHAVES_ESTRANGEIRAS"), principal);
    Passo(TEtapa::Indices, QStringLiteral("VERIFICA_INDICES"), principal);
    FExecutados << QStringLiteral("VERIFICA_TRIGGERS");
    FArq.NovoPasso();
    VERIFICA_TRIGGERS();
    Passo(TEtapa::Procedures, QStringLiteral("VERIFICA_PROCEDURES"), principal);
}

// ---- triggers

void TAtualizadorErp::CriaGatilho(const QString &nome, const QString &tabela, const QString &texto) {
    if (FArq.EXISTETRIGGER(nome, tabela, QString())) return;
    FArq.LimpaComandoSQL();
    for (const auto &l : Linhas(texto)) FArq.AdicionaComandoSQL(l);
    FArq.Executa(FBanco.NomeBanco(TBanco::Principal), ExecucaoDireta, FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
}

void TAtualizadorErp::VERIFICA_TRIGGERS() {
    const auto &g = ErpGatilhos();
    for (size_t i = 0; i < 25 && i < g.size(); ++i) CriaGatilho(g[i].Nome, g[i].Tabela, TextoGatilho(g[i]));
    VERIFICA_TRIGGERS1();
}

void TAtualizadorErp::VERIFICA_TRIGGERS1() {
    const auto &g = ErpGatilhos();
    for (size_t i = 25; i < g.size(); ++i) CriaGatilho(g[i].Nome, g[i].Tabela, TextoGatilho(g[i]));
    Verifica_Triggers_TEC();
}

void TAtualizadorErp::Verifica_Triggers_TEC() {
    FArq.LimpaComandoSQL();
    for (const auto &l : Linhas(ConsultaTabelasEncerramento(FormataCodigoSQL(FCodigoEmpresa)))) FArq.AdicionaComandoSQL(l);
    const QString principal = FBanco.NomeBanco(TBanco::Principal);
    // The list is held apart from the probes' query, so every listed table is visited.
    const auto tabelas = FBanco.AbreQuery(principal, FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
    for (const auto &row : tabelas.Rows) {
        if (row.empty() || row[0].IsNull()) continue;
        const QString t = row[0].AsString().trimmed();
        if (t.isEmpty()) continue;
        FArq.WNOMETABELA = t;
        CriaGatilho(t + QStringLiteral("_VERIFICA_ENCERRAMENTO"), t, TextoGatilhoEncerramento(t));
    }
}

// ---- default rows

void TAtualizadorErp::CRIA_REGISTROS_PADROES() {
    const QString principal = FBanco.NomeBanco(TBanco::Principal);
    auto executa = [&](const QString &chave, const QStringList &linhas) {
        FArq.LimpaComandoSQL();
        for (const auto &l : linhas) FArq.AdicionaComandoSQL(l);
        FArq.Executa(principal, TExecutor{true, {}, chave}, FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
    };

    FArq.WNOMETABELA = QStringLiteral("PAR");
    if (FBanco.AbreQuery(principal, QStringLiteral("SELECT * FROM PAR")).Rows.empty())
        executa(QStringLiteral("PAR"), {QStringLiteral("INSERT INTO PAR"), QStringLiteral("(EMPCODIGO,PVMARKUPCUSTO)"),
                                        QStringLiteral("VALUES ('1','1')")});

    FArq.WNOMETABELA = QStringLiteral("SEQ");
    QStringList existentes;
    {
        const auto r = FBanco.AbreQuery(principal, QStringLiteral("SELECT * FROM SEQ\r\nORDER BY IDSEQ"));
        size_t col = r.Columns.size();
        for (size_t i = 0; i < r.Columns.size(); ++i)
            if (r.Columns[i].Name.compare(QLatin1String("IDSEQ"), Qt::CaseInsensitive) == 0) col = i;
        for (const auto &row : r.Rows)
            if (col < row.size() && !row[col].IsNull()) existentes << row[col].AsString().toUpper();
    }
    for (const auto &c : ContadoresPadrao())
        if (!existentes.contains(c.toUpper()))
            executa(QStringLiteral("SEQ"), {QStringLiteral("INSERT INTO SEQ(IDSEQ,EMPCODIGO,SEQUENCIAL) VALUES(") + Rtl::QuotedStr(c)
                                            + QStringLiteral(",1,0)")});

    FArq.WNOMETABELA = QStringLiteral("GRU");
    if (FBanco.AbreQuery(principal, QStringLiteral("SELECT NOME FROM GRU")).Rows.empty())
        executa(QStringLiteral("GRU"), {QStringLiteral("INSERT INTO GRU (EMPCODIGO,NOME) VALUES ('1','SUPERVISAO')")});

    FArq.WNOMETABELA = QStringLiteral("USR");
    if (FAvisoSenhas) CRIA_USUARIOS_PADROES();
}

bool TAtualizadorErp::CRIA_USUARIOS_PADROES() {
    const QString principal = FBanco.NomeBanco(TBanco::Principal);
    FArq.WNOMETABELA = QStringLiteral("USR");
    if (!FAvisoSenhas) return false;
    if (!FBanco.AbreQuery(principal, QStringLiteral("SELECT NOME FROM USR")).Rows.empty()) return false;
    // The built-in accounts pass every rights check: each gets a password of its own, which goes
    // to the database as a parameter. The rows are committed only once the passwords were read:
    // stored passwords nobody saw would lock everyone out of both accounts.
    if (!FConexao)
        throw Exception(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ")
                        + QStringLiteral("sem conexão para gravar as senhas dos usuários padrão"));
    std::vector<TSenhaCriada> criadas{{QStringLiteral("SUPERVISOR"), SenhaAleatoria()},
                                      {QStringLiteral("VYRSISTEMAS"), SenhaAleatoria()}};
    const QString sql = QStringLiteral("INSERT INTO USR (EMPCODIGO,NOME,GRUNOME,SENHA) VALUES ('1',:NOME,'SUPERVISAO',:SENHA)");
    Fb::TFbConnection &c = FConexao(principal);
    try {
        c.StartTransaction();
        for (const auto &u : criadas) {
            FBanco.GravaLogSQL(QString(sql).replace(QStringLiteral(":NOME"), Rtl::QuotedStr(u.Usuario)));
            Fb::TFbParams p;
            p.Add(QStringLiteral("NOME")).SetAsString(u.Usuario);
            p.Add(QStringLiteral("SENHA")).SetAsString(u.Senha);
            c.Execute(sql, p);
        }
    } catch (const Exception &e) {
        if (c.InTransaction()) c.Rollback();
        throw Exception(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ") + e.Message());
    }
    bool lidas = false;
    try {
        lidas = FAvisoSenhas(criadas);
    } catch (...) {
        if (c.InTransaction()) c.Rollback();
        throw;
    }
    if (!lidas) {
        if (c.InTransaction()) c.Rollback();
        return false;
    }
    try {
        c.Commit();
    } catch (const Exception &e) {
        if (c.InTransaction()) c.Rollback();
        // The person has just read passwords that no account has: they must not be noted as valid.
        throw Exception(QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ") + e.Message() +
                        QStringLiteral("\rAs senhas dos usuários padrão que acabaram de ser mostradas não foram gravadas e "
                                       "não valem. O próximo início do programa no terminal do servidor mostrará novas senhas."));
    }
    return true;
}

// ---- creation

bool TAtualizadorErp::CriaBanco(const QString &aBDadosPATH, const QString &aBDados, const QString &usuario,
                                const QString &senha, const QString &localExibido, bool semEscritaForcada, bool *arquivoFeito) {
    const QString exibido = (localExibido.isEmpty() ? aBDadosPATH : localExibido) + aBDados;
    if (arquivoFeito) *arquivoFeito = false;
    try {
        CriaBancoFirebird(aBDadosPATH + aBDados, usuario, senha);
    } catch (const Exception &e) {
        // The second step's failure (tests only) comes once the file is there.
        const auto *naoCriado = dynamic_cast<const EBancoNaoCriado *>(&e);
        if (arquivoFeito) *arquivoFeito = !naoCriado || naoCriado->ArquivoFeito();
        Mensagem(QStringLiteral("Erro ao executar o script de criação do banco de dados.\r\nPath do banco de dados: ") + exibido
                     + QStringLiteral("\r\n") + QStringLiteral("Motivo: ") + e.Message(),
                 QStringLiteral("Aviso"), QLatin1Char('I'));
        return false;
    }
    if (semEscritaForcada) {
        try {
            EscritaForcadaFirebird(aBDadosPATH + aBDados, usuario, senha, false);
        } catch (const Exception &) {
            // Built with its forced writes on: slower, and nothing is wrong with the database.
        }
    }
    Mensagem(QStringLiteral("Banco de dados criado com sucesso: ") + exibido, QStringLiteral("Aviso"), QLatin1Char('I'));
    return true;
}

// ---- what a creation left

// Anything someone made or set in a database counts as its own; a new one has none of it. The domains
// the server names RDB$... come only with a relation's or a routine's columns; the built-in role
// RDB$ADMIN and the server's own objects (collations, filters, mappings) carry a system flag. Triggers
// on a relation come with it; the others are the database's own. The privileges a new database gets
// are the server's, granted by nobody; any grant someone made names its grantor.
const std::vector<TConteudoProprio> &ConteudosProprios() {
    static const std::vector<TConteudoProprio> tipos = {
        {"relation", "SELECT 1 FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"procedure", "SELECT 1 FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"generator", "SELECT 1 FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"function", "SELECT 1 FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"exception", "SELECT 1 FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"domain", "SELECT 1 FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'"},
        {"role", "SELECT 1 FROM RDB$ROLES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"package", "SELECT 1 FROM RDB$PACKAGES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"database trigger", "SELECT 1 FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME IS NULL"},
        {"collation", "SELECT 1 FROM RDB$COLLATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"filter", "SELECT 1 FROM RDB$FILTERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"comment", "SELECT 1 FROM RDB$DATABASE WHERE RDB$DESCRIPTION IS NOT NULL"},
        {"mapping", "SELECT 1 FROM RDB$AUTH_MAPPING WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"},
        {"grant", "SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$GRANTOR IS NOT NULL"},
        {"linger", "SELECT 1 FROM RDB$DATABASE WHERE RDB$LINGER IS NOT NULL"},
        {"file", "SELECT 1 FROM RDB$FILES"},
    };
    return tipos;
}


TEstadoBanco EstadoBancoFirebird(const QString &arquivo, const QString &usuario, const QString &senha) {
    Fb::TFbConnectOptions o;
    o.Database = arquivo;
    o.UserName = usuario;
    o.Password = senha;
    Fb::TFbConnection c(o);
    TEstadoBanco e;
    AntesDeAnexar(arquivo);
    c.Open();
    // Nothing is read from another file than the one meant.
    ConfereAnexo(arquivo, LeArquivoAberto(c));
    const auto cs = c.OpenQuery(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"));
    e.ConjuntoCaracteres = cs.Rows.empty() || cs.Rows[0].empty() || cs.Rows[0][0].IsNull() ? QString() : cs.Rows[0][0].AsString();
    if (e.ConjuntoCaracteres.isEmpty()) e.ConjuntoCaracteres = QStringLiteral("NONE");
    // A creation cut before its character set leaves nothing of its own; a built database is not
    // looked into at all (hundreds of tables).
    if (e.ConjuntoCaracteres != QLatin1String("NONE")) return e;
    QString sql = QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE ");
    bool primeiro = true;
    for (const TConteudoProprio &k : ConteudosProprios()) {
        if (!primeiro) sql += QStringLiteral(" OR ");
        sql += QStringLiteral("EXISTS (") + QString::fromLatin1(k.Consulta) + QLatin1Char(')');
        primeiro = false;
    }
    const auto objetos = c.OpenQuery(sql);
    e.TemObjetos = !objetos.Rows.empty();
    return e;
}

}  // namespace ErpSchema
