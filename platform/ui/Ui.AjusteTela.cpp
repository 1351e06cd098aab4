#include "Ui.AjusteTela.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <set>
#include <vector>

namespace Ui {
namespace {

constexpr const char *Ajustada = "tvAjustadaATela";
constexpr const char *MolduraPendente = "tvMolduraPendente";
constexpr const char *TelaAcompanhada = "tvTelaAcompanhada";

// The frame the window manager put around the last window it framed: the next window gets the same.
QMargins &MolduraConhecida()
{
    static QMargins m;
    return m;
}

// The frame the window will have. Until the window manager framed it, that of the windows framed
// before, or the style's guess of a title bar and its borders; platforms with no window manager
// (offscreen) draw none, nor does any around a window without a frame.
QMargins Moldura(const QWidget &janela, bool *conhecida = nullptr)
{
    if (conhecida) *conhecida = true;
    if (QWindow *w = janela.windowHandle(); w && !w->frameMargins().isNull()) return MolduraConhecida() = w->frameMargins();
    const QString plataforma = QGuiApplication::platformName();
    if (plataforma == QLatin1String("offscreen") || plataforma == QLatin1String("minimal") ||
        janela.windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (conhecida) *conhecida = false;
    if (!MolduraConhecida().isNull()) return MolduraConhecida();
    QStyleOptionTitleBar titulo;
    titulo.initFrom(&janela);
    titulo.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    const int altura = janela.style()->pixelMetric(QStyle::PM_TitleBarHeight, &titulo, &janela);
    const int borda = std::max(janela.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &janela), 1);
    return QMargins(borda, altura + borda, borda, borda);
}

// The window, placed for its former size, may start off the screen: moved into the free area with
// its frame.
void Encaixar(QWidget &janela, const QRect &livre, const QMargins &moldura)
{
    const QSize fora = janela.size().grownBy(moldura);
    const QPoint antes = janela.geometry().topLeft() - QPoint(moldura.left(), moldura.top());
    QPoint canto = antes;
    canto.setX(std::max(livre.left(), std::min(canto.x(), livre.right() + 1 - fora.width())));
    canto.setY(std::max(livre.top(), std::min(canto.y(), livre.bottom() + 1 - fora.height())));
    if (canto != antes) janela.move(canto);
}

void Reajustar(QWidget &janela);

// Fitted before the window manager framed it, the window is fitted again once its frame is known:
// the first event that comes after the framing (its move, its size, its painting).
class TMolduraPendente : public QObject {
public:
    explicit TMolduraPendente(QWidget &janela) : QObject(&janela), FJanela(janela)
    {
        janela.setProperty(MolduraPendente, true);
        janela.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        QWindow *w = FJanela.windowHandle();
        if (!w || w->frameMargins().isNull()) return false;
        FJanela.removeEventFilter(this);
        FJanela.setProperty(MolduraPendente, false);
        // Not from inside its painting or its resizing.
        QMetaObject::invokeMethod(
            &FJanela, [j = QPointer<QWidget>(&FJanela)] { if (j) Reajustar(*j); }, Qt::QueuedConnection);
        deleteLater();
        return false;
    }

private:
    QWidget &FJanela;
};

// Where the push buttons placed by position go as the visible part of the fitted window shrinks
// below the size it was built for, each as its top left corner in the content. Those beyond the right
// or the bottom edge of that part keep their distance to it, as the buttons of a window anchored
// there do. A button they would come near, in their row or their column, goes with them at the
// spacing it had (up to a plain gap between buttons), in the order they had, so none covers another;
// a row or column longer than the visible part starts at its edge and runs past the other.
constexpr int Espacamento = 24;

std::vector<QPoint> Posicoes(const std::vector<QRect> &r, QSize original, QSize vista)
{
    const int dx = std::max(0, original.width() - vista.width()), dy = std::max(0, original.height() - vista.height());
    const size_t n = r.size();
    std::vector<int> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = r[i].left() - (r[i].right() >= vista.width() && r[i].center().x() > original.width() / 2 ? dx : 0);
        y[i] = r[i].top() - (r[i].bottom() >= vista.height() && r[i].center().y() > original.height() / 2 ? dy : 0);
    }
    // One axis: `antes(k, j)` tells k stood before j on it, `juntos(k, j)` that they share a line
    // across it; `ini`/`fim` the edges of a rectangle on it.
    const auto eixo = [n](std::vector<int> &p, const std::vector<QRect> &r, auto antes, auto juntos, auto ini, auto fim,
                          auto tam) {
        std::vector<size_t> ordem(n);
        for (size_t i = 0; i < n; ++i) ordem[i] = i;
        std::sort(ordem.begin(), ordem.end(), [&](size_t a, size_t b) { return antes(b, a); });  // last first
        const auto vao = [&](size_t k, size_t j) { return std::min(ini(r[j]) - fim(r[k]), Espacamento); };
        for (size_t k : ordem)
            for (size_t j = 0; j < n; ++j)
                if (antes(k, j) && juntos(k, j)) p[k] = std::min(p[k], p[j] - vao(k, j) - tam(r[k]));
        std::reverse(ordem.begin(), ordem.end());
        for (size_t k : ordem) {
            p[k] = std::max(p[k], std::min(0, ini(r[k])));
            for (size_t j = 0; j < n; ++j)
                if (antes(j, k) && juntos(j, k)) p[k] = std::max(p[k], p[j] + tam(r[j]) + vao(j, k));
        }
    };
    const auto sobrepoe = [](int a0, int a1, int b0, int b1) { return a0 < b1 && b0 < a1; };
    eixo(
        x, r, [&](size_t k, size_t j) { return r[k].center().x() < r[j].center().x(); },
        [&](size_t k, size_t j) { return sobrepoe(r[k].top(), r[k].bottom() + 1, r[j].top(), r[j].bottom() + 1); },
        [](const QRect &q) { return q.left(); }, [](const QRect &q) { return q.right() + 1; }, [](const QRect &q) { return q.width(); });
    // Columns as the rows left them.
    eixo(
        y, r, [&](size_t k, size_t j) { return r[k].center().y() < r[j].center().y(); },
        [&](size_t k, size_t j) { return sobrepoe(x[k], x[k] + r[k].width(), x[j], x[j] + r[j].width()); },
        [](const QRect &q) { return q.top(); }, [](const QRect &q) { return q.bottom() + 1; }, [](const QRect &q) { return q.height(); });
    std::vector<QPoint> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = QPoint(x[i], y[i]);
    return p;
}

// On a page of a tab or stacked widget: it shows with its page only, so it stays there.
bool NumaPagina(const QWidget &w, const QWidget &conteudo)
{
    for (const QWidget *p = w.parentWidget(); p && p != &conteudo; p = p->parentWidget())
        if (p->parentWidget() && p->parentWidget()->inherits("QStackedWidget")) return true;
    return false;
}

// A field that takes input: a button right beside one (the "..." of a search, the eye of a password)
// acts on it.
bool EhCampo(const QWidget &w)
{
    return qobject_cast<const QLineEdit *>(&w) || qobject_cast<const QComboBox *>(&w) || qobject_cast<const QAbstractSpinBox *>(&w) ||
           qobject_cast<const QTextEdit *>(&w) || qobject_cast<const QPlainTextEdit *>(&w) || w.findChild<QLineEdit *>();
}

// The button lies right beside a field of its own panel, along the field's row: it belongs there.
bool DeUmCampo(const QPushButton &b)
{
    const QRect rb = b.geometry();
    for (QWidget *o : b.parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (o == &b || o->isWindow() || o->isHidden() || !EhCampo(*o)) continue;
        const QRect r = o->geometry();
        if (r.top() <= rb.bottom() && rb.top() <= r.bottom() && r.right() < rb.left() && rb.left() - r.right() <= Espacamento)
            return true;
    }
    return false;
}

// The push buttons placed by position that the fitted window would hide below the visible part (its
// "Gravar", "Fechar") leave the scrolling content for a band of their own under it, as far below one
// another as they were: nothing scrolls under them and they stay on the screen. Likewise a column of
// them the window would hide beyond the right edge with nothing else of the content to their right
// (the "Gravar" ... "Listagem" of a panel at the right, not the "..." of a field) goes to a band
// beside it; the other buttons there then stay with the fields they serve, a scroll away as those are. Without such a column, those
// it would hide beyond the right edge (Posicoes) leave the content and stay at their place in the
// visible part. Placed again whenever that part changes its size.
class TBotoesAncorados : public QObject {
public:
    TBotoesAncorados(QWidget &janela, QScrollArea &area, QWidget &conteudo, QSize original, QSize vista)
        : QObject(&janela), FJanela(janela), FArea(area), FVista(area.viewport()), FConteudo(conteudo), FOriginal(original)
    {
        // A field's own button stays beside it, a scroll away as the field is.
        // One the program hid itself is shown by it later (a salesman's "Reservas"): placed as the others.
        for (QPushButton *b : conteudo.findChildren<QPushButton *>()) {
            QWidget *pai = b->parentWidget();
            if ((pai != &conteudo && !pai->isVisibleTo(&conteudo)) || (pai->layout() && pai->layout()->indexOf(b) >= 0) ||
                NumaPagina(*b, conteudo) || DeUmCampo(*b))
                continue;
            const QRect r(b->mapTo(&conteudo, QPoint(0, 0)), b->size());
            const bool baixo = r.bottom() >= vista.height() && r.center().y() > original.height() / 2;
            FBotoes.push_back({b, r, false, baixo ? Baixo : Conteudo, pai, false});
        }
        for (QLabel *l : conteudo.findChildren<QLabel *>())
            if (l->wordWrap()) FTextos.emplace_back(l, l->size());
        int topo = original.height();
        for (const TBotao &b : FBotoes)
            if (b.Faixa == Baixo) topo = std::min(topo, b.Original.top());
        // A band that would take half of what shows leaves them in the content, placed as the others.
        if (2 * (original.height() - topo) > vista.height())
            for (TBotao &b : FBotoes) b.Faixa = Conteudo;
        else if (topo < original.height()) {
            FTopoFaixa = topo;
            FFaixa = new QWidget(&janela);
            FFaixa->setObjectName(QStringLiteral("BotoesAjusteTela"));
            FFaixa->setFixedHeight(original.height() - topo);
            static_cast<QBoxLayout *>(janela.layout())->addWidget(FFaixa);
            for (TBotao &b : FBotoes)
                if (b.Faixa == Baixo) {
                    const bool oculto = b.Botao->isHidden();
                    b.Botao->setParent(FFaixa);
                    b.Botao->setVisible(!oculto);
                    Acompanhar(b);
                }
            FFaixa->show();
            // What stays in the content ends where the band starts, or below the last control or
            // label left there (a field beside the buttons, the line the program writes about the
            // product as it shows), which scrolls into sight then.
            int fim = topo;
            for (QWidget *w : conteudo.findChildren<QWidget *>())
                if ((w->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel *>(w)) && w->isVisibleTo(&conteudo))
                    fim = std::max(fim, w->mapTo(&conteudo, QPoint(0, w->height())).y());
            conteudo.setMinimumHeight(std::min(fim, original.height()));
            vista.rheight() -= FFaixa->height();
        }
        ColunaADireita(conteudo, vista);
        FArea.viewport()->installEventFilter(this);
        Posicionar(vista);
        Visibilidades();
    }

