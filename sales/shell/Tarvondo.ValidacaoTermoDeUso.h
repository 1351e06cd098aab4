#pragma once
// The terms of use the backend publishes: whether a new version exists, its download into the local
// copy and the record of the user's acceptance, in the backend and in USUARIO.ACEITOU_TERMOS.
// The local copy lives only in the user's data folder (the program folder may be read-only); a copy
// in the program folder is ignored.
#include <QString>

class TDadosSessao;

class TValidacaoTermosDeUso {
public:
    explicit TValidacaoTermosDeUso(TDadosSessao &aSessao);

    // True when the backend publishes a digest other than the local copy's; then the copy is deleted
    // and the user's flag becomes 'NAO'. A failed check is logged and counts as no new version.
    bool ExisteNovoTermo();
    // GET "/termosDeUso" into the local copy; true on 200.
    bool ObterTermoDeUso();
    // POST "/aceitarTermoDeUso/{md5}" with the local copy's digest; on 200 the flag becomes 'SIM'.
    bool AceitarTermo();
    // Why the last acceptance was refused, as the backend put it (empty after a success).
    const QString &MotivoRecusa() const { return FMotivoRecusa; }

    // "<user's data folder>/TERMOS DE USO TARVONDO.rtf".
    static QString ArquivoTermo();

private:
    // MD5 of the whole file as 32 upper-case hexadecimal digits; empty when the file is missing.
    static QString CalcularHashArquivo(const QString &aArquivo);
    void GravarAceite(const QString &aValor);

    TDadosSessao &FSessao;
    QString FMotivoRecusa;
};
