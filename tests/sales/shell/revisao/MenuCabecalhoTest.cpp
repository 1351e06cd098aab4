// The main window's header and footer as first seen, on the smallest screen the program meets and a
// common laptop one.
#include "../menu/MenuFixture.h"
#include "Dicas.h"
#include "UiGrab.h"
#include "LinhaTest.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QToolButton>
#include <QUrl>

TEST_F(MenuTest, HeaderTextsUseTheRoomUpToTheEdgeAndStayWholeInTheirHint)
{
    const QString email = QStringLiteral("maria.aparecida.santos@autopecasexemplo.com.br");
    const QString empresa = QStringLiteral("AUTO PECAS E DISTRIBUIDORA DE COMPONENTES AUTOMOTIVOS LTDA");
    FUsuario = BackendPeer::Vendedor(S(email));
    FUsuario.Identificacao["razaoSocial"] = S(empresa);
    TF_MENU &m = Iniciado();
    QWidget *cabecalho = m.vUser->parentWidget();
    for (int largura : {1024, 1366}) TestLinha::Rodar(largura, [&] {
        m.resize(largura, 740);
        QApplication::processEvents();
        ASSERT_EQ(cabecalho->width(), largura);
        for (QLabel *l : {m.vUser, m.vNome, cabecalho->findChild<QLabel *>(QStringLiteral("vNomeEmpresa"))}) {
            SCOPED_TRACE(l->objectName().toStdString());
            EXPECT_EQ(l->geometry().right(), largura - 9) << "up to the header's edge";
            EXPECT_EQ(l->toolTip(), l->text());
        }
    });
    // A common address fits whole on a 1366 pixels wide screen.
    EXPECT_GE(m.vUser->width(), m.vUser->fontMetrics().horizontalAdvance(email));
    EXPECT_EQ(m.vNomeEmpresa(), empresa);
}

// The user's name and company come from the backend's identification: a rest of the pointer on them
// shows them as written, and a picture named in them is not read from the disk.
TEST_F(MenuTest, HeaderHintsShowTheBackendsTextsAsWrittenAndReadNoFile)
{
    const QString figura = TempFile(QStringLiteral("figura.png"));
    QImage imagem(40, 40, QImage::Format_RGB32);
    imagem.fill(Qt::magenta);
    ASSERT_TRUE(imagem.save(figura));
    const QString nome = QStringLiteral("Ana <img src=\"%1\">").arg(figura);
    const QString empresa = QStringLiteral("<img src=\"%1\"> Auto Peças Ltda").arg(QUrl::fromLocalFile(figura).toString());
    FUsuario.Identificacao["nome"] = S(nome);
    FUsuario.Identificacao["razaoSocial"] = S(empresa);
    TF_MENU &m = Iniciado();
    QLabel *rotuloEmpresa = m.vUser->parentWidget()->findChild<QLabel *>(QStringLiteral("vNomeEmpresa"));
    for (const auto &[rotulo, texto] : {std::pair{m.vNome, nome}, std::pair{rotuloEmpresa, empresa}}) {
        SCOPED_TRACE(rotulo->objectName().toStdString());
        EXPECT_EQ(rotulo->text(), texto);
        TestUi::TArquivoVigiado vigia(figura);
        ASSERT_TRUE(vigia.Valido());
        QLabel *dica = TestUi::MostrarDica(*rotulo);
        ASSERT_TRUE(dica);
        EXPECT_FALSE(vigia.Aberto()) << "the hint read the picture's file";
        EXPECT_EQ(TestUi::TextoLido(*dica).toStdString(), texto.toStdString());
        TestUi::EsconderDica();
    }
}

namespace {
// The first and last columns of `area` in the grab where something stands against the background;
// {-1, -1} when nothing is drawn there.
std::pair<int, int> Tinta(const QImage &aImagem, const QRect &aArea, const QColor &aFundo)
{
    int primeira = -1, ultima = -1;
    for (int x = aArea.left(); x <= aArea.right(); ++x)
        for (int y = aArea.top(); y <= aArea.bottom(); ++y)
            if (TestUi::Contraste(aFundo, aImagem.pixelColor(x, y)) >= 1.5) {
                if (primeira < 0) primeira = x;
                ultima = x;
                break;
            }
    return {primeira, ultima};
}
}  // namespace