    void Posicionar(QSize vista)
    {
        // A text that wraps, wider than what shows, wraps within it where its height holds the lines.
        for (const auto &[l, tamanho] : FTextos) {
            if (!l) continue;
            const int esquerda = l->mapTo(&FConteudo, QPoint(0, 0)).x();
            const int largura = std::min(tamanho.width(), vista.width() - esquerda);
            const bool cabe = largura >= l->minimumSizeHint().width() && l->heightForWidth(largura) <= tamanho.height();
            l->resize(cabe ? largura : tamanho.width(), tamanho.height());
        }
        // The column beside the content keeps its places: it scrolls.
        for (TFaixa faixa : {Baixo, Conteudo}) {
            std::vector<size_t> quais;
            std::vector<QRect> r;
            for (size_t i = 0; i < FBotoes.size(); ++i)
                if (FBotoes[i].Faixa == faixa && FBotoes[i].Botao) {
                    quais.push_back(i);
                    r.push_back(FBotoes[i].Original.translated(0, faixa == Baixo ? -FTopoFaixa : 0));
                }
            // In the band under the content only across; the buttons a column beside it leaves in the
            // content stay there.
            QSize original = FOriginal, cabe = vista;
            if (faixa == Baixo) {
                original.rheight() -= FTopoFaixa;
                cabe.setHeight(original.height());
            } else if (FColuna) {
                cabe = FOriginal;
            }
            std::vector<QPoint> p = Posicoes(r, original, cabe);
            if (faixa == Conteudo) NaoCobrir(r, p);
            const QPoint origem = faixa != Conteudo ? QPoint() : FArea.viewport()->mapTo(&FJanela, QPoint(0, 0));
            for (size_t k = 0; k < quais.size(); ++k) {
                TBotao &b = FBotoes[quais[k]];
                if (faixa == Conteudo && !b.Solto && p[k] == b.Original.topLeft()) continue;
                if (faixa == Conteudo && p[k] == b.Original.topLeft()) {
                    // Back in the content, at its place there.
                    const bool oculto = b.Botao->isHidden();
                    b.Botao->setParent(b.Pai ? b.Pai.data() : &FConteudo);
                    b.Botao->move(b.Pai ? b.Pai->mapFrom(&FConteudo, p[k]) : p[k]);
                    b.Botao->setVisible(!oculto || b.EscondidoPorNos);
                    b.EscondidoPorNos = false;
                    b.Solto = false;
                    continue;
                }
                if (faixa == Conteudo && !b.Solto) {
                    const bool oculto = b.Botao->isHidden();
                    b.Botao->setParent(&FJanela);
                    b.Botao->setVisible(!oculto && !Escondido(b));
                    b.Solto = true;
                    Acompanhar(b);
                }
                b.Botao->move(origem + p[k]);
                b.Botao->raise();
            }
        }
    }

