// Returns, their lines and the lines' authorisation details in CSD, CSDI and CSDI_AUT.
#include "RepositorioFixture.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Devolucao.DAOFirebird.h"
#include "LinhaTest.h"

namespace {

// Builds a line that is not stored yet: its Controle stays unset, so saving it inserts a row. The
// description differs from the product's own, so that a loaded line shows which of the two was
// used.
std::unique_ptr<TItemDevolucao> Linha(int produto, const QString &fab, int qtde)
{
    auto l = std::make_unique<TItemDevolucao>();
    l->SetProCodigo(produto);
    l->SetProCodigoFab(fab);
    l->SetUnidade(QStringLiteral("PC"));
    l->SetDescricao(QStringLiteral("texto da tela"));
    l->SetQtde(qtde);
    return l;
}

// Builds an authorisation detail for a line that must already be stored, since linha is that
// line's key. The numbers are derived from id so that each detail can be recognised after loading:
// id 2 gives authorisation item 20, document 1002 and exit 702. The document date is left unset on
// purpose of the NULL check in the details test.
std::unique_ptr<TItemDevolucaoAut> Detalhe(int linha, int id)
{
    auto d = std::make_unique<TItemDevolucaoAut>();
    d->SetCsdi_Controle(linha);
    d->SetId(id);
    d->SetItemAutorizacaoID(id * 10);
    d->SetNumeroDocFiscal(1000 + id);
    d->SetModeloDocFiscal(QStringLiteral("55"));
    d->SetSerieDocFiscal(QStringLiteral("1"));
    d->SetControleSaida(700 + id);
    d->SetNumeroItemSaida(id);
    d->SetControleItemSaida(900 + id);
    d->SetQuantidadeAutorizada(2);
    // Five decimals, more than a money amount has, so the test can tell that the unit price is
    // kept whole while the total is rounded: 2 x 12.34567 is 24.69134 and is stored as 24,69.
    d->SetValorUnitario(12.34567);
    d->SetIcmsCST(QStringLiteral("060"));
    d->SetIcmsBase(100);
    d->SetIcmsAliquota(18);
    d->SetIcmsValor(18);
    d->SetIcmsSTBase(120);
    d->SetIcmsSTAliquota(12);
    d->SetIcmsSTValor(3.6);
    d->SetCFOP(QStringLiteral("5405"));
    d->SetValorFrete(1.5);
    d->SetStatusAutorizacao(TRmaStatusAutorizacao::AutorizadaParcialmente);
    d->SetMotivo(TLabelledEnum<TRmaMotivoAutorizacao>::FromOrdinal(1));
    d->SetObservacao(QStringLiteral("nota %1").arg(id));
    return d;
}

}  // namespace

// Holds two DAOs on the same session: FDao handles a return together with its lines and details,
// FItens a single line under a return's key. Tests change objects through these and then look at
// the tables directly with Valor, so that a mistake shared by saving and loading cannot hide.
class DevolucaoRepositorioTest : public RepositorioTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because Exec and Sessao() used below come from it.
        RepositorioTest::SetUp();
        // Loading a return looks up its customer and the product of each line and raises an
        // exception when one is missing, so these rows must exist before any test loads a return.
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO) VALUES (3, 'MECÂNICA BOA VIAGEM')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_UNI) VALUES (10, 'F-10', 'AMORTECEDOR', 'PC')"),
              QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_UNI) VALUES (20, 'F-20', 'MOLA', 'PC')")});
        FCliente = std::make_shared<TCliente>();
        // Only the key is set. A customer name seen on a loaded return can therefore come only
        // from CLI.
        FCliente->SetIdCliente(TIdCliente{3});
        FDao = TDevolucaoRepositoryFirebird::NewDevolucao(Sessao());
        FItens = TDevolucaoRepositoryFirebird::New(Sessao());
    }

    // Inserts a warranty return for customer 3 and gives the caller the resulting object, which
    // already carries its key. If a transaction is open the insert joins it; otherwise none is
    // left open afterwards.
    std::unique_ptr<TDevolucao> NovaDevolucao()
    {
        TNovaDevolucaoDTO dto;
        dto.Tipo = TRmaTipoDevolucao::DevolucaoGarantia;
        dto.RegimeCliente = TRmaRegimeCliente::RegimeNormal;
        dto.Cliente = FCliente;
        dto.Observacao = QStringLiteral("not stored");
        return FDao->Inserir(dto);
    }

    // Reads one column of one CSD row as text, with NULL shown as "<null>". The column name is
    // pasted into the SQL, so it must be a literal from the test.
    QString Csd(const char *coluna, int controle)
    {
        return Valor(QStringLiteral("SELECT %1 FROM CSD WHERE CONTROLE = %2").arg(QString::fromLatin1(coluna)).arg(controle));
    }

    std::shared_ptr<TCliente> FCliente;
    IDevolucaoDAOPtr FDao;
    IItemDevolucaoDAOPtr FItens;
};

