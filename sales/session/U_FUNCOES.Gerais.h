#pragma once
// The general routines of the sales program's forms: rounding, leading zeros, digits of a text,
// delimited lists, e-mail lists, combo-box checks, keyboard moves between controls and handing a
// message to the mail client. Plain routines without state; main thread only.
#include <QChar>
#include <QString>
#include <QStringList>

class QWidget;

// Rounds half away from zero to `casas` decimals, after taking the value x 10^casas through its
// 15-digit text so that the multiplication's noise goes (2.675 to 2 decimals is 2.68).
double Arredonda(int casas, double valor);
// Zeros on the left up to `tamanho` characters; a longer text stays whole (cutting it would turn
// one code into another). The text is not trimmed.
QString ZerosAEsquerda(const QString &texto, int tamanho);
// The digits of the text; "0" when there are none and zeroSeVazio is set.
QString ExtraiNumeros(const QString &texto, bool zeroSeVazio = false);
// Splits at the delimiter only, double-quoted items kept whole; a trailing delimiter gives a last
// empty item.
void SeparaTextoDelimitado(QChar delimitador, const QString &texto, QStringList &lista);
// Checks a ';'-separated list of addresses: one line per fault in `mensagem` (CR LF after each),
// shown under "Atenção" when `exibir`; with `recusarDominioProprio` the distributor's own domain
// (a setting; empty refuses nothing) is refused. True when no fault was found.
bool ValidaListaEmail(const QString &lista, QString &mensagem, bool exibir, bool recusarDominioProprio);
// A combo box whose text must be one of its items: "Opção inválida!" when `avisar`.
bool ValidaComboBox(QWidget *combo, bool avisar);
// Enter/Down to the next control, Escape/Up to the previous (no arrows with semSetas); Escape closes
// a form when asked. The key is returned unchanged.
int NavegaTeclado(QWidget &controle, int tecla, bool fecharComEsc, bool semSetas);
// Opens the user's mail client with a new message ("xdg-email"): -1 when the client cannot be
// started, else its exit status (0: handed over).
int EnviaEmailMAPI(const QString &remetente, const QString &destinatario, const QString &assunto,
                   const QString &corpo, const QString &anexo, bool comDialogo);