    // A button the anchoring would bring over another part of the content that it stood apart from
    // (a field, a caption, a check box above it) stays at its place, a scroll away as the content;
    // so does one that would then come over such a one. `r` and `p` as Posicoes takes and gives them.
    void NaoCobrir(const std::vector<QRect> &r, std::vector<QPoint> &p) const
    {
        std::vector<QRect> partes;
        for (QWidget *w : FConteudo.findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&FConteudo) || qobject_cast<QPushButton *>(w) || !w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty() ||
                std::any_of(FBotoes.begin(), FBotoes.end(), [w](const TBotao &b) { return b.Botao && b.Botao->isAncestorOf(w); }))
                continue;
            partes.emplace_back(w->mapTo(&FConteudo, QPoint(0, 0)), w->size());
        }
        std::vector<bool> fica(r.size(), false);
        for (bool mudou = true; mudou;) {
            mudou = false;
            for (size_t k = 0; k < r.size(); ++k) {
                if (fica[k] || p[k] == r[k].topLeft()) continue;
                const QRect novo(p[k], r[k].size());
                bool cobre = std::any_of(partes.begin(), partes.end(), [&](const QRect &c) { return c.intersects(novo) && !c.intersects(r[k]); });
                for (size_t j = 0; j < r.size() && !cobre; ++j) cobre = fica[j] && r[j].intersects(novo);
                if (cobre) {
                    p[k] = r[k].topLeft();
                    fica[k] = mudou = true;
                }
            }
        }
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Compared, not asked: the area may be on its way out with the window.
        if (o == FVista) {
            if (e->type() == QEvent::Resize) Posicionar(FArea.viewport()->size());
            return false;
        }
        if (FMexendo) return false;
        if (e->type() == QEvent::HideToParent || e->type() == QEvent::ShowToParent) {
            for (TBotao &b : FBotoes)
                // The program hid the button itself: it stays so whatever its panel does.
                if (b.Botao == o && e->type() == QEvent::HideToParent) b.EscondidoPorNos = false;
            // Shown by the program while its panel is hidden: hidden again once it is done.
            if (qobject_cast<QPushButton *>(o) && e->type() == QEvent::ShowToParent)
                QMetaObject::invokeMethod(this, [this] { Visibilidades(); }, Qt::QueuedConnection);
            else
                Visibilidades();
        }
        return false;
    }

