#pragma once
// The status line of a long task that runs on the interface thread (a schema check): one line that
// shows each text as it comes and keeps the window alive meanwhile.
#include <QElapsedTimer>
#include <QLabel>
#include <QString>

namespace Ui {

class TLinhaStatus : public QLabel {
public:
    explicit TLinhaStatus(QWidget *parent = nullptr);

    // Shows the text (a longer one loses its middle, so that its start and its end both stay
    // readable) and takes pending events, at most once per IntervaloEventosMs: a check sets thousands
    // of texts, and repainting for every one of them would cost more than the check.
    void Define(const QString &texto);
    static constexpr int IntervaloEventosMs = 40;
    // Another interval (0: events at every text).
    void DefinirIntervaloEventos(int ms) { FIntervalo = ms; }
    QString Texto() const { return FTexto; }  // whole, as set

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void Mostrar();
    QString FTexto;
    int FIntervalo = IntervaloEventosMs;
    QElapsedTimer FUltimosEventos;
};

}  // namespace Ui