// The company line for every kind of user (a customer's header has one entry fewer): the caption
// "Empresa:" where the user's texts start, the company's name after it, each whole and the two apart,
// from a grab of the header.
TEST_F(MenuTest, TheCompanyCaptionAndNameStandApartForEveryKindOfUser)
{
    const QString empresa = QStringLiteral("J. D'ÁVILA REPRESENTAÇÕES LTDA");
    for (const char *tipo : {"vendedor", "cliente"}) {
        SCOPED_TRACE(tipo);
        FMenu.reset();
        Exec({QStringLiteral("DELETE FROM USUARIO")});
        FUsuario = BackendPeer::Vendedor();
        FUsuario.Identificacao["razaoSocial"] = S(empresa);
        if (std::string(tipo) == "cliente") FUsuario.Identificacao["tipoUsuario"] = "cliente";
        TF_MENU &m = Iniciado();
        QWidget *cabecalho = m.vUser->parentWidget();
        auto *legenda = cabecalho->findChild<QLabel *>(QStringLiteral("LabelEmpresa"));
        auto *nome = cabecalho->findChild<QLabel *>(QStringLiteral("vNomeEmpresa"));
        ASSERT_TRUE(legenda && nome);
        for (int largura : {1024, 1366}) {
            SCOPED_TRACE(largura);
            m.resize(largura, 740);
            QApplication::processEvents();
            EXPECT_EQ(legenda->text(), QStringLiteral("Empresa:"));
            EXPECT_EQ(nome->text(), empresa);
            // Their places: the caption under the user's other texts, the name after it on the same line.
            EXPECT_EQ(legenda->x(), m.vUser->x());
            EXPECT_EQ(legenda->y(), nome->y());
            EXPECT_LE(legenda->fontMetrics().horizontalAdvance(legenda->text()), legenda->contentsRect().width());
            EXPECT_LT(legenda->geometry().right(), nome->x());
            EXPECT_EQ(nome->geometry().right(), largura - 9);
            if (largura == 1366) {
                EXPECT_LE(nome->fontMetrics().horizontalAdvance(empresa), nome->contentsRect().width());
            }
            // What is drawn: the caption's letters end before the name's begin, with room between.
            const QImage imagem = cabecalho->grab().toImage();
            const QColor fundo = imagem.pixelColor(cabecalho->width() - 2, 2);
            const auto [inicioLegenda, fimLegenda] = Tinta(imagem, legenda->geometry(), fundo);
            const auto [inicioNome, fimNome] = Tinta(imagem, nome->geometry(), fundo);
            ASSERT_GE(inicioLegenda, 0);
            ASSERT_GE(inicioNome, 0);
            EXPECT_GE(inicioNome - fimLegenda, 4) << "the caption runs into the name";
            EXPECT_LE(fimLegenda, legenda->geometry().right());
            EXPECT_LT(fimNome, largura - 8);
        }
    }
}

namespace {
// The header's picture buttons, left to right, and the footer's download button.
std::vector<QToolButton *> Figuras(TF_MENU &m)
{
    std::vector<QToolButton *> r;
    for (QToolButton *b : m.vUser->parentWidget()->findChildren<QToolButton *>())
        if (b->objectName().startsWith(QLatin1String("Imagem"))) r.push_back(b);
    r.push_back(m.ImagemAtualizar);
    return r;
}
}  // namespace

// Each entry wears a picture of the program's icon theme, drawn, its hint telling what it does.
TEST_F(MenuTest, HeaderEntriesAndTheDownloadButtonWearTheirPictures)
{
    TF_MENU &m = Iniciado();
    const std::vector<QToolButton *> figuras = Figuras(m);
    ASSERT_EQ(figuras.size(), 12u);
    for (QToolButton *b : figuras) TestLinha::Rodar(b->objectName().toStdString(), [&] {
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_GE(TestUi::TintaDaFigura(*b), b->iconSize().width() * b->iconSize().height() / 32);
        EXPECT_GE(b->width(), b->sizeHint().width());
        EXPECT_GE(b->height(), b->sizeHint().height());
    });
}

// A theme that lacks the pictures leaves no empty box: each entry shows its hint, whole.
TEST_F(MenuTest, WithoutTheirPicturesTheEntriesShowTheirHints)
{
    const QString tema = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("tema-que-nao-existe"));
    UsuarioComTermosAceitos();
    TF_MENU &m = Criar();
    QIcon::setThemeName(tema);
    m.show();
    QApplication::processEvents();
    for (QToolButton *b : Figuras(m)) TestLinha::Rodar(b->objectName().toStdString(), [&] {
        EXPECT_TRUE(b->icon().isNull());
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextOnly);
        EXPECT_EQ(QString(b->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')), b->toolTip());
        const QSize texto = b->fontMetrics().size(0, b->text());
        EXPECT_LE(texto.width(), b->width());
        EXPECT_LE(texto.height(), b->height());
        EXPECT_GT(TestUi::TintaDaFigura(*b), 0);
    });
}

TEST_F(MenuTest, WithANewVersionOfferedTheWindowStillFitsA1024PixelsScreen)
{
    FNovaVersao = true;
    TF_MENU &m = Iniciado();
    ASSERT_TRUE(TestUi::WaitFor([&] { return m.painelNovaVersao->isVisible(); }));
    m.resize(1024, 740);
    QApplication::processEvents();
    EXPECT_EQ(m.width(), 1024);
    // Every control of the footer but the date shows whole; the date keeps its whole text in its hint.
    QWidget *rodape = m.labelDataUltimaAtualizacao->parentWidget();
    for (QWidget *w : rodape->findChildren<QWidget *>()) {
        if (!w->isVisible() || w == m.labelDataUltimaAtualizacao || w == m.painelNovaVersao) continue;
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_LE(w->mapTo(&m, QPoint(w->width(), 0)).x(), 1024);
    }
    EXPECT_EQ(m.labelDataUltimaAtualizacao->toolTip(), m.labelDataUltimaAtualizacao->text());
    EXPECT_EQ(m.labelDataUltimaAtualizacao->text(), QStringLiteral("Última atualização de dados em: Nenhuma atualização"));
}

