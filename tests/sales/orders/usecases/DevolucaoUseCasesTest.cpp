// The return use cases on a local file and the loopback backend.
#include "../DevolucaoFixture.h"
#include "Erp.Relatorio.PDFController.h"
#include "PdfLeitura.h"
#include "Tarvondo.Devolucao.UseCases.h"
#include "LinhaTest.h"


// Runs the return use cases from creation to printing. A test stores a return with NovaGravada and
// Linha, queues the backend's answer with Responder where it sends, calls the operation through
// UseCases(), then checks the outcome by SQL or by loading the return again. The object in memory
// and the stored return are checked separately, because several rules concern just one of them.
class DevolucaoUseCasesTest : public DevolucaoTest {
protected:
    IDevolucaoUseCasesPtr UseCases() { return TDevolucaoUseCases::New(Sessao()); }
    QString Coluna1(const QString &sql) { return Valor(sql); }
    // A stored return of two lines, sent and answered with one detail for product 10 whose "controle" is 57.
    std::unique_ptr<TDevolucao> EnviadaGravada()
    {
        // The answer has to be queued before the sending that consumes it. It names product 10
        // alone, so the line of product 20 ends up without details. EXPECT_TRUE is used because
        // gtest's ASSERT macros cannot stand in a function that returns a value.
        std::unique_ptr<TDevolucao> d = NovaGravada();
        Linha(*d, 10, 2);
        Linha(*d, 20, 1);
        Responder({Json(Resposta({Elemento(10, nlohmann::json::array({{{"id", 5}, {"controle", 57}, {"cfop", "5411"}}}))}))});
        EXPECT_TRUE(UseCases()->EnviarDevolucao(*d));
        return d;
    }
};

TEST_F(DevolucaoUseCasesTest, ANewReturnIsStoredWithItsCustomerAndLabels)
{
    std::unique_ptr<TDevolucao> d = UseCases()->NovaDevolucao(Dto());
    ASSERT_TRUE(d);
    EXPECT_GT(d->Controle(), 0);
    EXPECT_EQ(d->Cliente()->IdCliente().Codigo, 345);
    EXPECT_GT(d->DataInclusao(), 0);
    // Common tail of the three queries, tied to the number just given to the return, so each reads
    // one column of that row.
    const QString onde = QStringLiteral(" FROM CSD WHERE CONTROLE = %1").arg(d->Controle());
    EXPECT_EQ(Valor(QStringLiteral("SELECT REGIME_CLIENTE") + onde), QStringLiteral("3"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT TIPODEVOLUCAO") + onde), QStringLiteral("NORMAL"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CLICODIGO") + onde), QStringLiteral("345"));
}

TEST_F(DevolucaoUseCasesTest, EveryFailureOfANewReturnIsWrapped)
{
    // Each row breaks one condition. The second keeps a valid seller code, 5, so that the missing
    // customer is the cause reported.
    const struct {
        const char *Nome;
        int Vendedor;
        bool SemCliente;
        const char *Causa;
    } casos[] = {
        {"seller code 0", 0, false, "Usuário sem identificação do vendedor. Contacte o suporte ao sistema."},
        {"no customer", 5, true, "TCliente não pode ser nulo."},
    };
    for (const auto &c : casos) TestLinha::Rodar(c.Nome, [&] {
        // Set in each round because the session is shared: the 0 of the first row would otherwise
        // still be there in the second.
        Sessao().Usuario().SetCodigoVendedor(c.Vendedor);
        TNovaDevolucaoDTO dto = Dto();
        if (c.SemCliente) dto.Cliente.reset();
        // The whole text is compared: the general sentence, a CR LF, then the cause.
        EXPECT_EQ(Mensagem([&] { UseCases()->NovaDevolucao(std::move(dto)); }),
                  std::string("Não foi possível gerar uma nova devolução.\r\n") + c.Causa)
            << c.Nome;
    });
    // Neither failure may leave a header row behind.
    EXPECT_EQ(Linhas(QStringLiteral("CSD")), 0);
}

