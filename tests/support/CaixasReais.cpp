#include "CaixasReais.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace TestUi {

Ui::TModalResult TCaixasReais::Show(const Ui::TMessage &aMensagem)
{
    const Ui::TModalResult resposta = FRoteiro->Show(aMensagem);
    // Polled, so that the box is closed only once it holds the keyboard; a box that never gets it
    // is closed at the deadline and fails the test.
    int voltas = 0;
    QTimer fecha;
    fecha.setInterval(10);
    QObject::connect(&fecha, &QTimer::timeout, [&] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible()) return;
        const bool ativa = caixa->isActiveWindow();
        if (!ativa && ++voltas < 500) return;
        FTitulos.push_back(caixa->windowTitle());
        if (ativa)
            ++FFechadas;
        else
            ADD_FAILURE() << "the box never became the active window";
        TCaixaVista vista{caixa->size(), {}, {}, {}};
        if (auto *rotulo = caixa->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            vista.Texto = rotulo->text();
            vista.Rotulo = rotulo->grab().toImage();
        }
        for (QAbstractButton *b : caixa->buttons()) vista.Botoes.emplace_back(b->mapTo(caixa, QPoint(0, 0)), b->size());
        FVistas.push_back(vista);
        QAbstractButton *botao = caixa->defaultButton();
        if (!botao) botao = caixa->buttons().front();
        botao->click();
    });
    fecha.start();
    Ui::TQtMessageService().Show(aMensagem);
    return resposta;
}

}  // namespace TestUi
