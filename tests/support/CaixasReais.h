#pragma once
// Message boxes opened for real, for what only a real box shows: the window behind it losing and
// getting back the keyboard. Each message is recorded and answered by the script as usual, then
// opens as the programs' box and is closed by its default button once it is the active window.
#include "Ui.Messages.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

namespace TestUi {

// What a box showed: its size, the text of its label, where its buttons lay in it, and its label as
// drawn.
struct TCaixaVista {
    QSize Tamanho;
    QString Texto;
    std::vector<QRect> Botoes;
    QImage Rotulo;
};

class TCaixasReais : public Ui::IMessageService {
public:
    explicit TCaixasReais(std::shared_ptr<Ui::TScriptedMessageService> aRoteiro) : FRoteiro(std::move(aRoteiro)) {}
    Ui::TModalResult Show(const Ui::TMessage &aMensagem) override;
    // Boxes that opened and were closed as a user closes them.
    int Fechadas() const { return FFechadas; }
    // The title bar of each box that opened, as the box itself has it.
    const std::vector<QString> &Titulos() const { return FTitulos; }
    // Each box as it was when it was closed.
    const std::vector<TCaixaVista> &Vistas() const { return FVistas; }

private:
    std::shared_ptr<Ui::TScriptedMessageService> FRoteiro;
    int FFechadas = 0;
    std::vector<QString> FTitulos;
    std::vector<TCaixaVista> FVistas;
};

}  // namespace TestUi