TEST_F(DevolucaoUseCasesTest, AMissingReturnIsNamedWithEachOperationsWording)
{
    // Saving takes an object instead of a number, so it needs a return that exists in memory with
    // a number that was never stored.
    TDevolucao fantasma;
    fantasma.SetControle(999);
    // The texts differ by operation: loading and printing say "encontrado", saving and deleting
    // "encontrada". They are compared letter by letter, so merging them into one message would
    // fail here.
    const struct {
        const char *Nome;
        std::function<void(IDevolucaoUseCases &)> Operacao;
        const char *Mensagem;
    } casos[] = {
        {"load", [](IDevolucaoUseCases &u) { u.ObterDevolucao(999); }, "Devolução nº 999 não encontrado."},
        {"load for sending", [](IDevolucaoUseCases &u) { u.ObterDevolucaoParaEnvio(999); }, "Devolução nº 999 não encontrado."},
        {"print", [](IDevolucaoUseCases &u) { u.ImprimirDevolucao(999); }, "Devolução nº 999 não encontrado."},
        {"save", [&](IDevolucaoUseCases &u) { u.SalvarDevolucao(fantasma); }, "Devolução nº 999 não encontrada."},
        {"delete", [](IDevolucaoUseCases &u) { u.ExcluirDevolucao(999); }, "Devolução nº 999 não encontrada."},
    };
    for (const auto &c : casos) EXPECT_EQ(Mensagem([&] { c.Operacao(*UseCases()); }), c.Mensagem) << c.Nome;
}

TEST_F(DevolucaoUseCasesTest, SendingStoresTheDatesAndEveryAnsweredDetail)
{
    std::unique_ptr<TDevolucao> d = EnviadaGravada();
    // Loaded again, so the checks below read what was stored and not what the sending left in d.
    std::unique_ptr<TDevolucao> gravada = UseCases()->ObterDevolucao(d->Controle());
    EXPECT_GT(gravada->DataEnvio(), 0);
    EXPECT_EQ(gravada->DataProcessamento(), gravada->DataEnvio());
    // The answer's "controle" 57 is not taken as the local key: the detail is stored.
    ASSERT_EQ(gravada->Itens().size(), 2u);
    // An ASSERT, since the next lines index the first detail.
    ASSERT_EQ(gravada->Itens()[0]->Detalhes().size(), 1u);
    EXPECT_EQ(gravada->Itens()[0]->Detalhes()[0]->Id(), 5);
    EXPECT_EQ(gravada->Itens()[0]->Detalhes()[0]->CFOP(), QStringLiteral("5411"));
    EXPECT_NE(gravada->Itens()[0]->Detalhes()[0]->Controle(), 57);
    EXPECT_TRUE(gravada->Itens()[1]->Detalhes().empty());
    EXPECT_EQ(Linhas(QStringLiteral("CSDI_AUT")), 1);
}

TEST_F(DevolucaoUseCasesTest, ASentReturnCanOnlyBeLoadedAndPrinted)
{
    // The operations run in turn on the same sent return, so each refusal must leave it intact for
    // the next and for the row counts at the end.
    std::unique_ptr<TDevolucao> d = EnviadaGravada();
    const int n = d->Controle();
    const std::string num = std::to_string(n);
    const struct {
        const char *Nome;
        std::function<void(IDevolucaoUseCases &)> Operacao;
        std::string Mensagem;
    } casos[] = {
        {"load for sending", [&](IDevolucaoUseCases &u) { u.ObterDevolucaoParaEnvio(n); }, "Devolução nº " + num + " já transmitido."},
        {"save", [&](IDevolucaoUseCases &u) { u.SalvarDevolucao(*d); },
         "Devolução nº " + num + " já transmitida. Alterações nessa devolução não é mais permitida."},
        {"delete", [&](IDevolucaoUseCases &u) { u.ExcluirDevolucao(n); }, "Devolução nº " + num + " já transmitido. Exclusão não permitida."},
        {"send", [&](IDevolucaoUseCases &u) { u.EnviarDevolucao(*d); }, "Devolução já enviada anteriormente."},
    };
    for (const auto &c : casos) EXPECT_EQ(Mensagem([&] { c.Operacao(*UseCases()); }), c.Mensagem) << c.Nome;
    // Still the one sending made by EnviadaGravada: the second attempt was refused before it
    // reached the backend.
    EXPECT_EQ(Envios(), 1);
    EXPECT_EQ(Linhas(QStringLiteral("CSD")), 1);
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 2);
    EXPECT_EQ(Linhas(QStringLiteral("CSDI_AUT")), 1);
    // Loading still works after the refusals; printing a sent return is covered by
    // SentAndUnsentReturnsPrintAlike.
    EXPECT_EQ(UseCases()->ObterDevolucao(n)->Controle(), n);
}

