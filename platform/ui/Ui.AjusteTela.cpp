#include "Ui.AjusteTela.h"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace Ui {
namespace {

constexpr const char *Ajustada = "tvAjustadaATela";

// The buttons placed by position that the fitted window would hide beyond its right or bottom edge
// leave the scrolling content and keep their distance to that edge of the visible part, as the
// buttons of a window anchored there do: "Fechar" stays on the screen whatever is scrolled.
class TBotoesAncorados : public QObject {
public:
    TBotoesAncorados(QWidget &janela, QScrollArea &area, QSize original)
        : QObject(&janela), FJanela(janela), FArea(area), FOriginal(original)
    {
        area.viewport()->installEventFilter(this);
    }

    void Ancorar(QPushButton *b, QRect noConteudo, bool direita, bool baixo)
    {
        b->setParent(&FJanela);
        FBotoes.push_back({b, noConteudo, direita, baixo});
        Posicionar(FBotoes.back());
        b->show();
        b->raise();
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            for (const TBotao &b : FBotoes) Posicionar(b);
        return false;
    }

private:
    struct TBotao {
        QPointer<QPushButton> Botao;
        QRect Original;  // in the content's coordinates
        bool Direita, Baixo;
    };

    void Posicionar(const TBotao &b)
    {
        if (!b.Botao) return;
        const QWidget *vista = FArea.viewport();
        const QPoint origem = vista->mapTo(&FJanela, QPoint(0, 0));
        QPoint p = b.Original.topLeft();
        if (b.Direita) p.rx() -= FOriginal.width() - vista->width();
        if (b.Baixo) p.ry() -= FOriginal.height() - vista->height();
        b.Botao->move(origem + p);
    }

    QWidget &FJanela;
    QScrollArea &FArea;
    QSize FOriginal;
    std::vector<TBotao> FBotoes;
};

QScrollArea *AreaRolagem(QWidget &pai, QWidget *conteudo, QSize minimo)
{
    auto *area = new QScrollArea(&pai);
    area->setObjectName(QStringLiteral("AreaAjusteTela"));
    area->setFrameShape(QFrame::NoFrame);
    // The content as built at the least, and larger as the window grows.
    area->setWidgetResizable(true);
    conteudo->setMinimumSize(minimo.expandedTo(conteudo->minimumSize()));
    area->setWidget(conteudo);
    return area;
}

// The push buttons of the content, placed by position, that lie beyond what the window now shows.
void AncorarBotoes(QWidget &janela, QScrollArea &area, QWidget &conteudo, QSize original, QSize ajustado)
{
    const int barra = area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
    const bool rolaX = original.width() > ajustado.width();
    const bool rolaY = original.height() > ajustado.height();
    // What the viewport shows once its scroll bars are in.
    const QSize vista(ajustado.width() - (rolaY ? barra : 0), ajustado.height() - (rolaX ? barra : 0));
    auto *ancoras = new TBotoesAncorados(janela, area, original);
    for (QPushButton *b : conteudo.findChildren<QPushButton *>()) {
        QWidget *pai = b->parentWidget();
        if (!b->isVisibleTo(&conteudo) || (pai->layout() && pai->layout()->indexOf(b) >= 0)) continue;
        const QRect r(b->mapTo(&conteudo, QPoint(0, 0)), b->size());
        const bool direita = r.right() >= vista.width() && r.center().x() > original.width() / 2;
        const bool baixo = r.bottom() >= vista.height() && r.center().y() > original.height() / 2;
        if (direita || baixo) ancoras->Ancorar(b, r, direita, baixo);
    }
}

}  // namespace

bool AjustarATela(QWidget &janela)
{
    if (!janela.isWindow() || janela.property(Ajustada).toBool()) return false;
    // Menus, tips and splash screens place themselves; a maximised window gets the screen anyway.
    if (janela.windowType() != Qt::Window && janela.windowType() != Qt::Dialog) return false;
    if (janela.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
    // Qt's own dialogs (message boxes, file dialogs) size and place themselves as they are shown.
    for (const char *propria : {"QMessageBox", "QFileDialog", "QInputDialog", "QProgressDialog", "QColorDialog", "QFontDialog",
                                "QErrorMessage", "QWizard"})
        if (janela.inherits(propria)) return false;
    QScreen *tela = janela.screen();
    if (!tela) return false;
    const QRect livre = tela->availableGeometry();
    const QMargins moldura = janela.windowHandle() ? janela.windowHandle()->frameMargins() : QMargins();
    const QSize cabe = livre.size().shrunkBy(moldura);
    const QSize tamanho = janela.size();
    if (tamanho.width() <= cabe.width() && tamanho.height() <= cabe.height()) return false;
    janela.setProperty(Ajustada, true);
    const QSize ajustado = tamanho.boundedTo(cabe);

    if (janela.layout() && janela.minimumSizeHint().boundedTo(cabe) == janela.minimumSizeHint() &&
        janela.minimumSize().boundedTo(cabe) == janela.minimumSize()) {
        // Laid out and able to shrink that far: its layout fits its controls.
    } else if (auto *principal = qobject_cast<QMainWindow *>(&janela)) {
        // Its menu and tool bars stay; the central part scrolls.
        if (QWidget *central = principal->centralWidget()) {
            const QSize minimo = central->size();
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
    janela.resize(ajustado);
    // Placed for its former size, it may start off the screen.
    const QSize fora = janela.size().grownBy(moldura);
    QPoint canto = janela.pos();
    canto.setX(std::max(livre.left(), std::min(canto.x(), livre.right() + 1 - fora.width())));
    canto.setY(std::max(livre.top(), std::min(canto.y(), livre.bottom() + 1 - fora.height())));
    janela.move(canto);
    return true;
}

}  // namespace Ui
