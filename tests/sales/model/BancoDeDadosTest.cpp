// The local schema on real embedded files: the layout a new file gets, read back from the catalogue.
#include "EsquemaCatalogo.h"
#include "EsquemaEsperado.h"
#include "FbTestDb.h"
#include "Tarvondo.Database.Tabelas.h"
#include <gtest/gtest.h>

using namespace Tarvondo::Esquema;

namespace {

void ExpectCatalogoNovo(const QString &db)
{
    const auto esperado = EsquemaCatalogo::Esperado(EsquemaEsperado::Tabelas);
    const auto atual = EsquemaCatalogo::Tabelas(db);
    ASSERT_EQ(esperado.size(), 33u);
    for (const auto &[nome, texto] : esperado) {
        const auto it = atual.find(nome);
        ASSERT_NE(it, atual.end()) << nome.toStdString();
        EXPECT_EQ(it->second.toStdString(), texto.toStdString()) << nome.toStdString();
    }
    EXPECT_EQ(atual.size(), esperado.size());
    EXPECT_EQ(EsquemaCatalogo::Indices(db).toStdString(), std::string(EsquemaEsperado::Indices));
}

}  // namespace

class TabelasLocaisTest : public FbDatabaseTest {};

// The creation text of every table and index, run as written, gives the expected layout.
TEST_F(TabelasLocaisTest, CreationTextGivesTheExpectedCatalogue)
{
    std::vector<QString> sql;
    for (const TTabela &t : Tabelas())
        sql.push_back(LinhasCriacao(t).join(QLatin1Char('\n')));
    for (const TIndice &i : Indices())
        sql.push_back(i.Sql());
    TestFb::Exec(DbPath(), sql);
    ExpectCatalogoNovo(DbPath());
}