TEST_F(DevolucaoUseCasesTest, ASendingThatRaisesLeavesWhatTheFirstStoreLeft)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    TItemDevolucao &linha = Linha(*d, 10, 2);
    // Changed in memory only, the stored line having 2. Finding 7 after the failure shows that the
    // sending stores the return before it handles the answer.
    linha.SetQtde(7);
    // A valid JSON object without "itensAutorizacao", which makes the sending raise instead of
    // returning false.
    Responder({Json(nlohmann::json::object())});
    EXPECT_EQ(Mensagem([&] { UseCases()->EnviarDevolucao(*d); }),
              "Não foi possível enviar a devolução. Resposta inesperada de /rma/autorizacao: o membro \"itensAutorizacao\" está "
              "ausente. A devolução pode ter sido recebida pela plataforma: confira com a distribuidora antes de enviá-la de novo.");
    // ObterDevolucaoParaEnvio refuses a return already sent, so loading through it is in itself a
    // check that this one is still unsent.
    std::unique_ptr<TDevolucao> gravada = UseCases()->ObterDevolucaoParaEnvio(d->Controle());
    EXPECT_EQ(gravada->DataEnvio(), 0);
    EXPECT_EQ(gravada->Itens()[0]->Qtde(), 7);
    EXPECT_EQ(Linhas(QStringLiteral("CSDI_AUT")), 0);
}

TEST_F(DevolucaoUseCasesTest, ARefusedSendingIsStoredUnsentWithTheReasonInMemoryOnly)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    // An answer with an HTTP error status makes the sending return false without raising. The
    // message kept is the status text, "Bad Request", not the body "recusada".
    Responder({{400, "recusada", "text/plain", {}}});
    EXPECT_FALSE(UseCases()->EnviarDevolucao(*d));
    EXPECT_EQ(d->MensagemStatus(), QStringLiteral("Bad Request"));
    std::unique_ptr<TDevolucao> gravada = UseCases()->ObterDevolucaoParaEnvio(d->Controle());
    EXPECT_EQ(gravada->DataEnvio(), 0);
    EXPECT_TRUE(gravada->MensagemStatus().isEmpty());
}

TEST_F(DevolucaoUseCasesTest, AnUnsentReturnIsSavedAndDeleted)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    TItemDevolucao &linha = Linha(*d, 10, 2);
    Linha(*d, 20, 1);
    linha.SetQtde(4);
    EXPECT_TRUE(UseCases()->SalvarDevolucao(*d));
    // Read from a new load: the 4 replaces the 2 the line was stored with.
    EXPECT_EQ(UseCases()->ObterDevolucao(d->Controle())->Itens()[0]->Qtde(), 4);

    EXPECT_TRUE(UseCases()->ExcluirDevolucao(d->Controle()));
    EXPECT_EQ(Linhas(QStringLiteral("CSD")), 0);
    // Deleting the return takes its lines along; both tables end up empty.
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 0);
}

