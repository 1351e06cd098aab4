// The settings rows of CFGREL on the local file.
#include "../RelatorioFixture.h"
#include "Rtl.Exception.h"
#include "Tarvondo.Relatorio.Configuracao.DAOFirebird.h"

namespace {
// The defaults most tests here hand to the read; they matter only when the row does not exist yet.
const TConfigPadrao PadraoPedido{QStringLiteral("A4"), 7, TOrientacaoPapel::Retrato};
// The value of DESCRICAO by which a row is found, and the one written when it is inserted.
const QString Chave = QStringLiteral("Tarvondo.Relatorio.ImpressaoPedidoDeVenda");
}  // namespace

TEST_F(RelatorioTest, FirstReadInsertsTheDefaultsAndTheSecondFindsThem)
{
    CriarBanco();
    auto dao = TConfigurcaoRelatorioDAOFirebird::New(Sessao());
    // Landscape differs from PadraoPedido, so finding PAISAGEM below shows that the caller's
    // default was stored and returned.
    auto c = dao->ObterConfiguracao(Chave, TConfigPadrao{QStringLiteral("A4"), 7, TOrientacaoPapel::Paisagem});
    ASSERT_TRUE(c);
    EXPECT_FALSE(Sessao().RepositorioLocal()->InTransaction()) << "its own transaction is committed";
    EXPECT_EQ(c->Descricao(), Chave);
    EXPECT_EQ(c->TamanhoPapel(), QStringLiteral("A4"));
    EXPECT_EQ(c->Margem(), 1);
    EXPECT_EQ(c->TamanhoFonte(), 7);
    EXPECT_EQ(c->Orientacao(), TOrientacaoPapel::Paisagem);
    EXPECT_TRUE(c->ExibirCabecalhoEmpresa());
    EXPECT_TRUE(c->ExibirLogotipo());
    EXPECT_FALSE(c->OcultarPrevia());
    EXPECT_EQ(c->CorFonte(), QStringLiteral("PRETO"));
    EXPECT_EQ(c->Impressora(), QString());
    EXPECT_TRUE(c->PermiteImprimirPreview());
    EXPECT_TRUE(c->PermiteSalvarPreview());
    EXPECT_FALSE(c->PermiteEnviarEmailPreview());
    EXPECT_FALSE(c->PermiteEnviarWhatsAppPreview());
    EXPECT_EQ(c->Copias(), 0);
    // The session user's own name, not the seller name "Ana Vendedora" that the prints show.
    EXPECT_EQ(c->NomeUsuario(), QStringLiteral("Ana"));
    EXPECT_EQ(c->Empresa().RazaoSocial(), QStringLiteral("AUTO PEÇAS VALE LTDA"));
    EXPECT_EQ(c->Empresa().Cnpj(), QStringLiteral("99.888.777/0001-66"));
    EXPECT_EQ(c->Empresa().DDD1(), QStringLiteral("47"));
    EXPECT_EQ(c->Empresa().Logotipo(), Sessao().Empresa().LogotipoEmpresa());
    // Reads the columns as stored text, because later reads compare the exact words: flags are SIM
    // or NAO and the orientation is in capitals.
    EXPECT_EQ(Valor(QStringLiteral("SELECT MARGEM || '|' || TAMANHOFONTE || '|' || ORIENTACAO || '|' || "
                                   "EXIBEDATAHORA || EXIBENRPAG || EXIBENOMEREL || EXIBEUSUARIO || '|' || OCULTAPREVIA "
                                   "FROM CFGREL")),
              QStringLiteral("1|7|PAISAGEM|SIMSIMSIMSIM|NAO"));

    // Changed by hand; the second read inserts nothing and sees the change.
    Exec({QStringLiteral("UPDATE CFGREL SET ORIENTACAO = 'paisagem', MARGEM = '2,5', LOCALIMP = 'HP', "
                         "NAOIMPPREV = 'SIM', NAOSALVARPREV = 'sim', ENVIAREMAILPREV = 'SIM', QTDECOPIAS = 2")});
    // The default no longer matters for an existing row, except that one more insert would raise
    // the count to 2.
    auto d = dao->ObterConfiguracao(Chave, PadraoPedido);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CFGREL")), QStringLiteral("1"));
    EXPECT_EQ(d->Orientacao(), TOrientacaoPapel::Retrato) << "only the exact word gives landscape";
    // The column is text with a decimal comma: '2,5' is read as 2.5.
    EXPECT_EQ(d->Margem(), 2.5);
    EXPECT_EQ(d->Impressora(), QStringLiteral("HP"));
    // The column is a negative one, NAOIMPPREV, so SIM turns the permission off. Saving works the
    // same way, whereas the e-mail column is positive and SIM turns it on.
    EXPECT_FALSE(d->PermiteImprimirPreview());
    EXPECT_TRUE(d->PermiteSalvarPreview()) << "'sim' is not 'SIM'";
    EXPECT_TRUE(d->PermiteEnviarEmailPreview());
    EXPECT_EQ(d->Copias(), 2);
}

