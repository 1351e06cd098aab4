// Windows larger than their screen, fitted to it as they are shown: each kind of window the programs
// build (controls placed by position, buttons on a panel, a layout, a main window), on the small
// screens people use at 125 % and 150 %, and the same windows on a screen they fit.
#include "JanelasNaTela.h"
#include "LinhaTest.h"
#include "TelaTeste.h"
#include "TelaVirtual.h"
#include "Ui.AjusteTela.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>

namespace {

// 1000×460 with "Fechar" at its lower right, a panel of buttons across its foot and a label at its
// upper right, all placed by position.
struct TJanelaPosicional {
    QDialog Janela;
    QLabel *Titulo;
    QPushButton *Fechar, *Baixar, *NoPainel;
    QWidget *Painel;
    TJanelaPosicional()
    {
        Janela.resize(1000, 520);
        Titulo = new QLabel(QStringLiteral("Minhas Reservas"), &Janela);
        Titulo->setGeometry(800, 8, 190, 20);
        Baixar = new QPushButton(QStringLiteral("&Baixar"), &Janela);
        Baixar->setGeometry(8, 416, 220, 32);
        Fechar = new QPushButton(QStringLiteral("&Fechar"), &Janela);
        Fechar->setGeometry(876, 416, 116, 32);
        QObject::connect(Fechar, &QPushButton::clicked, &Janela, &QDialog::close);
        Painel = new QWidget(&Janela);
        Painel->setGeometry(0, 456, 1000, 60);
        NoPainel = new QPushButton(QStringLiteral("&Sair"), Painel);
        NoPainel->setGeometry(840, 12, 140, 36);
    }
};

void Mostrar(QWidget &w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
}

bool Cabe(const QWidget &w, QSize construida)
{
    const QRect livre = w.screen()->availableGeometry();
    const QSize fora = construida.grownBy(w.windowHandle()->frameMargins());
    return fora.width() <= livre.width() && fora.height() <= livre.height();
}

}  // namespace

// Run by the test below on a screen of its own.
TEST(AjusteTela, OnTheScreenGiven)
{
    if (!TelaTeste::NaTelaDeTeste()) GTEST_SKIP() << "only on the screens of WindowsFitTheScreensPeopleUse";
    const QRect livre = QGuiApplication::primaryScreen()->availableGeometry();

    TestLinha::Rodar("controls placed by position", [&] {
        TJanelaPosicional j;
        Mostrar(j.Janela);
        const bool cabia = Cabe(j.Janela, QSize(1000, 520));
        EXPECT_TRUE(livre.contains(j.Janela.frameGeometry()));
        for (QPushButton *b : {j.Fechar, j.NoPainel}) {
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
            EXPECT_TRUE(livre.contains(TelaTeste::NaTela(*b))) << b->text().toStdString();
            EXPECT_TRUE(TelaTeste::NaTela(j.Janela).contains(TelaTeste::NaTela(*b))) << b->text().toStdString();
            EXPECT_TRUE(TelaTeste::Desenhado(j.Janela, *b)) << b->text().toStdString();
        }
        EXPECT_FALSE(TelaTeste::NaTela(*j.Fechar).intersects(TelaTeste::NaTela(*j.NoPainel)));
        EXPECT_FALSE(TelaTeste::NaTela(*j.Fechar).intersects(TelaTeste::NaTela(*j.Baixar)));
        if (cabia) {
            EXPECT_EQ(j.Janela.size(), QSize(1000, 520));
            EXPECT_EQ(j.Fechar->geometry(), QRect(876, 416, 116, 32));
            EXPECT_EQ(j.Janela.findChild<QScrollArea *>(), nullptr);
        } else {
            // The rest is a scroll away, at the place and size it was built with.
            auto *area = j.Janela.findChild<QScrollArea *>();
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(j.Titulo->geometry(), QRect(800, 8, 190, 20));
            EXPECT_TRUE(j.Titulo->isVisibleTo(&j.Janela));
            area->ensureWidgetVisible(j.Titulo);
            EXPECT_TRUE(TelaTeste::NaTela(*area->viewport()).contains(TelaTeste::NaTela(*j.Titulo)));
        }
        QTest::mouseClick(j.Fechar, Qt::LeftButton);
        EXPECT_FALSE(j.Janela.isVisible());
    });

    TestLinha::Rodar("a layout that shrinks", [&] {
        QDialog d;
        auto *l = new QVBoxLayout(&d);
        l->addWidget(new QLabel(QStringLiteral("Texto")));
        auto *ok = new QPushButton(QStringLiteral("OK"));
        l->addWidget(ok);
        d.resize(1200, 900);
        Mostrar(d);
        EXPECT_TRUE(livre.contains(d.frameGeometry()));
        EXPECT_EQ(d.findChild<QScrollArea *>(), nullptr);
        EXPECT_TRUE(livre.contains(TelaTeste::NaTela(*ok)));
    });

    TestLinha::Rodar("a layout that cannot shrink that far", [&] {
        QDialog d;
        auto *l = new QVBoxLayout(&d);
        auto *grande = new QLabel(QStringLiteral("Grande"));
        grande->setMinimumSize(1100, 700);
        l->addWidget(grande);
        auto *ok = new QPushButton(QStringLiteral("OK"));
        l->addWidget(ok);
        Mostrar(d);
        const bool cabia = Cabe(d, QSize(1100, 700));
        EXPECT_TRUE(livre.contains(d.frameGeometry()));
        EXPECT_EQ(d.findChild<QScrollArea *>() != nullptr, !cabia);
        EXPECT_GE(grande->width(), 1100);
        EXPECT_GE(grande->height(), 700);
        EXPECT_TRUE(ok->isVisibleTo(&d));
    });

    TestLinha::Rodar("a main window", [&] {
        QMainWindow m;
        auto *central = new QWidget;
        auto *b = new QPushButton(QStringLiteral("Sair"), central);
        b->setGeometry(900, 600, 100, 30);
        central->setMinimumSize(1020, 660);
        m.setCentralWidget(central);
        m.resize(1024, 700);
        Mostrar(m);
        EXPECT_TRUE(livre.contains(m.frameGeometry()));
        EXPECT_EQ(central->size().expandedTo(QSize(1020, 660)), central->size());
    });
}