private:
    enum TFaixa { Conteudo, Baixo, Direita };  // where a button lies: in the content or in a band
    struct TBotao {
        QPointer<QPushButton> Botao;
        QRect Original;  // in the content's coordinates
        bool Solto;      // out of the content, over it in the window
        TFaixa Faixa;
        QPointer<QWidget> Pai;  // the panel it was built on, in the content
        bool EscondidoPorNos;   // hidden here as its panel is
    };

    // A panel the button left is hidden (the sheet's buttons before any search): so is the button.
    bool Escondido(const TBotao &b) const
    {
        for (const QWidget *p = b.Pai; p && p != &FConteudo; p = p->parentWidget())
            if (p->isHidden()) return true;
        return !b.Pai;
    }
    // Out of its panel, the button follows the panel's hide and show.
    void Acompanhar(const TBotao &b)
    {
        for (QWidget *p = b.Pai; p && p != &FConteudo; p = p->parentWidget())
            if (FVigiados.insert(p).second) p->installEventFilter(this);
        b.Botao->installEventFilter(this);
    }
    void Visibilidades()
    {
        FMexendo = true;
        for (TBotao &b : FBotoes) {
            if (!b.Botao || (b.Faixa == Conteudo && !b.Solto)) continue;
            const bool esconder = Escondido(b);
            if (esconder && !b.Botao->isHidden()) {
                b.EscondidoPorNos = true;
                b.Botao->hide();
            } else if (!esconder && b.EscondidoPorNos) {
                b.EscondidoPorNos = false;
                b.Botao->show();
            }
        }
        FMexendo = false;
    }

    // The buttons beyond the right edge of what shows with nothing but buttons to their right, along
    // the rows they take (other than what holds them), go to a band beside the content, as long as
    // it takes less than half of the width; a column taller than the band scrolls in it.
    void ColunaADireita(QWidget &conteudo, QSize &vista)
    {
        // What a widget covers in the content; none for a button's own parts.
        const auto lugar = [&](QWidget *w) {
            if (!w->isVisibleTo(&conteudo) ||
                std::any_of(FBotoes.begin(), FBotoes.end(), [w](const TBotao &b) { return b.Botao->isAncestorOf(w); }))
                return QRect();
            return QRect(w->mapTo(&conteudo, QPoint(0, 0)), w->size());
        };
        // The column narrows what shows of the rest: a button that was just inside the edge is then
        // beyond it, and goes with the column; so on until no other is.
        const int barra = FArea.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &FArea);
        std::vector<TBotao *> alem, naColuna;
        std::vector<QPoint> lugares;
        int corte = vista.width(), esquerda = 0, largo = 0, largura = 0, alto = 0;
        for (;;) {
            alem.clear();
            int topo = FOriginal.height(), fundo = 0;
            for (TBotao &b : FBotoes)
                if (b.Faixa == Conteudo && b.Original.right() >= corte && b.Original.center().x() > FOriginal.width() / 2) {
                    alem.push_back(&b);
                    topo = std::min(topo, b.Original.top());
                    fundo = std::max(fundo, b.Original.bottom() + 1);
                }
            if (alem.empty()) return;
            const auto daColuna = [&](QWidget *w) {
                return std::any_of(alem.begin(), alem.end(), [w](const TBotao *b) { return w == b->Botao.data() || w->isAncestorOf(b->Botao); });
            };
            // Where the rest of the content ends, along the column's rows and below or above it.
            int borda = 0;
            largo = 0;
            for (QWidget *w : conteudo.findChildren<QWidget *>()) {
                const QRect r = lugar(w);
                if (r.isEmpty() || daColuna(w)) continue;
                largo = std::max(largo, r.right() + 1);
                if (r.top() < fundo && topo < r.bottom() + 1) borda = std::max(borda, r.right() + 1);
            }
            esquerda = FOriginal.width();
            for (const TBotao *b : alem)
                if (b->Original.left() >= borda) esquerda = std::min(esquerda, b->Original.left());
            if (esquerda >= FOriginal.width()) return;
            // In the column as far apart as they were, those of its lower half moved up as the
            // buttons anchored to a window's foot are: all in sight where the column's height allows.
            naColuna.clear();
            std::vector<QRect> r;
            for (TBotao *b : alem)
                if (b->Original.left() >= esquerda) {
                    naColuna.push_back(b);
                    r.push_back(b->Original.translated(-esquerda, 0));
                }
            const int larguraDentro = FOriginal.width() - esquerda;
            lugares = Posicoes(r, QSize(larguraDentro, FOriginal.height()), QSize(larguraDentro, vista.height()));
            alto = 0;
            for (size_t i = 0; i < r.size(); ++i) alto = std::max(alto, lugares[i].y() + r[i].height());
            largura = larguraDentro + (alto > vista.height() ? barra : 0);
            if (2 * largura > vista.width()) return;
            const int novo = vista.width() - largura;
            if (novo >= corte) break;
            const bool outro = std::any_of(FBotoes.begin(), FBotoes.end(), [&](const TBotao &b) {
                return b.Faixa == Conteudo && b.Original.right() >= novo && b.Original.right() < corte &&
                       b.Original.center().x() > FOriginal.width() / 2;
            });
            if (!outro) break;
            corte = novo;
        }
        auto *coluna = new QScrollArea(&FJanela);
        coluna->setObjectName(QStringLiteral("ColunaAjusteTela"));
        coluna->setFrameShape(QFrame::NoFrame);
        coluna->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        coluna->setFixedWidth(largura);
        // The window's own background behind the buttons, as on the panel they leave.
        coluna->viewport()->setAutoFillBackground(false);
        auto *dentro = new QWidget;
        dentro->setFixedSize(FOriginal.width() - esquerda, alto);
        coluna->setWidget(dentro);
        auto *raiz = static_cast<QBoxLayout *>(FJanela.layout());
        raiz->removeWidget(&FArea);
        auto *linha = new QHBoxLayout;
        linha->setContentsMargins(0, 0, 0, 0);
        linha->setSpacing(0);
        linha->addWidget(&FArea);
        linha->addWidget(coluna);
        raiz->insertLayout(0, linha);
        for (size_t i = 0; i < naColuna.size(); ++i) {
            TBotao *b = naColuna[i];
            b->Faixa = Direita;
            const bool oculto = b->Botao->isHidden();
            b->Botao->setParent(dentro);
            b->Botao->move(lugares[i]);
            b->Botao->setVisible(!oculto);
            Acompanhar(*b);
        }
        coluna->show();
        FColuna = coluna;
        // The rest of the content stays a scroll away.
        conteudo.setMinimumWidth(std::max(esquerda, largo));
        vista.rwidth() -= largura;
    }

    QWidget &FJanela;
    QScrollArea &FArea;
    const QWidget *FVista;
    QWidget &FConteudo;
    QSize FOriginal;
    std::vector<TBotao> FBotoes;
    std::vector<std::pair<QPointer<QLabel>, QSize>> FTextos;  // that wrap, as built
    std::set<QWidget *> FVigiados;
    bool FMexendo = false;
    QWidget *FFaixa = nullptr;
    int FTopoFaixa = 0;
    QScrollArea *FColuna = nullptr;  // the band beside the content
};

