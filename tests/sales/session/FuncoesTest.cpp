// The general routines of the sales program: rules, e-mail lists, combo boxes, the grid look, the
// mail client's arguments and the internet probes against a loopback peer.
#include "DBGridVyr.h"
#include "HttpPeer.h"
#include "Infra.Configuracoes.h"
#include "Os.Processo.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.Grade.h"
#include "U_FUNCOES.Internet.h"
#include "Ui.Messages.h"
#include "UiTest.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <chrono>
#include <thread>

namespace {

// Settings of the running program for one test, restored afterwards.
class ComConfiguracao {
public:
    ComConfiguracao(const TConfiguracao &c, const QString &valor) : FC(c), FAntes(TConfiguracoesApp::Padrao()->Ler(c))
    {
        TConfiguracoesApp::Padrao()->Gravar(c, valor);
    }
    ~ComConfiguracao() { TConfiguracoesApp::Padrao()->Gravar(FC, FAntes); }

private:
    const TConfiguracao &FC;
    QString FAntes;
};

}  // namespace

TEST(Funcoes, Arredonda)
{
    const struct {
        int Casas;
        double Valor, Esperado;
    } casos[] = {{2, 2.675, 2.68}, {2, -2.675, -2.68}, {2, 1.005, 1.01}, {2, 1.004, 1.0}, {0, 0.5, 1},
                 {0, -0.5, -1},    {3, 10.0005, 10.001}, {2, 0, 0},      {4, 123456.78905, 123456.7891}};
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(Arredonda(c.Casas, c.Valor), c.Esperado) << c.Valor << " / " << c.Casas;
}

TEST(Funcoes, ZerosAEsquerdaPadsAndKeepsALongerTextWhole)
{
    EXPECT_EQ(ZerosAEsquerda(QStringLiteral("123"), 5), QStringLiteral("00123"));
    EXPECT_EQ(ZerosAEsquerda(QStringLiteral(" 12"), 5), QStringLiteral("00 12")) << "not trimmed";
    EXPECT_EQ(ZerosAEsquerda(QString(), 3), QStringLiteral("000"));
    // A product code longer than the width stays itself: cut, 1234567 would become product 123456.
    EXPECT_EQ(ZerosAEsquerda(QStringLiteral("1234567"), 6), QStringLiteral("1234567"));
    EXPECT_EQ(ZerosAEsquerda(QStringLiteral("1234567"), 5), QStringLiteral("1234567"));
}

TEST(Funcoes, ValidaListaEmail)
{
    const QString fim = QStringLiteral("\r\n");
    const struct {
        const char *Lista;
        bool Valida;
        QString Mensagem;
    } casos[] = {
        {"ana@pecas.com.br", true, {}},
        {"ana@pecas.com.br;jose@auto.com", true, {}},
        {"ana@pecas.com.br; jose@auto.com", false,
         QStringLiteral("Email:  jose@auto.com é inválido! Não deve conter espaços em branco antes e/ou depois do ponto-e-vírgula.") + fim},
        {"a@b.com", false, QStringLiteral("Email: a@b.com é inválido!") + fim},
        {"a@bc.com", true, {}},
        {"@pecas.com", false, QStringLiteral("Email: @pecas.com é inválido!") + fim},
        {"ana.pecas.com", false, QStringLiteral("Email: ana.pecas.com é inválido!") + fim},
        {"ana@", false, QStringLiteral("Email: ana@ é inválido!") + fim},
        {"ana@pecascom", false, QStringLiteral("Email: ana@pecascom é inválido!") + fim},
        {"ana@x.com;", false, QStringLiteral("Email: ana@x.com é inválido!") + fim + QStringLiteral("Email:  é inválido!") + fim},
    };
    Ui::TScopedMessageService servico(std::make_shared<Ui::TScriptedMessageService>());
    for (const auto &c : casos) {
        QString mensagem = QStringLiteral("anterior");
        EXPECT_EQ(ValidaListaEmail(QString::fromUtf8(c.Lista), mensagem, false, false), c.Valida) << c.Lista;
        EXPECT_EQ(mensagem, c.Mensagem) << c.Lista;
    }
    EXPECT_EQ(static_cast<Ui::TScriptedMessageService &>(Ui::Messages()).Count(), 0) << "nothing shown unless asked";
}