TEST(AjusteTela, WindowsFitTheScreensPeopleUse)
{
    struct TCaso {
        const char *Tela, *Escala;
    };
    for (const TCaso &c : {TCaso{"1280x1024", "1.25"}, TCaso{"1280x1024", "1.5"}, TCaso{"1920x1080", "1"}})
        TestLinha::Rodar(std::string(c.Tela) + " at " + c.Escala, [&] {
            const auto r = TelaTeste::Rodar(QStringLiteral("AjusteTela.OnTheScreenGiven"), QString::fromLatin1(c.Tela),
                                            QString::fromLatin1(c.Escala));
            EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
        });
}

// A window that fits is left as it is: no call changes it, shown or not.
TEST(AjusteTela, AWindowThatFitsIsLeftAlone)
{
    TJanelaPosicional j;
    j.Janela.resize(600, 400);
    Mostrar(j.Janela);
    EXPECT_FALSE(Ui::AjustarATela(j.Janela));
    EXPECT_EQ(j.Janela.size(), QSize(600, 400));
    EXPECT_EQ(j.Fechar->parentWidget(), &j.Janela);
}

// Run by the test below on a real screen under openbox: windows built for a screen just larger than
// this one, as the programs' windows are for a small screen at a large scale.
TEST(AjusteTela, UnderAWindowManagerGiven)
{
    if (!qEnvironmentVariableIsSet("TV_TESTE_DISPLAY")) GTEST_SKIP() << "only on the screens of WindowsFitUnderAWindowManager";
    const QRect livre = QGuiApplication::primaryScreen()->availableGeometry();

    TestLinha::Rodar("as tall as the screen", [&] {
        // Fits the screen by itself, not with the title bar the window manager adds.
        QDialog d;
        d.resize(std::min(1000, livre.width() - 40), livre.height() - 4);
        auto *baixar = new QPushButton(QStringLiteral("&Baixar"), &d);
        baixar->setGeometry(8, d.height() - 44, 220, 32);
        auto *fechar = new QPushButton(QStringLiteral("&Fechar"), &d);
        fechar->setGeometry(d.width() - 124, d.height() - 44, 116, 32);
        TelaTeste::Conferir(d, QStringLiteral("alta"));
    });

    TestLinha::Rodar("a row of buttons narrowed by the scroll bar", [&] {
        // Wide enough that no scroll bar fits beside it, too tall: the vertical scroll bar narrows
        // what shows, and "Gravar" at the right edge must not come over "Limpar".
        QDialog d;
        d.resize(livre.width() - 2, livre.height() + 300);
        auto *rotulo = new QLabel(QStringLiteral("Ficha"), &d);
        rotulo->setGeometry(8, 8, 200, 20);
        auto *limpar = new QPushButton(QStringLiteral("Limpar"), &d);
        limpar->setGeometry(d.width() - 204, d.height() - 40, 100, 32);
        auto *gravar = new QPushButton(QStringLiteral("Gravar"), &d);
        gravar->setGeometry(d.width() - 100, d.height() - 40, 100, 32);
        auto *sair = new QPushButton(QStringLiteral("Sair"), &d);
        sair->setGeometry(8, d.height() - 40, 100, 32);
        TelaTeste::Conferir(d, QStringLiteral("linha"));
        EXPECT_LT(TelaTeste::NaTela(*limpar).right(), TelaTeste::NaTela(*gravar).left()) << "the row keeps its order";
    });

    TestLinha::Rodar("a column of buttons at the right edge", [&] {
        // Fields across the window and, on a panel at its right, the column "Gravar" ... "Listagem",
        // wider than the screen: the column must not come over the fields, nor the "..." of a field
        // over another field.
        QDialog d;
        d.resize(livre.width() + 200, std::min(594, livre.height() - 80));
        std::vector<QLineEdit *> campos;
        for (int i = 0; i < 3; ++i) {
            campos.push_back(new QLineEdit(&d));
            campos.back()->setGeometry(8 + i * (d.width() - 160) / 3, 24, (d.width() - 160) / 3 - 34, 21);
        }
        auto *procurar = new QPushButton(QStringLiteral("..."), &d);
        procurar->setGeometry(campos.back()->geometry().right() + 2, 24, 23, 21);
        auto *data = new QLineEdit(&d);
        data->setGeometry(d.width() - 360, 70, 90, 21);
        campos.push_back(data);
        auto *painel = new QWidget(&d);
        painel->setGeometry(d.width() - 120, 0, 120, d.height());
        std::vector<QPushButton *> coluna;
        for (const char *texto : {"&Gravar", "&Cancelar", "&Excluir", "&Localizar", "Lis&tagem"}) {
            coluna.push_back(new QPushButton(QString::fromUtf8(texto), painel));
            coluna.back()->setGeometry(8, 8 + 40 * int(coluna.size() - 1), 104, 33);
        }
        TelaTeste::Conferir(d, QStringLiteral("coluna"));
        // What shows of each: cut by what holds it.
        const auto visivel = [](const QWidget &w) {
            QRect r = TelaTeste::NaTela(w);
            for (const QWidget *p = w.parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) r &= TelaTeste::NaTela(*p);
            return r;
        };
        coluna.push_back(procurar);
        for (QPushButton *b : coluna)
            for (QLineEdit *c : campos)
                EXPECT_FALSE(visivel(*b).intersects(visivel(*c)))
                    << b->text().toStdString() << " covers the field at " << c->geometry().x() << "," << c->geometry().y();
        for (size_t i = 0; i + 1 < coluna.size(); ++i)
            EXPECT_TRUE(livre.contains(visivel(*coluna[i]))) << coluna[i]->text().toStdString() << " is on the screen";
    });

    TestLinha::Rodar("a row at the right edge with a button just inside", [&] {
        // "Limpar" beyond the edge, "Gravar" just inside it: the band that takes "Limpar" narrows
        // what shows, and "Gravar" must go with it.
        QDialog d;
        d.resize(livre.width() + 100, std::min(500, livre.height() - 80));
        for (int i = 0; i < 3; ++i) (new QLineEdit(&d))->setGeometry(8 + i * 110, 24, 100, 24);
        auto *painel = new QWidget(&d);
        painel->setGeometry(d.width() - 300, 0, 300, 60);
        auto *gravar = new QPushButton(QStringLiteral("&Gravar"), painel);
        gravar->setGeometry(20, 12, 130, 36);
        auto *limpar = new QPushButton(QStringLiteral("&Limpar"), painel);
        limpar->setGeometry(160, 12, 130, 36);
        TelaTeste::Conferir(d, QStringLiteral("linha-direita"));
        EXPECT_TRUE(TelaTeste::Inteiro(*gravar));
        EXPECT_TRUE(TelaTeste::Inteiro(*limpar));
        EXPECT_LT(TelaTeste::NaTela(*gravar).right(), TelaTeste::NaTela(*limpar).left()) << "the row keeps its order";
    });

    TestLinha::Rodar("a foot of buttons on a panel that hides, a field beside them", [&] {
        // The panel of "Gravar" and "Limpar" hides and shows as the program wants, wherever the fit
        // put its buttons; the field beside them scrolls into sight.
        QDialog d;
        d.resize(std::min(900, livre.width() - 40), livre.height() + 200);
        (new QLabel(QStringLiteral("Ficha"), &d))->setGeometry(8, 8, 200, 20);
        auto *tipo = new QComboBox(&d);
        tipo->addItems({QStringLiteral("Pedido"), QStringLiteral("Orçamento")});
        tipo->setGeometry(8, d.height() - 44, 200, 26);
        auto *painel = new QWidget(&d);
        painel->setGeometry(d.width() - 300, d.height() - 60, 300, 60);
        auto *gravar = new QPushButton(QStringLiteral("&Gravar"), painel);
        gravar->setGeometry(20, 12, 130, 36);
        auto *limpar = new QPushButton(QStringLiteral("&Limpar"), painel);
        limpar->setGeometry(160, 12, 130, 36);
        TelaTeste::Conferir(d, QStringLiteral("rodape"));
        EXPECT_TRUE(TelaTeste::Inteiro(*gravar));
        EXPECT_TRUE(TelaTeste::Inteiro(*limpar));
        painel->hide();
        EXPECT_FALSE(gravar->isVisible());
        EXPECT_FALSE(limpar->isVisible());
        painel->show();
        EXPECT_TRUE(gravar->isVisible());
        EXPECT_TRUE(limpar->isVisible());
        // Hidden by the program itself, it stays so as its panel comes and goes.
        gravar->hide();
        painel->hide();
        painel->show();
        EXPECT_FALSE(gravar->isVisible());
        EXPECT_TRUE(limpar->isVisible());
    });

    TestLinha::Rodar("fields with a button of their own, low in a tall window", [&] {
        // The eye beside each password stays beside it, whatever the fit does with the button at
        // the foot.
        QDialog d;
        d.resize(std::min(520, livre.width() - 40), livre.height() + 150);
        for (int i = 0; i < 3; ++i) {
            auto *campo = new QLineEdit(&d);
            campo->setObjectName(QStringLiteral("senha%1").arg(i));
            campo->setGeometry(48, d.height() - 330 + 70 * i, 380, 28);
            (new QPushButton(QStringLiteral("o"), &d))->setGeometry(432, d.height() - 330 + 70 * i, 28, 28);
        }
        (new QPushButton(QStringLiteral("Alterar senha"), &d))->setGeometry(48, d.height() - 70, 410, 44);
        TelaTeste::Conferir(d, QStringLiteral("olhos"));
    });

    // As the mail reader: a header of fixed height with disabled fields and their captions placed by
    // position across it, a body that stretches, and a footer of fixed height with a greeting at its
    // left and buttons placed by position across its right half. By itself, and as the mail
    // program's main window holds it: with a minimum size set for a screen larger than this one,
    // which its layout does not need.
    struct TLeitor {
        const char *Linha, *Nome;
        bool Minimo;
    };
    for (const TLeitor c : {TLeitor{"a laid out window with buttons placed on its footer", "leitor", false},
                            TLeitor{"the same with a minimum size larger than the screen", "leitor-minimo", true}})
        TestLinha::Rodar(c.Linha, [&] {
            QDialog d;
            auto *l = new QVBoxLayout(&d);
            l->setContentsMargins(0, 0, 0, 0);
            auto *cabecalho = new QWidget;
            cabecalho->setFixedHeight(41);
            QFont pequena = cabecalho->font();
            pequena.setPointSize(8);
            cabecalho->setFont(pequena);
            l->addWidget(cabecalho);
            struct TCampo {
                const char *Rotulo, *Texto;
                int Antes, Esquerda, Largura;
            };
            for (const TCampo c : {TCampo{"Enviado por:", "ANA", 8, 80, 180}, TCampo{"Data", "18/12/2026", 296, 330, 90},
                                   TCampo{"Hora", "09:30:00", 440, 470, 70}, TCampo{"Prioridade", "URGENTE", 560, 620, 100}}) {
                auto *rotulo = new QLabel(QString::fromUtf8(c.Rotulo), cabecalho);
                rotulo->adjustSize();
                rotulo->move(c.Antes, 12);
                auto *campo = new QLineEdit(QString::fromUtf8(c.Texto), cabecalho);
                campo->setObjectName(QString::fromUtf8(c.Rotulo));
                campo->setGeometry(c.Esquerda, 9, c.Largura, 21);
                campo->setEnabled(false);
            }
            l->addWidget(new QLabel(QStringLiteral("Corpo")), 1);
            auto *rodape = new QWidget;
            rodape->setFixedHeight(45);
            l->addWidget(rodape);
            auto *saudacao = new QLabel(QStringLiteral("ANA,  Bem-vindo ao ERP "), rodape);
            QFont negrito = saudacao->font();
            negrito.setPointSize(10);
            negrito.setBold(true);
            saudacao->setFont(negrito);
            saudacao->adjustSize();
            saudacao->move(10, 15);
            int x = 495;
            std::vector<QPushButton *> botoes;
            for (const char *texto : {"Estou &ciente", "&Depois", "&Responder", "&Encaminhar"}) {
                botoes.push_back(new QPushButton(QString::fromUtf8(texto), rodape));
                botoes.back()->setGeometry(x, 8, 120, 30);
                x += 125;
            }
            if (c.Minimo) {
                d.setMinimumSize(std::max(1008, livre.width() + 100), std::max(561, livre.height() + 60));
                d.resize(d.minimumSize());
            } else {
                d.resize(1005, std::min(571, livre.height() - 80));
            }
            TelaTeste::Conferir(d, QString::fromLatin1(c.Nome));
            for (QPushButton *b : botoes) EXPECT_TRUE(TelaTeste::Inteiro(*b)) << b->text().toStdString();
        });

    TestLinha::Rodar("a button at the foot the program shows after the fit", [&] {
        // As the order item's "Reservas", shown to a salesman once the window is up.
        QDialog d;
        d.resize(std::min(640, livre.width() - 40), livre.height() + 100);
        (new QLineEdit(&d))->setGeometry(8, 24, 120, 24);
        auto *reservas = new QPushButton(QStringLiteral("Reservas"), &d);
        reservas->setGeometry(8, d.height() - 40, 110, 32);
        reservas->hide();
        auto *confirmar = new QPushButton(QStringLiteral("&Confirmar"), &d);
        confirmar->setGeometry(d.width() - 250, d.height() - 40, 116, 32);
        auto *cancelar = new QPushButton(QStringLiteral("Canc&elar"), &d);
        cancelar->setGeometry(d.width() - 124, d.height() - 40, 116, 32);
        Mostrar(d);
        EXPECT_FALSE(reservas->isVisible()) << "the fit shows no button the program hid";
        reservas->show();
        TelaTeste::Conferir(d, QStringLiteral("reservas"));
        for (QPushButton *b : {reservas, confirmar, cancelar}) EXPECT_TRUE(TelaTeste::Inteiro(*b)) << b->text().toStdString();
    });

    TestLinha::Rodar("buttons that follow a field's own along its row on a laid out panel", [&] {
        // As the customers' page: the search, "Ficha Cadastral" right beside it and "Ficha
        // Financeira" after that, on a panel narrower than the row.
        QDialog d;
        auto *l = new QVBoxLayout(&d);
        auto *painel = new QWidget;
        l->addWidget(painel, 1);
        const int largura = livre.width() + 60;
        (new QLineEdit(painel))->setGeometry(8, 36, largura - 276, 24);
        auto *cadastral = new QPushButton(QStringLiteral("&Ficha Cadastral"), painel);
        cadastral->setGeometry(largura - 256, 36, 120, 25);
        auto *financeira = new QPushButton(QStringLiteral("Ficha Fi&nanceira"), painel);
        financeira->setGeometry(largura - 128, 36, 120, 25);
        d.resize(largura, 300);
        TelaTeste::Conferir(d, QStringLiteral("ficha"));
    });

    TestLinha::Rodar("a maximised main window with a page taller than the screen shown later", [&] {
        // As the sales program's pages: the window fits as it is shown; a page builds its list the
        // first time it is picked (as the suppliers' page reads its logos then), and needs more than
        // the screen from then on. The window stays maximised, the header and the footer in sight.
        QMainWindow m;
        auto *central = new QWidget;
        auto *l = new QVBoxLayout(central);
        l->addWidget(new QLabel(QStringLiteral("Cabeçalho")));
        auto *paginas = new QTabWidget;
        paginas->addTab(new QLabel(QStringLiteral("Produtos")), QStringLiteral("Produtos"));
        auto *pedidos = new QWidget;
        auto *lp = new QVBoxLayout(pedidos);
        paginas->addTab(pedidos, QStringLiteral("Pedidos"));
        QObject::connect(paginas, &QTabWidget::currentChanged, pedidos, [&](int i) {
            if (paginas->widget(i) != pedidos || !lp->isEmpty()) return;
            auto *lista = new QLabel(QStringLiteral("Pedidos"));
            lista->setMinimumHeight(livre.height() + 100);
            lp->addWidget(lista);
        });
        l->addWidget(paginas, 1);
        auto *site = new QPushButton(QStringLiteral("Site"));
        l->addWidget(site);
        m.setCentralWidget(central);
        m.showMaximized();
        TelaTeste::Conferir(m, QStringLiteral("paginas"));
        EXPECT_EQ(m.findChild<QScrollArea *>(), nullptr) << "the window was fitted before its page grew";
        paginas->setCurrentIndex(1);
        // Looked at as the user sees it once it has settled: the page's layout through to the
        // window, and the window manager through with what the window asked then and after.
        for (int i = 0; i < 10; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(TelaTeste::GerenciadorEmDia()) << "openbox did not frame a window shown after it";
        EXPECT_TRUE(QTest::qWaitFor([&] { return m.isMaximized(); }, 10000)) << "no longer maximised";
        ASSERT_TRUE(TelaTeste::GerenciadorEmDia()) << "openbox did not frame a window shown after it";
        TelaTeste::Conferir(m, QStringLiteral("paginas-1"));
        EXPECT_TRUE(TelaTeste::Inteiro(*site));
    });

    TestLinha::Rodar("a maximised main window whose layout needs more than the screen", [&] {
        QMainWindow m;
        auto *central = new QWidget;
        auto *l = new QVBoxLayout(central);
        auto *corpo = new QLabel(QStringLiteral("Corpo"));
        corpo->setMinimumSize(600, 700);
        l->addWidget(corpo, 1);
        auto *rodape = new QHBoxLayout;
        rodape->addStretch();
        auto *atualizar = new QPushButton(QStringLiteral("Atualizar agora"));
        rodape->addWidget(atualizar);
        l->addLayout(rodape);
        m.setCentralWidget(central);
        m.resize(1024, 700);
        m.showMaximized();
        TelaTeste::Conferir(m, QStringLiteral("principal"));
        // The footer stays in sight; what stretches above it scrolls.
        EXPECT_TRUE(livre.contains(TelaTeste::NaTela(*atualizar)));
        EXPECT_TRUE(TelaTeste::NaTela(*m.centralWidget()).contains(TelaTeste::NaTela(*atualizar)));
    });
}

TEST(AjusteTela, WindowsFitUnderAWindowManager)
{
    TelaTeste::NasTelasComGerenciador(QStringLiteral("AjusteTela.UnderAWindowManagerGiven"));
    // A frame larger than the style's guess of one (a theme of thick borders and a tall title): the
    // windows fitted to the guess are fitted again once the window manager framed them.
    TestLinha::Rodar("1366x768 with a frame larger than guessed", [] {
        TestUi::TTelaVirtual tela(QStringLiteral("1366x768"), true, true);
        ASSERT_TRUE(tela.Valida()) << "no X display with openbox on it";
        const auto r = TelaTeste::Rodar(QStringLiteral("AjusteTela.UnderAWindowManagerGiven"), tela.Display(), QStringLiteral("1.25"));
        EXPECT_TRUE(r.Passou) << r.Saida.toStdString();
    });
}
