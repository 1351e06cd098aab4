/*
 * Supplies chain tests with a recording driver and with parts of the schema made by the updater's
 * own steps. Each helper that builds something calls Novo first and so works on a fresh updater.
 */
#include "ChainFixture.h"
#include "ErpSchema.Data.h"
#include "U_ARQUIVOS.Objetos.h"

using namespace ErpSchema;

namespace {

// The loop runs to the end on purpose: a table may be listed more than once, and the last entry
// wins. An unknown name throws.
const TTabela &UltimaVisita(const QString &nome) {
    const TTabela *r = nullptr;
    for (const auto &t : ErpTabelas())
        if (t.Nome == nome) r = &t;
    if (!r) throw Exception(QStringLiteral("tabela desconhecida ") + nome);
    return *r;
}

}  // namespace

TAtualizadorErp &ChainTest::Driver() {
    auto &a = Novo();
    FDriver = std::make_unique<TAtualizadorErp>(*FBanco, a);
    FDriver->DefineConexaoDireta([this](const QString &b) -> Fb::TFbConnection & { return FReal->Conexao(b); });
    FDriver->DefineMensagem([this](const QString &t, const QString &, QChar) { FMensagens << t; });
    FDriver->DefineAvisoSenhas([this](const std::vector<TSenhaCriada> &s) {
        FAvisos.push_back(s);
        return true;
    });
    return *FDriver;
}

void ChainTest::CriaTabelas(const QStringList &nomes) {
    auto &a = Novo();
    for (const auto &n : nomes) a.VerificaTabela(UltimaVisita(n));
}

void ChainTest::CriaExcecoes() {
    Novo();
    TVerificaObjetos(*FArq, *FBanco).VERIFICA_EXCECOES();
}

void ChainTest::Numera(const QStringList &tabelas) {
    Novo();
    TVerificaObjetos objetos(*FArq, *FBanco);
    for (const auto &t : tabelas) objetos.VERIFICA_CHAVES_PRIMARIAS(FBancos.Principal, t);
}

// The driver is built over FBanco and the updater, so it goes before the base class closes.
void ChainTest::Fecha() {
    FDriver.reset();
    SchemaTest::Fecha();
}

// No row gives an empty string, which Conta turns into 0.
QString ChainTest::Valor(const QString &sql) {
    const auto r = TestFb::QueryColumn(FBancos.Principal, sql, FBancos.Senha);
    return r.empty() ? QString() : r.front();
}