// A scrolling area for the content (or for what the caller puts in it).
QScrollArea *AreaRolagem(QWidget &pai, QWidget *conteudo, QSize minimo)
{
    auto *area = new QScrollArea(&pai);
    area->setObjectName(QStringLiteral("AreaAjusteTela"));
    area->setFrameShape(QFrame::NoFrame);
    // The content as built at the least, and larger as the window grows.
    area->setWidgetResizable(true);
    if (conteudo) {
        // Nor less than its layout needs: a minimum set here stands for the layout's own.
        conteudo->setMinimumSize(minimo.expandedTo(conteudo->minimumSize()).expandedTo(conteudo->minimumSizeHint()));
        area->setWidget(conteudo);
    }
    return area;
}

// The one part that stretches in the column the central part of a main window lays out (its pages
// between a header and a footer), where the rest of the window fits `cabe` without it.
QWidget *ParteQueEstica(QMainWindow &janela, QSize cabe)
{
    QWidget *central = janela.centralWidget();
    auto *coluna = central ? qobject_cast<QBoxLayout *>(central->layout()) : nullptr;
    if (!coluna || coluna->direction() != QBoxLayout::TopToBottom) return nullptr;
    QWidget *estica = nullptr;
    for (int i = 0; i < coluna->count(); ++i) {
        if (coluna->stretch(i) == 0) continue;
        if (estica || !coluna->itemAt(i)->widget()) return nullptr;
        estica = coluna->itemAt(i)->widget();
    }
    if (!estica) return nullptr;
    const int barra = janela.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &janela);
    const QSize minimo = estica->minimumSizeHint().expandedTo(estica->minimumSize());
    // Without it, and with the scroll bars that take its place.
    int largura = 0;
    for (int i = 0; i < coluna->count(); ++i)
        if (coluna->itemAt(i)->widget() != estica) largura = std::max(largura, coluna->itemAt(i)->minimumSize().width());
    const QSize janelaMin = janela.minimumSizeHint().expandedTo(janela.minimumSize());
    const int altura = janelaMin.height() - minimo.height() + 2 * barra;
    return largura <= cabe.width() && altura <= cabe.height() ? estica : nullptr;
}

// The push buttons of the content, placed by position, that lie beyond what the window now shows.
void AncorarBotoes(QWidget &janela, QScrollArea &area, QWidget &conteudo, QSize original, QSize ajustado)
{
    const int barra = area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
    const bool rolaX = original.width() > ajustado.width();
    const bool rolaY = original.height() > ajustado.height();
    // What the viewport shows once its scroll bars are in.
    const QSize vista(ajustado.width() - (rolaY ? barra : 0), ajustado.height() - (rolaX ? barra : 0));
    new TBotoesAncorados(janela, area, conteudo, original, vista);
}

// The widget is laid out by a layout of its parent's (a footer, a page), directly or in a layout
// nested in it.
bool NoLayout(const QLayout &l, const QWidget &w)
{
    for (int i = 0; i < l.count(); ++i) {
        QLayoutItem *item = l.itemAt(i);
        if (item->widget() == &w) return true;
        if (item->layout() && NoLayout(*item->layout(), w)) return true;
    }
    return false;
}