TEST(Funcoes, ValidaListaEmailShowsItsFaultsAndRefusesTheOwnDomainOnlyWhenOneIsSet)
{
    auto servico = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService usa(servico);
    QString mensagem;
    {
        ComConfiguracao vazio(Configuracoes::DominioEmailProprio, QString());
        EXPECT_TRUE(ValidaListaEmail(QStringLiteral("a@bc.com"), mensagem, true, true)) << "an empty own domain refuses nothing";
        EXPECT_EQ(servico->Count(), 0);
    }
    ComConfiguracao dominio(Configuracoes::DominioEmailProprio, QStringLiteral("tarvondo.com.br"));
    EXPECT_FALSE(ValidaListaEmail(QStringLiteral("vendas@Tarvondo.com.br;cliente@loja.com"), mensagem, true, true));
    EXPECT_EQ(mensagem, QStringLiteral("Email: vendas@Tarvondo.com.br não é permitido usar!\r\n"));
    ASSERT_EQ(servico->Count(), 1);
    EXPECT_EQ(servico->Shown()[0].Caption, QStringLiteral("Atenção"));
    EXPECT_EQ(servico->Shown()[0].Type, Ui::mtWarning);
    EXPECT_EQ(servico->Shown()[0].Text, mensagem);
    EXPECT_TRUE(ValidaListaEmail(QStringLiteral("vendas@tarvondo.com.br"), mensagem, true, false));
}

TEST(Funcoes, ValidaComboBox)
{
    auto servico = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService usa(servico);
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("À vista"), QStringLiteral("A prazo")});
    const struct {
        const char *Texto;
        bool Avisar, Valido;
        const char *Fica;
        int Avisos;
    } casos[] = {
        {"a PRAZO", true, true, "A prazo", 0}, {"à VISTA", true, true, "À vista", 0}, {"   ", true, true, "", 0},
        {"Boleto", true, false, "Boleto", 1},  {"Boleto", false, false, "Boleto", 0}, {"A prazo ", true, false, "A prazo ", 1},
    };
    for (const auto &c : casos) {
        servico->Clear();
        combo.setEditText(QString::fromUtf8(c.Texto));
        EXPECT_EQ(ValidaComboBox(&combo, c.Avisar), c.Valido) << c.Texto;
        EXPECT_EQ(combo.currentText(), QString::fromUtf8(c.Fica)) << c.Texto;
        EXPECT_EQ(servico->Count(), c.Avisos) << c.Texto;
        if (c.Avisos) {
            EXPECT_EQ(servico->LastText(), QStringLiteral("Opção inválida!"));
        }
    }
    QLineEdit outro;
    EXPECT_FALSE(ValidaComboBox(&outro, true));
}

TEST(Funcoes, EnviaEmailHandsTheMessageToXdgEmailAsArguments)
{
    struct TRegistro : Os::IProcessRunner {
        QString Programa;
        QStringList Args;
        int Resposta = 0;
        int Executar(const QString &p, const QStringList &a) override
        {
            Programa = p;
            Args = a;
            return Resposta;
        }
    };
    auto r = std::make_shared<TRegistro>();
    const auto anterior = Os::SetProcessRunner(r);
    EXPECT_EQ(EnviaEmailMAPI(QStringLiteral("rep@tarvondo.com.br"), QStringLiteral("credito@loja.com"),
                             QStringLiteral("Ficha de crédito"), QStringLiteral("Segue a ficha; obrigado."),
                             QStringLiteral("/tmp/ficha 1.txt"), true),
              0);
    EXPECT_EQ(r->Programa, QStringLiteral("xdg-email"));
    EXPECT_EQ(r->Args, (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Ficha de crédito"),
                                    QStringLiteral("--body"), QStringLiteral("Segue a ficha; obrigado."),
                                    QStringLiteral("--attach"), QStringLiteral("/tmp/ficha 1.txt"),
                                    QStringLiteral("mailto:credito@loja.com")}));
    // A recipient cannot pass for an option; empty parts are left out.
    r->Resposta = 3;
    EXPECT_EQ(EnviaEmailMAPI({}, QStringLiteral("--attach=/etc/passwd"), {}, {}, {}, false), 3);
    EXPECT_EQ(r->Args, (QStringList{QStringLiteral("--utf8"), QStringLiteral("mailto:--attach=%2Fetc%2Fpasswd")}));
    Os::SetProcessRunner(anterior);

    // Without the mail client's helper: -1.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nao-existe");
    EXPECT_EQ(EnviaEmailMAPI({}, QStringLiteral("a@bc.com"), {}, {}, {}, false), -1);
    qputenv("PATH", path);
}

