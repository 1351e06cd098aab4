#include "ChainFixture.h"
#include "ErpSchema.Data.h"

using namespace ErpSchema;

namespace {

const TTabela &UltimaVisita(const QString &nome) {
    const TTabela *r = nullptr;
    for (const auto &t : ErpTabelas())
        if (t.Nome == nome) r = &t;
    if (!r) throw Exception(QStringLiteral("tabela desconhecida ") + nome);
    return *r;
}

const char *const Excecoes[][2] = {
    {"ERRO_QTDETRANSITO_PROE", "Quantidade em transito negativa"},
    {"ERRO_QTDERESERVA_PROE", "Quantidade reservada negativa"},
    {"ERRO_QTDEGARANTIA_PROE", "Quantidade em garantia negativa"},
    {"ERRO_QTDEECOMMERCE_PROE", "Quantidade e-commerce negativa"},
    {"ERRO_ESTOQUE_PROE", "Saldo insuficiente"},
    {"ERRO_QTDEGARANTIA_NFEI", "Quantidade em garantia negativa"},
    {"ERRO_QTDETRANSITO_PROECLI", "Quantidade em transito negativa"},
    {"ERRO_MSG_ENCERRAMENTO", "Registro com encerramento contábil. Alterações não permitidas."},
};

QStringList TextoExcecoes() {
    QStringList l;
    for (const auto &e : Excecoes)
        l << QStringLiteral("CREATE OR ALTER EXCEPTION %1 '%2'").arg(QString::fromLatin1(e[0]), QString::fromUtf8(e[1]));
    return l;
}

QStringList TextoNumeracao(const QString &t, const QString &c) {
    return {QStringLiteral("CREATE SEQUENCE SEQ_%1_%2").arg(t, c),
            QStringLiteral("CREATE TRIGGER %1_BI_AUTOINC_%2 FOR %1 ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS BEGIN "
                           "IF (NEW.%2 IS NULL OR NEW.%2 = 0) THEN NEW.%2 = NEXT VALUE FOR SEQ_%1_%2; END")
                .arg(t, c)};
}

}  // namespace

void ChainTest::Substitutos(TAtualizadorErp &d, std::vector<std::pair<QString, QString>> numeradas) {
    d.DefinePasso(TEtapa::Excecoes, [this](TF_ARQUIVOS &, const QString &) { CriaExcecoes(); });
    d.DefinePasso(TEtapa::ChavesPrimarias, [this, numeradas](TF_ARQUIVOS &, const QString &banco) {
        if (banco != FBancos.Principal) return;
        for (const auto &[t, c] : numeradas)
            if (Conta(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'SEQ_%1_%2'").arg(t, c)) == 0)
                Numera(t, c);
    });
}

TAtualizadorErp &ChainTest::Driver() {
    auto &a = Novo();
    FDriver = std::make_unique<TAtualizadorErp>(*FBanco, a);
    FDriver->DefineConexaoDireta([this](const QString &b) -> Fb::TFbConnection & { return FReal->Conexao(b); });
    FDriver->DefineMensagem([this](const QString &t, const QString &, QChar) { FMensagens << t; });
    FDriver->DefineAvisoSenhas([this](const std::vector<TSenhaCriada> &s) { FAvisos.push_back(s); });
    return *FDriver;
}

void ChainTest::CriaTabelas(const QStringList &nomes) {
    auto &a = Novo();
    for (const auto &n : nomes) a.VerificaTabela(UltimaVisita(n));
}

void ChainTest::CriaExcecoes() {
    std::vector<QString> v;
    for (const auto &s : TextoExcecoes()) v.push_back(s);
    Exec(TBanco::Principal, v);
}

void ChainTest::Numera(const QString &tabela, const QString &coluna) {
    std::vector<QString> v;
    for (const auto &s : TextoNumeracao(tabela, coluna)) v.push_back(s);
    Exec(TBanco::Principal, v);
}

QString ChainTest::Valor(const QString &sql) {
    const auto r = TestFb::QueryColumn(FBancos.Principal, sql, FBancos.Senha);
    return r.empty() ? QString() : r.front();
}
