// The download window on the offscreen platform, fed by a real run against the loopback backend.
#include "DownloadFixture.h"
#include "Tarvondo.Database.Update.View.h"
#include "Ui.Messages.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

namespace {

class TMensagensGravadas : public Ui::IMessageService {
public:
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Mensagens.push_back(m);
        return Ui::mrOk;
    }
    std::vector<Ui::TMessage> Mensagens;
};

using T = TTabelaSincronismo;
using E = TEstagioSincronismo;

}  // namespace

class DownloadViewTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        FMensagens = std::make_shared<TMensagensGravadas>();
        FEscopo = std::make_unique<Ui::TScopedMessageService>(FMensagens);
    }
    void TearDown() override
    {
        FEscopo.reset();
        DownloadTest::TearDown();
    }
    static void Esperar(TAtualizacaoBancoLocal &t)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (!t.isFinished() && relogio.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(t.isFinished());
    }

    std::shared_ptr<TMensagensGravadas> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FEscopo;
};

TEST_F(DownloadViewTest, AutomaticModeRunsAtFirstShowAndShowsEachTablesOutcome)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(40)));
    FStream.Script("/tarvondo/tiposDePagamento", StreamReply::Text(500, ""));
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("/produtosCodigosOriginais"), QStringLiteral("/tiposDePagamento")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
    ASSERT_TRUE(form.CriouFrames());
    EXPECT_EQ(form.findChildren<TFrameDatabaseUpdateProgresso *>().size(), 24);
    EXPECT_EQ(form.Frame(T::Clientes)->objectName(), QStringLiteral("TFrameDatabaseUpdateProgresso1"));
    EXPECT_EQ(form.Frame(T::Rep)->LabelTitulo->text(), QStringLiteral("Atualização reserva dos produtos"));
    EXPECT_EQ(form.Frame(T::Produtos)->labelMensagem->text(), QStringLiteral("Aguardando..."));
    EXPECT_FALSE(form.painelIniciarAtualizacao->isVisibleTo(&form));
    EXPECT_TRUE(form.painelBotaoFechar->isVisibleTo(&form));
    EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Continuar atualização em segundo plano"));
    EXPECT_EQ(form.labelDataUltimaAtualizacao->text(), QString());
    // A test of the main window finds the controls by their names.
    const std::pair<const char *, QWidget *> nomes[] = {
        {"painelIniciarAtualizacao", form.painelIniciarAtualizacao},
        {"botaoIniciar", form.botaoIniciar},
        {"CheckBoxForcarAtualizacaoGeralProdutos", form.CheckBoxForcarAtualizacaoGeralProdutos},
        {"CheckBoxForcarAtualizacaoGeralClientes", form.CheckBoxForcarAtualizacaoGeralClientes},
        {"labelDataUltimaAtualizacao", form.labelDataUltimaAtualizacao},
        {"painelBotaoFechar", form.painelBotaoFechar},
        {"botaoFecharTela", form.botaoFecharTela},
        {"ScrollBox1", form.ScrollBox1},
    };
    for (const auto &[nome, controle] : nomes) EXPECT_EQ(form.findChild<QWidget *>(QLatin1String(nome)), controle) << nome;

    form.show();
    EXPECT_EQ(form.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: Nenhuma atualização"));
    Esperar(t);

    TFrameDatabaseUpdateProgresso *ok = form.Frame(T::ProdutosCodigosOriginais);
    EXPECT_EQ(ok->labelMensagem->text(), QStringLiteral("Códigos originais sincronizados com sucesso!"));
    EXPECT_EQ(ok->labelMensagem->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(ok->Progresso->isVisibleTo(ok));
    EXPECT_EQ(ok->Progresso->maximum(), 40);
    EXPECT_EQ(ok->Progresso->value(), 40);  // one advance per row after the total became 40, plus the batch
    TFrameDatabaseUpdateProgresso *falhou = form.Frame(T::FormaPagamento);
    EXPECT_EQ(falhou->labelMensagem->text(), QStringLiteral("Não foi possível pesquisar por atualizações de formas de pagamento..."));
    EXPECT_EQ(falhou->labelMensagem->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(falhou->labelMensagem->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(form.Frame(T::Clientes)->labelMensagem->text(), QStringLiteral("Aguardando..."));

    ASSERT_EQ(FMensagens->Mensagens.size(), 1u);
    EXPECT_EQ(FMensagens->Mensagens[0].Caption, QStringLiteral("Atualização terminou"));
    EXPECT_EQ(FMensagens->Mensagens[0].Text, TAtualizacaoBancoLocal::TextoErros);
    EXPECT_EQ(FMensagens->Mensagens[0].Type, Ui::mtInformation);
    EXPECT_FALSE(t.NotificarTerminoAoUsuario());
    EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(form.painelBotaoFechar->palette().color(QPalette::Window), QColor(0, 128, 0));
}

TEST_F(DownloadViewTest, ARunEndingWhileTheWindowIsHiddenLeavesTheAnnouncementToTheMainWindow)
{
    FStream.Script("/tarvondo/produtosCodigosOriginais", Resposta(CodigosOriginais(3)));
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("/produtosCodigosOriginais")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
    form.show();
    form.botaoFecharTela->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), Ui::mrClose);
    Esperar(t);
    EXPECT_TRUE(FMensagens->Mensagens.empty());
    EXPECT_TRUE(t.NotificarTerminoAoUsuario());
    // Shown again: the button and the date follow the finished run, nothing starts again.
    form.show();
    EXPECT_EQ(form.botaoFecharTela->text(), QStringLiteral("Fechar"));
    EXPECT_TRUE(form.labelDataUltimaAtualizacao->text().startsWith(QStringLiteral("Última atualização de dados em: ")));
    EXPECT_EQ(FStream.Requests("/tarvondo/produtosCodigosOriginais").size(), 1u);
}

TEST_F(DownloadViewTest, ManualModeStartsOnTheButtonWithTheChosenFullDownloads)
{
    TAtualizacaoBancoLocal t(Sessao());
    t.SetSomente({QStringLiteral("nada")});
    TFormDatabaseUpdate form(nullptr, Sessao(), t, true);
    form.show();
    EXPECT_FALSE(form.CriouFrames());
    EXPECT_FALSE(t.isRunning() || t.isFinished());
    EXPECT_TRUE(form.painelIniciarAtualizacao->isVisible());
    EXPECT_FALSE(form.painelBotaoFechar->isVisible());
    form.CheckBoxForcarAtualizacaoGeralProdutos->setChecked(true);
    Sessao().SetForcarAtualizacaoGeralClientes(true);
    form.botaoIniciar->click();
    EXPECT_TRUE(form.CriouFrames());
    EXPECT_FALSE(form.painelIniciarAtualizacao->isEnabled());
    EXPECT_TRUE(form.painelBotaoFechar->isVisible());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralProdutos());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralEstoque());
    EXPECT_TRUE(Sessao().ForcarAtualizacaoGeralSimilares());
    EXPECT_FALSE(Sessao().ForcarAtualizacaoGeralClientes());
    Esperar(t);
    EXPECT_EQ(FMensagens->Mensagens.size(), 1u);
}