TEST_F(DevolucaoRepositorioTest, InsertStoresLabelsAndLoadGivesThemBack)
{
    const TDateTime antes = Rtl::Now();
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    ASSERT_TRUE(d);
    EXPECT_FALSE(Engine().InTransaction());
    EXPECT_GT(d->Controle(), 0);
    EXPECT_EQ(d->Cliente().get(), FCliente.get());  // the very object of the request
    // The inserted object does not carry the stored labels. They are in the row, as the checks
    // below show, and appear on the object only after a load.
    EXPECT_TRUE(d->TipoDevolucao().isEmpty());
    EXPECT_TRUE(d->RegimeCliente().isEmpty());
    // TDateTime counts in days, so 1.0 / 86400 is one second, which leaves room for a stored time
    // without fractions of a second.
    EXPECT_GE(d->DataInclusao(), antes - 1.0 / 86400);
    EXPECT_TRUE(d->GetItens().empty());
    EXPECT_EQ(S(Csd("TIPODEVOLUCAO", d->Controle())), "GARANTIA");
    EXPECT_EQ(S(Csd("REGIME_CLIENTE", d->Controle())), "3");
    EXPECT_EQ(S(Csd("CLICODIGO", d->Controle())), "3");
    EXPECT_EQ(S(Csd("DATAPROCESSAMENTO", d->Controle())), "<null>");
    EXPECT_EQ(S(Csd("DATAENVIO", d->Controle())), "<null>");

    // No WHERE is needed, as this is the only return in the table.
    Exec({QStringLiteral("UPDATE CSD SET STATUS = 'APROVADA', MSG_STATUS = 'ok', DATA_ATUALIZACAO_STATUS = "
                         "'02/12/2026 09:00:00'")});
    std::unique_ptr<TDevolucao> l = FDao->ObterPorControle(d->Controle());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->Controle(), d->Controle());
    EXPECT_EQ(S(l->TipoDevolucao()), "GARANTIA");
    EXPECT_EQ(S(l->RegimeCliente()), "3");
    ASSERT_TRUE(l->Cliente());
    EXPECT_EQ(S(l->Cliente()->NomeRazao()), "MECÂNICA BOA VIAGEM");
    EXPECT_NEAR(l->DataInclusao(), d->DataInclusao(), 2.0 / 86400);
    // A NULL date in the table loads as 0.
    EXPECT_EQ(l->DataProcessamento(), 0);
    EXPECT_EQ(l->DataEnvio(), 0);
    EXPECT_EQ(S(l->Status()), "APROVADA");
    EXPECT_EQ(S(l->MensagemStatus()), "ok");
    EXPECT_EQ(S(l->Data_Atualizacao_Status()), "02/12/2026 09:00:00");
    EXPECT_FALSE(FDao->ObterPorControle(d->Controle() + 100));
    EXPECT_FALSE(Engine().InTransaction());
}

// A new line carries its key at once, so changing it before any reload reaches its row.
TEST_F(DevolucaoRepositorioTest, NewLineGetsItsKeyAndCanBeChangedBeforeAReload)
{
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    std::unique_ptr<TItemDevolucao> linha = Linha(10, QStringLiteral("F-10"), 2);
    // Inserir takes the line by reference and writes the new key and the return's key into it. The
    // later update relies on both.
    ASSERT_TRUE(FItens->Inserir(d->Controle(), *linha));
    EXPECT_GT(linha->Controle(), 0);
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT CONTROLE FROM CSDI"))), std::to_string(linha->Controle()));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT DATAINCLUSAO FROM CSDI"))), S(Rtl::DateToStr(Rtl::Date())));

    EXPECT_EQ(linha->CsdControle(), d->Controle());
    linha->SetQtde(5);
    ASSERT_TRUE(FItens->Atualizar(d->Controle(), *linha));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT CAST(QTDE AS INTEGER) FROM CSDI"))), "5");

    // The same through the whole return: the stored line is updated, not inserted again.
    d->GetItens().push_back(std::move(linha));
    // linha is null after the move, so the line must be reached through the return from here on.
    d->GetItens()[0]->SetQtde(6);
    ASSERT_TRUE(FDao->Atualizar(*d));
    // One text checks two facts: one row, quantity 6. Had the line been inserted again, the count
    // would be 2 and the result "2/6".
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) || '/' || CAST(MAX(QTDE) AS INTEGER) FROM CSDI"))), "1/6");
}