// A panel a layout sizes, with push buttons placed by position on it (the footer of a window, a page
// of the main window): narrowed below the width the buttons were placed for, those beyond its right
// edge keep their distance to it, as a panel's buttons anchored there do, and none covers another
// (Posicoes); back at their places once it is wide enough again. Where they would then come over the
// rest of the panel (the greeting at the left of the mail reader's foot), they narrow down to what
// their texts need, in their rows as far apart as they were.
class TBotoesNoPainel : public QObject {
public:
    TBotoesNoPainel(QWidget &painel, std::vector<QPushButton *> botoes) : QObject(&painel), FPainel(painel)
    {
        FLargura = painel.width();
        for (QPushButton *b : botoes) {
            FBotoes.emplace_back(b, b->geometry());
            FLargura = std::max(FLargura, b->geometry().right() + 1);
        }
        painel.installEventFilter(this);
        // The rest of the panel, as the program sizes, shows and hides it (a greeting set as the window shows).
        for (QWidget *o : painel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (std::find(botoes.begin(), botoes.end(), o) == botoes.end() && !o->isWindow()) {
                FOutros.emplace_back(o);
                o->installEventFilter(this);
            }
        Posicionar();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == &FPainel) {
            if (e->type() == QEvent::Resize) Posicionar();
        } else if (FMovidos && (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::ShowToParent ||
                                e->type() == QEvent::HideToParent)) {
            Posicionar();
        }
        return false;
    }

private:
    // Each as wide as its text needs at the least, as wide as it was at the most; those to its right in
    // its row give it what they gave up, so that the row keeps its right edge and its spacing.
    std::vector<QRect> Estreitos() const
    {
        std::vector<QRect> r;
        for (const auto &[b, original] : FBotoes) {
            const int largura = b ? std::min(original.width(), std::max(b->sizeHint().width(), b->minimumSizeHint().width())) : original.width();
            r.push_back(QRect(original.topLeft(), QSize(largura, original.height())));
        }
        std::vector<QRect> estreitos = r;
        for (size_t k = 0; k < r.size(); ++k) {
            const QRect &ok = FBotoes[k].second;
            int cedido = 0;
            for (size_t j = 0; j < r.size(); ++j) {
                const QRect &oj = FBotoes[j].second;
                if (j != k && oj.top() <= ok.bottom() && ok.top() <= oj.bottom() && oj.center().x() > ok.center().x())
                    cedido += oj.width() - r[j].width();
            }
            estreitos[k].moveLeft(ok.right() + 1 + cedido - r[k].width());
        }
        return estreitos;
    }
    // Some button at `p` comes over the rest of the panel.
    bool Cobre(const std::vector<QRect> &r, const std::vector<QPoint> &p) const
    {
        for (size_t i = 0; i < r.size(); ++i) {
            const QRect b(QPoint(p[i].x(), r[i].y()), r[i].size());
            for (const QPointer<QWidget> &o : FOutros)
                if (o && o->isVisibleTo(&FPainel) && o->geometry().intersects(b)) return true;
        }
        return false;
    }
    void Posicionar()
    {
        // Wide enough, and never moved: the program's own places stand.
        if (FPainel.width() >= FLargura && !FMovidos) return;
        FMovidos = FPainel.width() < FLargura;
        std::vector<QRect> r;
        for (const auto &[b, original] : FBotoes) r.push_back(original);
        // Across only: its height is the layout's.
        const int altura = FPainel.height();
        const QSize original(FLargura, altura), vista(std::min(FLargura, FPainel.width()), altura);
        std::vector<QPoint> p = Posicoes(r, original, vista);
        if (FMovidos && Cobre(r, p)) {
            r = Estreitos();
            p = Posicoes(r, original, vista);
        }
        for (size_t i = 0; i < FBotoes.size(); ++i)
            if (QPushButton *b = FBotoes[i].first) b->setGeometry(p[i].x(), FBotoes[i].second.y(), r[i].width(), r[i].height());
    }

    QWidget &FPainel;
    int FLargura;
    bool FMovidos = false;
    std::vector<std::pair<QPointer<QPushButton>, QRect>> FBotoes;
    std::vector<QPointer<QWidget>> FOutros;
};

// A strip of a fixed height a layout sizes (the header of the mail reader), with fields and their
// captions placed by position on it: narrowed below them, those beyond its right edge go to a row of
// their own under the others, each field with the caption before it, and the strip grows by its
// height; back as they were once it is wide enough again.
class TCamposEmLinhas : public QObject {
public:
    TCamposEmLinhas(QWidget &painel, const std::vector<QWidget *> &filhos)
        : QObject(&painel), FPainel(painel), FAltura(painel.minimumHeight()), FLargura(painel.width())
    {
        for (QWidget *f : filhos) FFilhos.emplace_back(f, f->geometry());
        painel.installEventFilter(this);
        Posicionar();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) Posicionar();
        return false;
    }

private:
    void Posicionar()
    {
        // Those the program shows.
        int largura = 0, margem = FPainel.width();
        for (const auto &[f, g] : FFilhos)
            if (f && !f->isHidden()) {
                largura = std::max(largura, g.right() + 1);
                margem = std::min(margem, g.left());
            }
        int corte = largura;
        if (FPainel.width() < largura) {
            // Those the program placed beyond the edge it built the strip with stay as it wants them.
            for (const auto &[f, g] : FFilhos)
                if (f && !f->isHidden() && g.right() >= FPainel.width() && g.right() < FLargura) corte = std::min(corte, g.left());
            for (const auto &[f, g] : FFilhos)
                if (f && !f->isHidden() && qobject_cast<QLabel *>(f) && g.right() < corte && corte - g.right() <= Espacamento)
                    corte = std::min(corte, g.left());
        }
        const bool dobra = corte > margem && corte < largura;
        for (const auto &[f, g] : FFilhos)
            if (f) f->move(dobra && g.left() >= corte ? QPoint(g.left() - corte + margem, g.top() + FAltura) : g.topLeft());
        const int altura = dobra ? 2 * FAltura : FAltura;
        if (FPainel.minimumHeight() != altura || FPainel.maximumHeight() != altura) FPainel.setFixedHeight(altura);
    }

    QWidget &FPainel;
    const int FAltura, FLargura;  // as built
    std::vector<std::pair<QPointer<QWidget>, QRect>> FFilhos;
};

constexpr const char *BotoesNoPainel = "tvBotoesNoPainel";

