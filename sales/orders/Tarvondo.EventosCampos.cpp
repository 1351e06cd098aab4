/*
 * Watches the fields of a window through one event filter and calls the handlers registered for
 * each. The map holds two flags per field: Dentro says the focus counts as inside, Pendente that a
 * leave handler is waiting. Losing the focus only sets Pendente and queues a call; Sair,
 * ExecutarSaidaPendente or TomarSaidaPendente then clears it, whichever comes first.
 */
#include "Tarvondo.EventosCampos.h"

#include "EditVyr.h"
#include "Rtl.SysUtils.h"
#include "U_FUNCOES.Gerais.h"
#include "Ui.Focus.h"
#include "Ui.Messages.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Dots are dropped as thousands separators, so "1.234,50" reaches the conversion as "1234,50".
double ValorDoCampo(const TEditVyr &aCampo)
{
    return Rtl::StrToFloatDef(QString(aCampo.Text()).remove(QLatin1Char('.')).trimmed(), 0);
}

// The filter is installed once, however many handlers a field gets. The entry is erased with the
// widget, so a later one at the same address does not inherit its handlers.
TEventosCampos::THandlers &TEventosCampos::Registrar(QWidget *aCampo)
{
    auto [it, novo] = FCampos.try_emplace(aCampo);
    if (novo) {
        aCampo->installEventFilter(this);
        connect(aCampo, &QObject::destroyed, this, [this, aCampo] { FCampos.erase(aCampo); });
    }
    return it->second;
}

void TEventosCampos::AoTeclar(QWidget *aCampo, std::function<bool(int)> aHandler) { Registrar(aCampo).Tecla = std::move(aHandler); }
void TEventosCampos::AoEntrar(QWidget *aCampo, std::function<void()> aHandler) { Registrar(aCampo).Entrar = std::move(aHandler); }
void TEventosCampos::AoSair(QWidget *aCampo, std::function<void()> aHandler) { Registrar(aCampo).Sair = std::move(aHandler); }

void TEventosCampos::Navegar(QWidget *aCampo, bool aSemSetas, std::function<void()> aEsc)
{
    // This takes the field's single key handler, replacing one set earlier by AoTeclar.
    AoTeclar(aCampo, [aCampo, aSemSetas, aEsc = std::move(aEsc)](int tecla) {
        if (tecla == Qt::Key_Escape && aEsc) {
            aEsc();
            return true;
        }
        const bool move = tecla == Qt::Key_Return || tecla == Qt::Key_Enter || tecla == Qt::Key_Escape ||
                          (!aSemSetas && (tecla == Qt::Key_Down || tecla == Qt::Key_Up));
        if (!move) return false;
        NavegaTeclado(*aCampo, tecla, false, aSemSetas);
        return true;
    });
}

bool TEventosCampos::SaidaPendente(QWidget *aCampo) const
{
    auto it = FCampos.find(aCampo);
    return it != FCampos.end() && it->second.Pendente;
}

bool TEventosCampos::ExecutarSaidaPendente(QWidget *aCampo)
{
    if (!SaidaPendente(aCampo)) return false;
    Sair(aCampo);
    return true;
}

bool TEventosCampos::TomarSaidaPendente(QWidget *aCampo)
{
    auto it = FCampos.find(aCampo);
    if (it == FCampos.end() || !it->second.Pendente) return false;
    // The queued call finds the flag cleared and does nothing, so the handler does not run a
    // second time.
    it->second.Pendente = false;
    return true;
}

void TEventosCampos::Voltar(QWidget *aCampo)
{
    if (!Ui::CanFocus(aCampo)) return;
    // Set before the focus moves, so that FocusIn sees a stay in progress and does not call
    // Entrar.
    Registrar(aCampo).Dentro = true;
    aCampo->setFocus(Qt::OtherFocusReason);
}

void TEventosCampos::Sair(QWidget *aCampo)
{
    auto it = FCampos.find(aCampo);
    if (it == FCampos.end() || !it->second.Pendente) return;
    // Cleared before the handler runs, since a box shown by it processes events and could
    // otherwise start the same leave again.
    it->second.Pendente = false;
    if (it->second.Sair) Ui::Guarded(it->second.Sair);
}

bool TEventosCampos::eventFilter(QObject *aObjeto, QEvent *aEvento)
{
    auto it = FCampos.find(aObjeto);
    if (it == FCampos.end()) return false;
    THandlers &h = it->second;
    switch (aEvento->type()) {
    case QEvent::KeyPress: {
        if (!h.Tecla) return false;
        const int tecla = static_cast<QKeyEvent *>(aEvento)->key();
        bool tomada = false;
        Ui::Guarded([&] { tomada = h.Tecla(tecla); });
        return tomada;
    }
    case QEvent::FocusIn: {
        // Back after leaving, before the deferred handler ran: the same stay goes on.
        if (h.Dentro || !Ui::LeavesControl(static_cast<QFocusEvent *>(aEvento)->reason())) return false;
        h.Dentro = true;
        if (h.Pendente) return false;
        if (h.Entrar) Ui::Guarded(h.Entrar);
        return false;
    }
    case QEvent::FocusOut: {
        if (!h.Dentro || !Ui::LeavesControl(static_cast<QFocusEvent *>(aEvento)->reason())) return false;
        h.Dentro = false;
        if (!h.Sair) return false;
        h.Pendente = true;
        // The guarded pointer turns null if the field is destroyed before the queued call runs.
        QPointer<QWidget> campo = static_cast<QWidget *>(aObjeto);
        QTimer::singleShot(0, this, [this, campo] {
            if (campo) Sair(campo);
        });
        return false;
    }
    default: return false;
    }
}