TEST_F(DevolucaoRepositorioTest, LoadedLineShowsTheProductsCurrentTexts)
{
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    // The line is a temporary, so the key written into it is lost; the test gets the line back by
    // loading the return. OLD-10 is stored in the row, yet the load must show F-10 from the
    // product table.
    ASSERT_TRUE(FItens->Inserir(d->Controle(), *Linha(10, QStringLiteral("OLD-10"), 4)));
    Exec({QStringLiteral("UPDATE CSDI SET DESCRICAO = 'old text'")});
    std::unique_ptr<TDevolucao> l = FDao->ObterPorControle(d->Controle());
    ASSERT_EQ(l->GetItens().size(), 1u);
    const TItemDevolucao &x = *l->GetItens()[0];
    EXPECT_GT(x.Controle(), 0);
    EXPECT_EQ(x.CsdControle(), d->Controle());
    EXPECT_EQ(x.ProCodigo(), 10);
    EXPECT_EQ(S(x.ProCodigoFab()), "F-10");
    EXPECT_EQ(S(x.Descricao()), "AMORTECEDOR");
    EXPECT_EQ(S(x.Unidade()), "PC");
    EXPECT_EQ(x.Qtde(), 4);
    EXPECT_TRUE(x.GetDetalhes().empty());
}

TEST_F(DevolucaoRepositorioTest, DetailsAreWrittenOnceAndLoadUnderTheirOwnLines)
{
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    d->GetItens().push_back(Linha(10, QStringLiteral("F-10"), 2));
    d->GetItens().push_back(Linha(20, QStringLiteral("F-20"), 3));
    // This first save gives the two lines their keys, which the details below need in order to
    // point at their lines.
    ASSERT_TRUE(FDao->Atualizar(*d));
    const int a = d->GetItens()[0]->Controle();
    const int b = d->GetItens()[1]->Controle();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);

    // The backend's answer: details stored interleaved, b's first.
    d->GetItens()[1]->GetDetalhes().push_back(Detalhe(b, 1));
    d->GetItens()[0]->GetDetalhes().push_back(Detalhe(a, 2));
    d->GetItens()[1]->GetDetalhes().push_back(Detalhe(b, 3));
    // Only detail 2 gets a document date. Detail 1 stays without one and must be stored as NULL,
    // not as day zero.
    d->GetItens()[0]->GetDetalhes()[0]->SetDataDocFiscal(Rtl::EncodeDate(2026, 10, 5));
    d->SetDataEnvio(Rtl::EncodeDate(2026, 12, 4) + Rtl::EncodeTime(16, 0, 0, 0));
    ASSERT_TRUE(FDao->Atualizar(*d));
    ASSERT_TRUE(FDao->Atualizar(*d));  // the second call writes no detail again
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI_AUT"))), "3");
    // Lines stored by the first call stay under their return through the later ones.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI WHERE CSDCONTROLE = %1").arg(d->Controle()))), "2");
    EXPECT_GT(d->GetItens()[0]->GetDetalhes()[0]->Controle(), 0);
    // 2 x 12.34567 = 24.69134, kept to two decimals. Valor gives the number with a decimal comma.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT VALORTOTAL FROM CSDI_AUT WHERE ID = 2"))), "24,69");
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COALESCE(CAST(DATADOCFISCAL AS VARCHAR(10)), 'null') FROM CSDI_AUT "
                                     "WHERE ID = 1"))),
              "null");

    std::unique_ptr<TDevolucao> l = FDao->ObterPorControle(d->Controle());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->DataEnvio(), Rtl::EncodeDate(2026, 12, 4) + Rtl::EncodeTime(16, 0, 0, 0));
    // The lines are found by product, so the test does not depend on their order after loading.
    // The pointers belong to l and are valid only as long as it lives.
    const TItemDevolucao *la = l->ProcurarItemPorCodigoProduto(10);
    const TItemDevolucao *lb = l->ProcurarItemPorCodigoProduto(20);
    ASSERT_TRUE(la);
    ASSERT_TRUE(lb);
    ASSERT_EQ(la->GetDetalhes().size(), 1u);
    ASSERT_EQ(lb->GetDetalhes().size(), 2u);
    const TItemDevolucaoAut &x = *la->GetDetalhes()[0];
    EXPECT_EQ(x.Id(), 2);
    EXPECT_EQ(x.Csdi_Controle(), a);
    EXPECT_EQ(x.ItemAutorizacaoID(), 20);
    EXPECT_EQ(x.DataDocFiscal(), Rtl::EncodeDate(2026, 10, 5));
    EXPECT_EQ(x.NumeroDocFiscal(), 1002);
    EXPECT_EQ(x.ControleSaida(), 702);
    EXPECT_EQ(x.NumeroItemSaida(), 2);
    EXPECT_DOUBLE_EQ(x.QuantidadeAutorizada(), 2);
    EXPECT_DOUBLE_EQ(x.ValorUnitario(), 12.34567);
    EXPECT_EQ(S(x.IcmsCST()), "060");
    EXPECT_DOUBLE_EQ(x.IcmsBase(), 100);
    EXPECT_DOUBLE_EQ(x.IcmsAliquota(), 18);
    EXPECT_DOUBLE_EQ(x.IcmsValor(), 18);
    EXPECT_DOUBLE_EQ(x.IcmsSTBase(), 120);
    EXPECT_DOUBLE_EQ(x.IcmsSTAliquota(), 12);
    EXPECT_DOUBLE_EQ(x.IcmsSTValor(), 3.6);
    EXPECT_EQ(S(x.CFOP()), "5405");
    EXPECT_EQ(x.StatusAutorizacao().Value(), TRmaStatusAutorizacao::AutorizadaParcialmente);
    EXPECT_EQ(x.Motivo().Ordinal(), 1);
    EXPECT_EQ(S(x.Observacao()), "nota 2");
    EXPECT_GT(x.Controle(), 0);
    // The sum accepts either order of the two details: of the ids 1, 2 and 3, only 1 and 3 make 4.
    EXPECT_EQ(lb->GetDetalhes()[0]->Id() + lb->GetDetalhes()[1]->Id(), 4);
}

