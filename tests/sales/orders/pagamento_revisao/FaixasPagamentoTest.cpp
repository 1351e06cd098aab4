// The payment forms an order may use as its value crosses the edges of the value bands.
#include "../finalizacao/FinalizacaoFixture.h"
#include "LinhaTest.h"

class FaixasPagamentoTest : public FinalizacaoTest {
protected:
    // Forms: 30 in one instalment, 31 in five, 32 in three (all on credit). General wholesale bands:
    // 10 from 0 to 1.000,00 (minimum instalment 100), 11 from 1.000,00 to 2.000,00 (250, sharing the
    // edge 1.000,00 with band 10), 12 from 2.000,01 with no end (500); band 13 from 0 to 1.000,00 is
    // this company's own (50). The links of the general bands come first in the file.
    void SetUp() override
    {
        FinalizacaoTest::SetUp();
        Sessao().RepositorioLocal()->StartTx();
        Exec({QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (30, 'BOLETO', 'ATIVO', NULL, 1)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (31, 'BOLETO 5X', 'ATIVO', NULL, 5)"),
              QStringLiteral("INSERT INTO TPP (CODIGO, DESCRICAO, STATUS, IDDESCONTOAVISTA, QTDEPARCELAS) VALUES (32, 'BOLETO 3X', 'ATIVO', NULL, 3)"),
              Faixa(10, "NULL", "0", "1000", "100"),
              Faixa(11, "NULL", "1000", "2000", "250"),
              Faixa(12, "NULL", "2000.01", "NULL", "500"),
              Faixa(13, "77", "0", "1000", "50")});
        int id = 100;
        for (int faixa : {10, 11, 12, 13})
            for (int tpp : {30, 31, 32})
                Exec({QStringLiteral("INSERT INTO TPPTARVONDO (ID, TPPTARVONDOVALID, TPPCODIGO, STATUS) VALUES (%1, %2, %3, NULL)")
                          .arg(id++).arg(faixa).arg(tpp)});
        Sessao().RepositorioLocal()->CommitTX();
    }
    static QString Faixa(int id, const char *cad, const char *inicio, const char *fim, const char *minimo)
    {
        return QStringLiteral("INSERT INTO TPPTARVONDOVAL (ID, CADCODIGO, VLRINICIAL, VLRFINAL, VLRMINPARCELA, TIPOOPE, APLICARPARA, STATUS) "
                              "VALUES (%1, %2, %3, %4, %5, 'ATACADO', 'AMBOS', NULL)")
            .arg(id).arg(QLatin1String(cad), QLatin1String(inicio), QLatin1String(fim), QLatin1String(minimo));
    }
};

TEST_F(FaixasPagamentoTest, BandsAtTheirEdges)
{
    struct Caso {
        const char *Nome;
        double Valor;
        int CodigoCadastro;
        std::vector<int> Esperadas;
    };
    const std::vector<Caso> casos = {
        // Another company: only the general bands.
        {"one instalment exactly on the minimum stays", 100, 1, {30}},
        {"5 x 100,00 on band 10's minimum", 500, 1, {30, 31, 32}},
        {"5 x 99,99 under band 10's minimum", 499.95, 1, {30, 32}},
        {"a cent above the shared edge: band 11, 5 x 200,002 under 250", 1000.01, 1, {30, 32}},
        {"the shared edge 1.000,00 counts once, in the band that starts there", 1000, 1, {30, 32}},
        {"end of band 11: 5 x 400,00 over 250", 2000, 1, {30, 31, 32}},
        {"start of band 12: 5 x 400,002 under 500", 2000.01, 1, {30, 32}},
        {"a band with no end takes any value above its start", 10000, 1, {30, 31, 32}},
        {"3 x 3.333.333,33 in the band with no end", 9999999.99, 1, {30, 31, 32}},
        // This company: its own band 13 decides before the general band 10.
        {"5 x 80,00: this company's minimum 50, not the general 100", 400, 77, {30, 31, 32}},
        {"5 x 40,00 under this company's minimum", 200, 77, {30, 32}},
        {"above this company's band the general ones decide", 1500, 77, {30, 31, 32}},
    };
    for (const Caso &c : casos) TestLinha::Rodar(c.Nome, [&] {
        Sessao().Usuario().SetCodigoCadastro(c.CodigoCadastro);
        EXPECT_EQ(Permitidas(*PedidoDeValor(c.Valor)), c.Esperadas);
    });
}
