#pragma once
// Hints as a person meets them: shown by a rest of the pointer, read as their label lays them out;
// and whether showing one opened a file.
#include <QString>

class QLabel;
class QWidget;

namespace TestUi {

// Shows the widget's hint as a rest of the pointer over its middle does; the label Qt shows it in,
// null when none shows.
QLabel *MostrarDica(QWidget &w);
// Hides the hint shown, if any.
void EsconderDica();
// The text a person reads in the hint's label: its markup laid out when Qt takes it for HTML (a
// picture reads as U+FFFC), the text itself when not.
QString TextoLido(const QLabel &dica);

// Watches one file: whether anything opened or read it since the watch began (inotify).
class TArquivoVigiado {
public:
    explicit TArquivoVigiado(const QString &aCaminho);
    ~TArquivoVigiado();
    TArquivoVigiado(const TArquivoVigiado &) = delete;
    TArquivoVigiado &operator=(const TArquivoVigiado &) = delete;
    bool Valido() const { return FWatch >= 0; }
    // True when an open or a read was reported since the watch began; never waits.
    bool Aberto();

private:
    int FFd = -1, FWatch = -1;
    bool FAberto = false;
};

}  // namespace TestUi
