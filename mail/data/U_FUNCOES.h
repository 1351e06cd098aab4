#pragma once
// The shared SQL text, the SQL and error logs, the CONFIG.INI reader with the database start-up,
// and the server reachability test.
#include "Rtl.DateTime.h"
#include <QString>
#include <QStringList>

// The shared SQL text: one buffer for the whole program, filled line by line right before the call
// that runs it. Its text is the lines joined by carriage return and line feed. Holds the one line
// "MemoCOMANDO" until first cleared.
QStringList &MemoCOMANDO();
QString TextoComandoSQL();
void LimpaComandoSQL();
void AdicionaComandoSQL(const QString &linha);

// The SQL log: when GravaLog is "SIM", appends the record of a statement to
// PastaServidor + "LOG\" + Terminal + "LOGSQL" + YYYYMMDD + ".TXT". An empty text logs MemoCOMANDO.
// A failure to write is shown and the caller goes on.
void GravaLogSQL(const QString &Comando = {});
// The error log: appends `primeiraLinha`, then `comando`, then "-" to "ERP_" + MMDD + ".LOG" in the
// working folder. Failures are ignored.
void GravaLogErro(const QString &primeiraLinha, const QString &comando);
// Appends the lines to a log in CP1252 with CR LF; false with the reason on failure. Nothing at the
// name but a plain file of one name is written (a link, a FIFO, a folder are refused at once); a log
// made new in a folder its group shares is that group's to write too.
bool AcrescentaAoArquivo(const QString &arquivo, const QStringList &linhas, QString &erro);
// The current date and time as the logs write them ("dd/mm/yyyy hh:nn:ss").
QString DataHoraLog();

// The lines of CONFIG.INI in the working folder (CP1252, or UTF-8 or UTF-16 after a byte-order
// mark; CR LF or LF). Raises when it is missing.
QStringList LeArquivoConfig();
bool ArquivoConfigExiste();
// A file at the path (CONFIG.INI's backslashes taken as separators), its name compared without regard
// to case when the exact one is missing.
bool ArquivoExiste(const QString &caminho);
QString CaminhoArquivoConfig();  // the file's path (its letters as found on disk)
// One line of CONFIG.INI in its fixed columns: area 1-3, key 10-19 (trimmed), value from 21
// (trimmed, at most `largura` characters).
QString AreaLinhaConfig(const QString &linha);
QString ChaveLinhaConfig(const QString &linha);
QString ValorLinhaConfig(const QString &linha, int largura = 100);

// The server, port and database folder of a BDADOSPATH location.
struct TLocalBanco {
    QString Servidor;  // host, "localhost" when the location names none
    int Porta = 3050;
    QString Pasta;     // the folder on the server
    bool TemServidor = false;  // the location names a host
    bool MantemPasta = false;  // no colon: the folder stays as PASTABANCO gives it
};
TLocalBanco DerivaLocalBanco(const QString &caminhoBanco);
// Whether the text before the colon of a database location names a server ("host[/port]") and not
// a drive letter: four digits or two letters in it.
bool PrefixoNomeiaServidor(const QString &prefixo);
// Empty once characters up to the space are cut from both ends.
bool Branco(const QString &s);
// "DADOS.FDB" -> "DADOSIMG.FDB" with sufixo "IMG.FDB"; every ".FDB" goes, in any letter case.
QString NomeBancoDerivado(const QString &bancoDados, const QString &sufixo);

// Loads the program's settings file (AjustesBanco), reads CONFIG.INI for the work area, connects
// the three databases and brings the schema up to date when the program is newer than the version
// recorded in PAR. False when the user declines to create a missing main database or the main
// database does not connect; configuration faults end the process (EncerraAplicacao).
bool LeConfiguracao(const QString &AreaTrabalho);


// Whether a TCP connection to the server opens within the settings' time-out. On failure asks
// whether to try again ("Sem conexão"); "Não" ends the process. Port 0 or less: 3050.
bool TestaConexaoServidor(const QString &host, int porta);

// A date in the Brazilian short format; 0 when it is not one.
TDateTime TextoParaData(const QString &texto);