TEST_F(DownloadViewTest, FrameBarFollowsTotalsAdvancesAndStages)
{
    TAtualizacaoBancoLocal t(Sessao());
    TFormDatabaseUpdate form(nullptr, Sessao(), t, false);
    TFrameDatabaseUpdateProgresso *f = form.Frame(T::Produtos);
    EXPECT_FALSE(f->Progresso->isVisibleTo(f));
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("a"), 500, true, E::EmAndamento);
    EXPECT_TRUE(f->Progresso->isVisibleTo(f));
    EXPECT_EQ(f->Progresso->value(), 1);
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("b"), 500, false, E::EmAndamento);
    EXPECT_EQ(f->Progresso->value(), 1);
    EXPECT_EQ(f->Progresso->maximum(), 500);
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("c"), 800, false, E::EmAndamento);
    EXPECT_EQ(f->Progresso->value(), 0);
    EXPECT_EQ(f->Progresso->maximum(), 800);
    EXPECT_EQ(f->labelMensagem->text(), QStringLiteral("c"));
    form.ProgressoAtualizacao(T::Produtos, QStringLiteral("erro"), 800, false, E::ComErro);
    EXPECT_FALSE(f->Progresso->isVisibleTo(f));
    EXPECT_EQ(f->labelMensagem->palette().color(QPalette::WindowText), QColor(Qt::white));
    // Orders have no frame.
    std::vector<QString> antes;
    for (auto *fr : form.findChildren<TFrameDatabaseUpdateProgresso *>()) antes.push_back(fr->labelMensagem->text());
    form.ProgressoAtualizacao(T::Pedidos, QStringLiteral("x"), 3, true, E::EmAndamento);
    std::vector<QString> depois;
    for (auto *fr : form.findChildren<TFrameDatabaseUpdateProgresso *>()) depois.push_back(fr->labelMensagem->text());
    EXPECT_EQ(antes, depois);
}
