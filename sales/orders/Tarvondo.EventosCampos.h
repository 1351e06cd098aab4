#pragma once
// The entering, leaving and key events of a window's fields routed to the window's handlers. Leaving
// runs once control is back in the event loop, so a check that shows a box or moves the focus back
// never does it in the middle of a focus change; every handler runs guarded.
#include <QObject>
#include <functional>
#include <map>

class QWidget;
class TEditVyr;

// The number a field shows, thousands separators and all; 0 when it holds none.
double ValorDoCampo(const TEditVyr &aCampo);

class TEventosCampos : public QObject {
    Q_OBJECT
public:
    explicit TEventosCampos(QObject *aDono) : QObject(aDono) {}

    // The handler answers true when it took the key (the control then never sees it).
    void AoTeclar(QWidget *aCampo, std::function<bool(int aTecla)> aHandler);
    void AoEntrar(QWidget *aCampo, std::function<void()> aHandler);
    void AoSair(QWidget *aCampo, std::function<void()> aHandler);
    // Enter (and Down) to the next control, Up to the previous, Esc to the previous or to aEsc; with
    // semSetas the arrows stay with the control.
    void Navegar(QWidget *aCampo, bool aSemSetas, std::function<void()> aEsc = {});

    // True while a field was left and its handler has not run yet.
    bool SaidaPendente(QWidget *aCampo) const;
    // Runs the pending leave handler of the field now, if one is pending; true when it ran.
    bool ExecutarSaidaPendente(QWidget *aCampo);
    // The pending leave of the field becomes the caller's to run; true when one was pending.
    bool TomarSaidaPendente(QWidget *aCampo);
    // Gives the focus back to a field whose leaving was refused: no new entry.
    void Voltar(QWidget *aCampo);

protected:
    bool eventFilter(QObject *aObjeto, QEvent *aEvento) override;

private:
    struct THandlers {
        std::function<bool(int)> Tecla;
        std::function<void()> Entrar;
        std::function<void()> Sair;
        bool Dentro = false;
        bool Pendente = false;
    };
    THandlers &Registrar(QWidget *aCampo);
    void Sair(QWidget *aCampo);

    std::map<QObject *, THandlers> FCampos;
};