namespace {
// The first and last columns that the text takes drawn whole, alone, in the label's font and colour.
std::pair<int, int> TintaDoTextoInteiro(const QLabel &aRotulo, const QColor &aFundo)
{
    QImage imagem(aRotulo.fontMetrics().horizontalAdvance(aRotulo.text()) + 40, aRotulo.height(), QImage::Format_RGB32);
    imagem.fill(aFundo);
    QPainter p(&imagem);
    p.setFont(aRotulo.font());
    p.setPen(aRotulo.palette().color(QPalette::WindowText));
    p.drawText(QRect(20, 0, imagem.width() - 40, imagem.height()), static_cast<int>(aRotulo.alignment()), aRotulo.text());
    p.end();
    return Tinta(imagem, imagem.rect(), aFundo);
}
}  // namespace

// A company name of a common length ("J. D'Ávila Representações Comerciais Ltda") read
// "J. D'Ávila Representações Comerci…" on a 1024 pixels wide screen. Every text of the header shows
// whole there, for every kind of user: as wide on the screen as the text drawn alone, inside the
// header, and apart from the pictures and from each other. So too once the window has gone there from
// 1280 pixels where it was started: the header is laid out again at each resize (it kept the layout
// of 1280 pixels, its texts cut, until the next start).
TEST_F(MenuTest, EveryHeaderTextIsWholeOnA1024PixelsWideScreen)
{
    const QString email = QStringLiteral("maria.aparecida.santos@jdavilarepresentacoes.com.br");
    const QString nome = QStringLiteral("Maria Aparecida dos Santos Oliveira");
    const QString empresa = QStringLiteral("J. D'Ávila Representações Comerciais Ltda");
    struct TPartida {
        const char *Nome;
        QSize Tamanho;  // none: as the window comes
        std::vector<int> Larguras;
    };
    const TPartida partidas[] = {
        {"", QSize(), {1024, 1280, 1024}},
        {"started at 1280, ", QSize(1280, 740), {1280, 1024}},
    };
    for (const TPartida &partida : partidas) {
        for (const char *tipo : {"vendedor", "cliente"}) {
            FMenu.reset();
            Exec({QStringLiteral("DELETE FROM USUARIO")});
            FUsuario = BackendPeer::Vendedor(S(email));
            FUsuario.Identificacao["nome"] = S(nome);
            FUsuario.Identificacao["razaoSocial"] = S(empresa);
            if (std::string(tipo) == "cliente") FUsuario.Identificacao["tipoUsuario"] = "cliente";
            TF_MENU &m = Iniciado(Dependencias(), partida.Tamanho);
            QWidget *cabecalho = m.vUser->parentWidget();
            for (int largura : partida.Larguras) TestLinha::Rodar(partida.Nome + std::string(tipo) + " " + std::to_string(largura), [&] {
                m.resize(largura, 740);
                QApplication::processEvents();
                ASSERT_EQ(cabecalho->width(), largura);
                std::vector<QLabel *> textos;
                for (QLabel *l : cabecalho->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                    if (l->isVisible() && !l->text().isEmpty()) textos.push_back(l);
                ASSERT_EQ(textos.size(), 4u);
                std::vector<QWidget *> outros;
                for (QWidget *w : cabecalho->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                    if (w->isVisible()) outros.push_back(w);
                const QImage imagem = cabecalho->grab().toImage();
                const QColor fundo = imagem.pixelColor(cabecalho->width() - 2, 2);
                for (QLabel *l : textos) {
                    SCOPED_TRACE(l->objectName().toStdString() + ": " + l->text().toStdString());
                    EXPECT_TRUE(cabecalho->rect().contains(l->geometry())) << "outside the header";
                    // What is drawn: as wide as the whole text, inside the label.
                    const auto [inicio, fim] = Tinta(imagem, l->geometry(), fundo);
                    const auto [inicioInteiro, fimInteiro] = TintaDoTextoInteiro(*l, fundo);
                    ASSERT_GE(inicio, 0) << "nothing drawn";
                    EXPECT_NEAR(fim - inicio, fimInteiro - inicioInteiro, 1) << "not the whole text";
                    EXPECT_LT(fim, l->geometry().right());
                    // Apart from every other thing in the header: the pictures, their shapes, the other texts.
                    for (QWidget *w : outros) {
                        if (w == l) continue;
                        EXPECT_FALSE(w->geometry().intersects(l->geometry())) << "over " << w->objectName().toStdString();
                    }
                }
            });
            EXPECT_EQ(m.vNomeEmpresa(), empresa);
        }
    }
}