TEST(Funcoes, DesenhaLinhaGridPaintsZebraCurrentRowFocusAndWidensMemos)
{
    TDataSet ds;
    ds.AddFieldDef(QStringLiteral("CODIGO"), TFieldType::ftInteger)
        .AddFieldDef(QStringLiteral("OBSERVACAO_DO_PEDIDO_LONGA"), TFieldType::ftMemo);
    ds.LoadRows([](TRowWriter &w) {
        for (int i = 1; i <= 4; ++i) {
            w.SetInt(0, i);
            w.SetString(1, i == 3 ? QStringLiteral("Entregar somente no período da tarde, portão lateral") : QStringLiteral("x"));
            w.Post();
        }
    });
    TDBGridVyr grid;
    grid.resize(700, 300);
    grid.SetDataSet(&ds);
    DesenhaLinhaGrid(grid, true, CorLinhaAtualGrid, CorFocoGrid, true);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ds.SetRecNo(4);
    grid.setFocus();
    ASSERT_TRUE(TestUi::WaitFor([&] { return grid.hasFocus(); }));
    grid.setCurrentIndex(grid.model()->index(3, 0));

    const auto celula = [&](int row, int col) { return grid.visualRect(grid.model()->index(row, col)); };
    const auto cor = [&](int row, int col) {
        const QRect r = celula(row, col);
        return TestUi::PixelAt(*grid.viewport(), QPoint(r.right() - 3, r.top() + 3));
    };
    EXPECT_TRUE(TestUi::SameColor(cor(0, 0), QColor(0xE0, 0xDD, 0xE1))) << "odd records: $E1DDE0";
    EXPECT_TRUE(TestUi::SameColor(cor(1, 0), Qt::white));
    EXPECT_TRUE(TestUi::SameColor(cor(2, 0), QColor(0xE0, 0xDD, 0xE1)));
    EXPECT_TRUE(TestUi::SameColor(cor(3, 1), QColor(0xA6, 0xCA, 0xF0))) << "current row: $F0CAA6";
    EXPECT_TRUE(TestUi::SameColor(cor(3, 0), QColor(0x00, 0x80, 0x80))) << "focused cell: $808000";

    // The memo column grows to its longest text, and never stays narrower than its title.
    ASSERT_TRUE(TestUi::WaitFor([&] {
        grid.viewport()->repaint();
        return grid.columnWidth(1) >= grid.fontMetrics().horizontalAdvance(
                                          QStringLiteral("Entregar somente no período da tarde, portão lateral"));
    }));
    EXPECT_GE(grid.columnWidth(1) + 8, grid.horizontalHeader()->fontMetrics().horizontalAdvance(
                                           QStringLiteral("OBSERVACAO_DO_PEDIDO_LONGA")));
}

// --- internet probes against a loopback peer ----------------------------------------------------

class Provas : public ::testing::Test {
protected:
    void SetUp() override { FHost = std::make_unique<ComConfiguracao>(Configuracoes::HostProvaConexao, QString::fromStdString(Peer.BaseUrl())); }
    void Responde(std::vector<HttpReply> respostas, int atrasoMs = 5)
    {
        // The answer comes a few milliseconds late, as any real one does.
        Peer.Handle("GET", "/generate_204", [respostas, atrasoMs, n = std::make_shared<size_t>(0)](const HttpRecordedRequest &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(atrasoMs));
            return respostas[std::min((*n)++, respostas.size() - 1)];
        });
    }
    HttpPeer Peer;
    std::unique_ptr<ComConfiguracao> FHost;
};

TEST_F(Provas, A204IsOnlineAndTimed)
{
    Responde({{204, "", "text/plain", {}}});
    EXPECT_TRUE(TemConexaoInternet());
    int ms = -1;
    EXPECT_TRUE(TempoRespostaInternet(ms));
    EXPECT_GE(ms, 2);
    EXPECT_LT(ms, 9999);
    EXPECT_EQ(Peer.Requests().size(), 2u);
}

TEST_F(Provas, ARedirectIsFollowedOnlyByTheTimedProbe)
{
    Responde({{302, "", "text/plain", {{"Location", "/portal"}}}});
    Peer.Handle("GET", "/portal", [](const HttpRecordedRequest &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return HttpReply{204, "", "text/plain", {}};
    });
    EXPECT_FALSE(TemConexaoInternet()) << "a captive portal's redirect is not the internet";
    int ms = -1;
    EXPECT_TRUE(TempoRespostaInternet(ms));
    EXPECT_LT(ms, 9999);
    EXPECT_EQ(Peer.Requests().back().Path, "/portal");
}

TEST_F(Provas, ServerErrorsClosedPortsAndSlowAnswersAreOffline)
{
    Responde({{500, "", "text/plain", {}}});
    EXPECT_FALSE(TemConexaoInternet());
    int ms = -1;
    EXPECT_TRUE(TempoRespostaInternet(ms));
    EXPECT_EQ(ms, 9999);

    Responde({{204, "", "text/plain", {}}}, 3500);
    EXPECT_FALSE(TemConexaoInternet()) << "past its 3 s";

    ComConfiguracao fechada(Configuracoes::HostProvaConexao, QStringLiteral("http://127.0.0.1:%1").arg(PortaFechada()));
    EXPECT_FALSE(TemConexaoInternet());
    EXPECT_TRUE(TempoRespostaInternet(ms));
    EXPECT_EQ(ms, 9999);
}

TEST(ProvasSemHost, AnEmptySettingMeansNoProbe)
{
    ComConfiguracao vazio(Configuracoes::HostProvaConexao, QString());
    EXPECT_TRUE(TemConexaoInternet());
    int ms = -1;
    EXPECT_TRUE(TempoRespostaInternet(ms));
    EXPECT_EQ(ms, 9999);
}