TEST_F(DevolucaoRepositorioTest, UpdateRewritesCustomerAndDatesOnly)
{
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    d->SetDataProcessamento(Rtl::EncodeDate(2026, 12, 5) + Rtl::EncodeTime(7, 0, 0, 0));
    // The type is changed in memory only. Atualizar does not write it, so the row still says
    // GARANTIA below.
    d->SetTipoDevolucao(QStringLiteral("NORMAL"));
    ASSERT_TRUE(FDao->Atualizar(*d));
    // The sending date was never set, and an unset date is stored as NULL.
    EXPECT_EQ(S(Csd("DATAENVIO", d->Controle())), "<null>");
    EXPECT_NE(S(Csd("DATAPROCESSAMENTO", d->Controle())), "<null>");
    EXPECT_EQ(S(Csd("TIPODEVOLUCAO", d->Controle())), "GARANTIA");
    std::unique_ptr<TDevolucao> l = FDao->ObterPorControle(d->Controle());
    EXPECT_EQ(l->DataProcessamento(), Rtl::EncodeDate(2026, 12, 5) + Rtl::EncodeTime(7, 0, 0, 0));
    EXPECT_NEAR(l->DataInclusao(), d->DataInclusao(), 1.0 / 86400);
}

TEST_F(DevolucaoRepositorioTest, DeletesRemoveDetailsBeforeLinesAndLinesBeforeTheReturn)
{
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    d->GetItens().push_back(Linha(10, QStringLiteral("F-10"), 1));
    d->GetItens().push_back(Linha(20, QStringLiteral("F-20"), 1));
    ASSERT_TRUE(FDao->Atualizar(*d));
    const int a = d->GetItens()[0]->Controle();
    const int b = d->GetItens()[1]->Controle();
    // Only line a gets a detail, so the deletes below cover a line with details and one without.
    d->GetItens()[0]->GetDetalhes().push_back(Detalhe(a, 1));
    ASSERT_TRUE(FDao->Atualizar(*d));

    // The key of a line of another return deletes nothing, its details included.
    std::unique_ptr<TDevolucao> outra = NovaDevolucao();
    // Excluir needs both keys to match: line a exists, but not under this return, so the call
    // gives false and its detail stays.
    EXPECT_FALSE(FItens->Excluir(outra->Controle(), a));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI_AUT WHERE CSDI_CONTROLE = %1").arg(a))), "1");
    // A line without details goes and says so; a second time there is nothing to delete.
    EXPECT_TRUE(FItens->Excluir(d->Controle(), b));
    EXPECT_FALSE(FItens->Excluir(d->Controle(), b));
    // A line with details takes them along.
    EXPECT_TRUE(FItens->Excluir(d->Controle(), a));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI_AUT"))), "0");

    // The rows of both lines are gone, but the object in memory still holds them. The second is
    // dropped; the first gets key 0, which makes the next save insert it, and loses its old
    // detail, which still names the deleted line.
    d->GetItens().erase(d->GetItens().begin() + 1);
    d->GetItens()[0]->SetControle(0);
    d->GetItens()[0]->GetDetalhes().clear();
    ASSERT_TRUE(FDao->Atualizar(*d));  // the line comes back under a new key
    const int nova = d->GetItens()[0]->Controle();
    // The new key is higher than a, so the key of the deleted line is not used again.
    ASSERT_GT(nova, a);
    d->GetItens()[0]->GetDetalhes().push_back(Detalhe(nova, 5));
    ASSERT_TRUE(FDao->Atualizar(*d));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI_AUT"))), "1");
    ASSERT_TRUE(FDao->Excluir(d->Controle()));
    ASSERT_TRUE(FDao->Excluir(outra->Controle()));
    // RDB$DATABASE is Firebird's system table with exactly one row, handy for selecting plain
    // expressions. The three counts are joined as text, so "000" means that all three tables are
    // empty.
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT (SELECT COUNT(*) FROM CSD) || (SELECT COUNT(*) FROM CSDI) || "
                                     "(SELECT COUNT(*) FROM CSDI_AUT) FROM RDB$DATABASE"))),
              "000");
    // Deleting a return that does not exist still gives true, whereas deleting a missing line
    // gives false.
    EXPECT_TRUE(FDao->Excluir(4242));
    EXPECT_FALSE(Engine().InTransaction());
}

