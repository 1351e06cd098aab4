#pragma once
// Small text, value, password and system helpers of the mail program. Plain routines without state.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

// True when the text is empty or holds only blanks (' '); a tab is not a blank here.
bool TextoEmBranco(const QString &texto);
// The digits '0'..'9' of the text in order; "0" when there are none and zeroQuandoVazio is set.
QString ExtraiNumeros(const QString &texto, bool zeroQuandoVazio);
// The letters 'A'..'Z' and 'a'..'z' of the text in order; accented letters are left out.
QString ExtraiLetras(const QString &texto);
// Splits at the delimiter only (blanks do not split); an item that starts with '"' runs to its
// closing quote, with "" standing for one quote. A trailing delimiter gives a last, empty item.
void SeparaTextoDelimitado(QChar delimitador, const QString &texto, QStringList &lista);
// Scrambles a password with a key: character i is combined with key character i mod key length,
// unchanged when both are equal, else their exclusive or. Its own inverse. EArgumentException for
// an empty key.
QString EmbaralhaSenha(const QString &texto, const QString &chave);
QVariant IIfVariant(bool condicao, const QVariant &seVerdadeiro, const QVariant &seFalso);

// One running process: its executable's path (empty when the system does not show it), its first
// argument and its real user id (-1 when unknown).
struct TProcessoSistema {
    QString Executavel;
    QString Argumento0;
    qint64 Uid = -1;
};
using TListaProcessos = std::function<std::vector<TProcessoSistema>()>;
// The processes running now: from /proc, or from the list put in place (tests).
std::vector<TProcessoSistema> ProcessosEmExecucao();
// Puts a list in place (empty: /proc again) and returns the one it replaced.
TListaProcessos DefineListaProcessos(TListaProcessos lista);

// Whether a running process's executable or first argument, as file name (after the last '/' or
// '\') or full path, equals `programa` without regard to case. soDoUsuario: only processes of this
// process's user count.
bool ProcessoEmExecucao(const QString &programa, bool soDoUsuario = false);
// Deletes every file of the folder (which ends with a path delimiter) matching the mask ("*.tmp").
void ApagaArquivos(const QString &pasta, const QString &mascara);
// The Windows version code of the system: 0 here, as for any system that is not Windows.
int VersaoWindows();