// The read must join a transaction that is already open and neither commit nor roll it back. Had
// it committed the inserted row, the rollback here would leave a count of 1 and not 0.
TEST_F(RelatorioTest, TheCallersTransactionIsLeftToTheCaller)
{
    CriarBanco();
    TDbEngineAbstract *engine = Sessao().RepositorioLocal();
    engine->StartTx();
    auto c = TConfigurcaoRelatorioDAOFirebird::New(Sessao())->ObterConfiguracao(Chave, PadraoPedido);
    ASSERT_TRUE(c);
    EXPECT_TRUE(engine->InTransaction());
    engine->RollbackTx();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CFGREL")), QStringLiteral("0"))
        << "the insert was part of the caller's transaction";
}

// The bad margin is met while the row is being read, after the DAO has opened its own transaction.
// The error must reach the caller, and no transaction may stay open on the shared engine behind
// it.
TEST_F(RelatorioTest, ANumberColumnThatIsNotANumberRaisesAndRollsBackItsOwnTransaction)
{
    CriarBanco();
    Exec({QStringLiteral("INSERT INTO CFGREL (DESCRICAO, MARGEM, TAMANHOFONTE) VALUES ('%1', 'x', '7')").arg(Chave)});
    EXPECT_THROW(TConfigurcaoRelatorioDAOFirebird::New(Sessao())->ObterConfiguracao(Chave, PadraoPedido), EConvertError);
    EXPECT_FALSE(Sessao().RepositorioLocal()->InTransaction());
}

// Follows a row from the table to the viewer. The columns not named in the insert leave saving
// allowed, sending refused and the preview visible.
TEST_F(RelatorioTest, ViewerPermissionsComeFromTheRowInTheirOrder)
{
    CriarBanco();
    Exec({QStringLiteral("INSERT INTO CFGREL (DESCRICAO, MARGEM, TAMANHOFONTE, NAOIMPPREV, ENVIARWHATSAPPPREV) "
                         "VALUES ('%1', '1', '7', 'SIM', 'SIM')")
              .arg(Chave)});
    auto visor = std::make_shared<TVisorGravador>();
    TRelatorioFPDF w(visor);
    auto cfg = TConfigurcaoRelatorioDAOFirebird::New(Sessao())->ObterConfiguracao(Chave, PadraoPedido);
    Gerar(w, *cfg, [] {});
    // Order counts as much as content: the four permissions come before the PDF is loaded, and
    // loading before showing. Print is 0 because NAOIMPPREV is SIM, and Share is 1 because
    // ENVIARWHATSAPPPREV is SIM.
    EXPECT_EQ(visor->Chamadas, (QStringList{QStringLiteral("Print=0"), QStringLiteral("Save=1"), QStringLiteral("Send=0"),
                                            QStringLiteral("Share=1"), QStringLiteral("CarregarPDF"),
                                            QStringLiteral("Exibir")}));
}