TEST_F(DevolucaoRepositorioTest, LoaderAndUpdateReportWhatIsMissing)
{
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    ASSERT_TRUE(FItens->Inserir(d->Controle(), *Linha(10, QStringLiteral("F-10"), 1)));
    struct Caso {
        QString estrago;
        const char *mensagem;
    } casos[] = {
        {QStringLiteral("UPDATE CSDI SET PROCODIGO = 99, PROCODIGOFAB = 'X-99'"), "Produto X-99 não encontrado no banco de dados."},
        {QStringLiteral("UPDATE CSD SET CLICODIGO = 99"), "Cliente não encontrado no banco de dados."},
    };
    // The damage adds up: the product is still missing when the second case runs, yet the
    // customer's message is expected, so the customer is checked before the lines. X-99 in the
    // first message comes from the line's row, as there is no product 99 to supply it.
    for (const Caso &c : casos) TestLinha::Rodar(c.mensagem, [&] {
        Exec({c.estrago});
        try {
            FDao->ObterPorControle(d->Controle());
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(S(e.Message()), c.mensagem);
        }
        // The failed load must also close the transaction it opened.
        EXPECT_FALSE(Engine().InTransaction());
    });

    // A return whose row is gone cannot be stored with its lines; nothing of the attempt stays.
    Exec({QStringLiteral("DELETE FROM CSDI"), QStringLiteral("DELETE FROM CSD")});
    // d still holds the key of its deleted row, so the update finds no return to change and has to
    // raise an exception.
    d->GetItens().push_back(Linha(20, QStringLiteral("F-20"), 1));
    try {
        FDao->Atualizar(*d);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(S(e.Message()), "Devolução não encontrada no banco de dados.");
    }
    EXPECT_FALSE(Engine().InTransaction());
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI"))), "0");
}

TEST_F(DevolucaoRepositorioTest, InsertInsideTheCallersTransactionIsUndoneWithIt)
{
    // With a transaction already open, the DAOs work inside it and leave its end to the caller: it
    // is still open after two inserts, and a load within it sees the uncommitted line.
    Engine().StartTx();
    std::unique_ptr<TDevolucao> d = NovaDevolucao();
    ASSERT_TRUE(FItens->Inserir(d->Controle(), *Linha(10, QStringLiteral("F-10"), 1)));
    ASSERT_TRUE(Engine().InTransaction());
    EXPECT_EQ(FDao->ObterPorControle(d->Controle())->GetItens().size(), 1u);
    Engine().RollbackTx();
    // The rollback removes the rows but does not touch d, which keeps a key that no longer leads
    // to a return.
    EXPECT_FALSE(FDao->ObterPorControle(d->Controle()));
    EXPECT_EQ(S(Valor(QStringLiteral("SELECT COUNT(*) FROM CSDI"))), "0");
}