TEST_F(DevolucaoUseCasesTest, LinesAreAddedChangedAndDeleted)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    auto nova = std::make_unique<TItemDevolucao>();
    nova->SetProCodigo(10);
    nova->SetProCodigoFab(QStringLiteral("F-10"));
    nova->SetUnidade(QStringLiteral("PC"));
    nova->SetQtde(3);
    // The line is passed as a reference to its unique_ptr. On success the return takes ownership
    // and nova is left null, so from here on the line is reached through d->Itens().
    ASSERT_TRUE(UseCases()->AdicionarItemDevolucao(*d, nova));
    EXPECT_FALSE(nova);
    ASSERT_EQ(d->Itens().size(), 1u);
    TItemDevolucao &linha = *d->Itens()[0];
    // The inclusion date was never set above: adding the line fills it in, as it does the number
    // checked next.
    EXPECT_EQ(linha.DataInclusao(), Rtl::Date());
    EXPECT_GT(linha.Controle(), 0);

    linha.SetQtde(6);
    EXPECT_TRUE(UseCases()->AlterarItemDevolucao(*d, linha));
    EXPECT_EQ(UseCases()->ObterDevolucao(d->Controle())->Itens()[0]->Qtde(), 6);

    // Deletion goes by the two numbers, not by the object, so the result is looked up in a new
    // load rather than in d.
    EXPECT_TRUE(UseCases()->ExcluirItemDevolucao(d->Controle(), linha.Controle()));
    EXPECT_TRUE(UseCases()->ObterDevolucao(d->Controle())->Itens().empty());
}

TEST_F(DevolucaoUseCasesTest, ARefusedLineKeepsTheCountAndStaysWithTheCaller)
{
    std::unique_ptr<TDevolucao> d = NovaGravada();
    Linha(*d, 10, 2);
    // The database refuses lines of product 20.
    Exec({QStringLiteral("CREATE EXCEPTION E_LINHA_RECUSADA 'linha recusada'")});
    // It fires on inserts of product 20 alone, so the line of product 10, stored above, stays as
    // the one line to count.
    Exec({QStringLiteral("CREATE TRIGGER T_LINHA_RECUSADA FOR CSDI BEFORE INSERT AS BEGIN "
                         "IF (NEW.PROCODIGO = 20) THEN EXCEPTION E_LINHA_RECUSADA; END")});
    auto nova = std::make_unique<TItemDevolucao>();
    nova->SetProCodigo(20);
    nova->SetProCodigoFab(QStringLiteral("F-20"));
    nova->SetUnidade(QStringLiteral("PC"));
    nova->SetQtde(1);
    // The database's text comes inside a longer message, so it is searched for and not compared
    // whole.
    EXPECT_NE(Mensagem([&] { UseCases()->AdicionarItemDevolucao(*d, nova); }).find("linha recusada"), std::string::npos);
    // After a failure the caller still owns the line, unchanged, and could try again; the return
    // and the table both keep their single line.
    ASSERT_TRUE(nova);
    EXPECT_EQ(nova->ProCodigo(), 20);
    EXPECT_EQ(d->Itens().size(), 1u);
    EXPECT_EQ(Linhas(QStringLiteral("CSDI")), 1);
}

TEST_F(DevolucaoUseCasesTest, SentAndUnsentReturnsPrintAlike)
{
    // Product 30 here and product 10 first in the sent return, so "PRODUTO 30" and "PRODUTO 10"
    // tell whether each PDF shows its own return.
    std::unique_ptr<TDevolucao> naoEnviada = NovaGravada();
    Linha(*naoEnviada, 30, 1);
    std::unique_ptr<TDevolucao> enviada = EnviadaGravada();
    for (const TDevolucao *d : {naoEnviada.get(), enviada.get()}) {
        // A new viewer for each return, so one display is expected each time and the PDF read is
        // that of this pass. The test keeps its own shared pointer to read it after printing.
        auto visor = std::make_shared<TVisorGravador>();
        Sessao().SetPDFController(visor);
        UseCases()->ImprimirDevolucao(d->Controle());
        EXPECT_EQ(visor->Exibicoes(), 1) << d->Controle();
        EXPECT_TRUE(visor->PDF.startsWith("%PDF")) << d->Controle();
        EXPECT_TRUE(PdfTexto(visor->PDF).contains(QStringLiteral("PRODUTO %1").arg(d->Itens()[0]->ProCodigo()))) << d->Controle();
    }
}