void AncorarBotoesNosPaineis(QWidget &janela)
{
    for (QWidget *painel : janela.findChildren<QWidget *>()) {
        if (painel->isWindow() || painel->layout() || painel->property(BotoesNoPainel).toBool() || !painel->parentWidget() ||
            painel->window() != &janela || !painel->parentWidget()->layout() || !NoLayout(*painel->parentWidget()->layout(), *painel))
            continue;
        // A field's own button stays with it, and so do the buttons that follow it along its row (the
        // "Filtrar" after the dates, the second sheet after the first): the panel keeps their width
        // at the least, and what holds it scrolls to them.
        std::vector<QPushButton *> botoes, fixos;
        for (QPushButton *b : painel->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            (DeUmCampo(*b) ? fixos : botoes).push_back(b);
        for (bool mais = true; mais;) {
            mais = false;
            for (auto it = botoes.begin(); it != botoes.end(); ++it) {
                const QRect rb = (*it)->geometry();
                const bool segue = std::any_of(fixos.begin(), fixos.end(), [&](QPushButton *f) {
                    const QRect rf = f->geometry();
                    return rf.top() <= rb.bottom() && rb.top() <= rf.bottom() && rb.left() > rf.right() &&
                           rb.left() - rf.right() <= Espacamento;
                });
                if (segue) {
                    fixos.push_back(*it);
                    botoes.erase(it);
                    mais = true;
                    break;
                }
            }
        }
        int largura = 0;
        for (QPushButton *f : fixos)
            if (!(f->isHidden() && f->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                largura = std::max(largura, f->geometry().right() + 1 + Espacamento / 3);
        if (largura > painel->minimumWidth()) {
            painel->setProperty(BotoesNoPainel, true);
            painel->setMinimumWidth(largura);
        }
        if (botoes.empty()) {
            // A strip of fields: each stays on it, in a row of its own where it must.
            std::vector<QWidget *> filhos;
            bool campo = false;
            for (QWidget *f : painel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (!f->isWindow()) {
                    filhos.push_back(f);
                    campo |= EhCampo(*f);
                }
            const bool simples = !qobject_cast<QLineEdit *>(painel) && !qobject_cast<QComboBox *>(painel) &&
                                 !qobject_cast<QAbstractSpinBox *>(painel) && !qobject_cast<QAbstractButton *>(painel) &&
                                 !qobject_cast<QAbstractScrollArea *>(painel);
            if (campo && simples && painel->minimumHeight() > 0 && painel->minimumHeight() == painel->maximumHeight()) {
                painel->setProperty(BotoesNoPainel, true);
                new TCamposEmLinhas(*painel, filhos);
            }
            continue;
        }
        painel->setProperty(BotoesNoPainel, true);
        new TBotoesNoPainel(*painel, botoes);
    }
}

}  // namespace

bool AjustarATela(QWidget &janela)
{
    if (!janela.isWindow()) return false;
    // Menus, tips and splash screens place themselves; a full-screen window has no frame to fit.
    if (janela.windowType() != Qt::Window && janela.windowType() != Qt::Dialog) return false;
    if (janela.windowState() & Qt::WindowFullScreen) return false;
    // Qt's own dialogs (message boxes, file dialogs) size and place themselves as they are shown.
    for (const char *propria : {"QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QColorDialog", "QFontDialog",
                                "QErrorMessage", "QWizard"})
        if (janela.inherits(propria)) return false;
    // Each time it is shown: a panel built into it since (a reader taken into the main window).
    AncorarBotoesNosPaineis(janela);
    if (janela.property(Ajustada).toBool()) return false;
    QScreen *tela = janela.screen();
    if (!tela) return false;
    const QRect livre = tela->availableGeometry();
    bool conhecida = true;
    const QMargins moldura = Moldura(janela, &conhecida);
    if (!conhecida && !janela.property(MolduraPendente).toBool()) new TMolduraPendente(janela);
    const QSize cabe = livre.size().shrunkBy(moldura);
    // A maximised window gets the free area, but no less than its layout needs.
    const bool maximizada = janela.windowState() & Qt::WindowMaximized;
    const QSize tamanho = maximizada ? janela.minimumSizeHint().expandedTo(janela.minimumSize()) : janela.size();
    if (tamanho.width() <= cabe.width() && tamanho.height() <= cabe.height()) return false;
    janela.setProperty(Ajustada, true);
    QSize ajustado = tamanho.boundedTo(cabe);
    // A laid-out window whose layout fits shrinks to the free area: a minimum size the program set
    // (for a larger screen) gives way to it, as below.
    const bool encolhe = !maximizada && janela.layout() && janela.minimumSizeHint().boundedTo(cabe) == janela.minimumSizeHint();
    if (!encolhe) {
        // Room for the scroll bar that one cut adds, where the screen has it: no second one for it.
        const int barra = janela.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &janela);
        if (ajustado.height() < tamanho.height()) ajustado.setWidth(std::min(cabe.width(), ajustado.width() + barra));
        if (ajustado.width() < tamanho.width()) ajustado.setHeight(std::min(cabe.height(), ajustado.height() + barra));
    }

    if (encolhe) {
        // Laid out and able to shrink that far: its layout fits its controls.
    } else if (auto *principal = qobject_cast<QMainWindow *>(&janela)) {
        // Its menu and tool bars stay; the central part scrolls, or only its stretching part where
        // the rest fits (a header and a footer stay in sight).
        if (QWidget *estica = ParteQueEstica(*principal, cabe)) {
            auto *coluna = static_cast<QBoxLayout *>(estica->parentWidget()->layout());
            const QSize minimo = estica->minimumSizeHint().expandedTo(estica->minimumSize()).expandedTo(maximizada ? QSize() : estica->size());
            QScrollArea *area = AreaRolagem(*estica->parentWidget(), nullptr, minimo);
            delete coluna->replaceWidget(estica, area);
            estica->setMinimumSize(minimo);
            area->setWidget(estica);
            estica->show();
            area->show();
        } else if (QWidget *central = principal->centralWidget()) {
            const QSize minimo = maximizada ? central->minimumSizeHint().expandedTo(central->minimumSize()) : central->size();
            principal->takeCentralWidget();
            QScrollArea *area = AreaRolagem(janela, central, minimo);
            principal->setCentralWidget(area);
            area->show();
        }
    } else {
        // Every child the window holds, laid out or placed by position, moves with its geometry and
        // its visibility: shown at this point, the window has shown those not hidden on purpose.
        std::vector<std::pair<QWidget *, bool>> filhos;
        for (QWidget *f : janela.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!f->isWindow()) filhos.emplace_back(f, !f->isHidden());
        auto *conteudo = new QWidget;
        conteudo->setObjectName(QStringLiteral("ConteudoAjusteTela"));
        if (QLayout *layout = janela.layout()) conteudo->setLayout(layout);  // takes it and the widgets it holds
        for (const auto &[filho, visivel] : filhos) {
            const QRect g = filho->geometry();
            if (filho->parentWidget() != conteudo) {
                filho->setParent(conteudo);
                filho->setGeometry(g);
            }
            filho->setVisible(visivel);
        }
        conteudo->resize(tamanho);
        QScrollArea *area = AreaRolagem(janela, conteudo, tamanho);
        auto *raiz = new QVBoxLayout(&janela);
        raiz->setContentsMargins(0, 0, 0, 0);
        raiz->setSpacing(0);
        raiz->addWidget(area);
        area->show();
        if (!conteudo->layout()) AncorarBotoes(janela, *area, *conteudo, tamanho, ajustado);
    }
    janela.setMinimumSize(janela.minimumSize().boundedTo(cabe));
    if (!maximizada) {
        janela.resize(ajustado);
        Encaixar(janela, livre, moldura);
    }
    return true;
}

namespace {

// Once the real frame is known: a window fitted to a guess of it shrinks to what the real one
// leaves, one that was left alone is fitted now if it has to be.
void Reajustar(QWidget &janela)
{
    if (!janela.isVisible() || !janela.screen()) return;
    if (!janela.property(Ajustada).toBool()) {
        AjustarATela(janela);
        return;
    }
    const QRect livre = janela.screen()->availableGeometry();
    const QMargins moldura = Moldura(janela);
    const QSize cabe = livre.size().shrunkBy(moldura);
    janela.setMinimumSize(janela.minimumSize().boundedTo(cabe));
    if (janela.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    if (janela.size().boundedTo(cabe) != janela.size()) janela.resize(janela.size().boundedTo(cabe));
    Encaixar(janela, livre, moldura);
}

// Watches the screen the window lies on, and the window's going to another one. The changes come
// several at a time (its size, then its free area as the window manager tells it): fitted once they
// are through.
class TTelaAcompanhada : public QObject {
public:
    TTelaAcompanhada(QWidget &janela, QWindow &nativa) : QObject(&janela), FJanela(janela)
    {
        connect(&nativa, &QWindow::screenChanged, this, [this](QScreen *tela) {
            Observar(tela);
            Pedir();
        });
        Observar(nativa.screen());
        janela.installEventFilter(this);
    }

protected:
    // A maximised window that fitted its free area grows with its layout (a page of it shown for the
    // first time): fitted then, before the layout makes it taller than the screen.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest && Crescendo() && AjustarATela(FJanela)) {
            Remaximizar();
        } else if (e->type() == QEvent::Resize && Crescendo() && !FCresceu) {
            // The layout may have been put through as the page was shown, with no request of the
            // window's own: its new minimum size shows in the window's size.
            FCresceu = true;
            QMetaObject::invokeMethod(this, [this] {
                FCresceu = false;
                if (Crescendo() && AjustarATela(FJanela)) Remaximizar();
            }, Qt::QueuedConnection);
        } else if (e->type() == QEvent::WindowStateChange && FMaximizar) {
            // Once only: a window the user brings out of it later stays so.
            FMaximizar = false;
            QMetaObject::invokeMethod(this, [this] { Maximizar(); }, Qt::QueuedConnection);
        }
        return false;
    }
    bool Crescendo() const
    {
        return FJanela.isVisible() && (FJanela.windowState() & Qt::WindowMaximized) && !FJanela.property(Ajustada).toBool();
    }
    // The window manager may have let it go of the free area as it grew: maximised again.
    void Remaximizar()
    {
        FMaximizar = true;
        QMetaObject::invokeMethod(this, [this] { Maximizar(); }, Qt::QueuedConnection);
    }
    void Maximizar()
    {
        const Qt::WindowStates estado = FJanela.windowState();
        if (!FJanela.isVisible() || (estado & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) return;
        FMaximizar = false;
        FJanela.setWindowState(estado | Qt::WindowMaximized);
    }

private:
    void Observar(QScreen *tela)
    {
        for (const QMetaObject::Connection &c : FLigacoes) disconnect(c);
        FLigacoes.clear();
        if (!tela) return;
        FLigacoes.push_back(connect(tela, &QScreen::geometryChanged, this, &TTelaAcompanhada::Pedir));
        FLigacoes.push_back(connect(tela, &QScreen::availableGeometryChanged, this, &TTelaAcompanhada::Pedir));
    }
    void Pedir()
    {
        if (FPedido) return;
        FPedido = true;
        QMetaObject::invokeMethod(this, [this] {
            FPedido = false;
            Refazer();
        }, Qt::QueuedConnection);
    }
    void Refazer()
    {
        QScreen *tela = FJanela.screen();
        if (!FJanela.isVisible() || !tela) return;
        // One that no longer fits is fitted now, one fitted before shrinks to what is free now.
        Reajustar(FJanela);
        // The window manager places a maximised or minimised window itself.
        if (FJanela.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        Encaixar(FJanela, tela->availableGeometry(), Moldura(FJanela));
    }

    QWidget &FJanela;
    std::vector<QMetaObject::Connection> FLigacoes;
    bool FPedido = false;
    bool FMaximizar = false;  // fitted as it grew: kept maximised
    bool FCresceu = false;    // a look after its size changed is on its way
};

}  // namespace

void AcompanharTela(QWidget &janela)
{
    if (!janela.isWindow() || janela.property(TelaAcompanhada).toBool()) return;
    if (janela.windowType() != Qt::Window && janela.windowType() != Qt::Dialog) return;
    QWindow *nativa = janela.windowHandle();
    if (!nativa) return;
    janela.setProperty(TelaAcompanhada, true);
    new TTelaAcompanhada(janela, *nativa);
}

}  // namespace Ui
