#pragma once
// The credit sheet: writes a request file for a customer and a period, delivers it by upload to the
// backend and/or by e-mail to the distributor's support mailbox (the main window's connection
// options decide), and fetches the reply files into the replies folder, from where the desktop
// opens them.
#include "Infra.Configuracoes.h"
#include "Tarvondo.Relatorio.Saida.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>
#include <utility>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TCliente;
class TDadosSessao;
class TEditVyr;
class ITelaPrincipal;
class IRequisicaoBackend;

namespace Configuracoes {
// The distributor's support mailbox that receives requests by e-mail; empty: none (said when asked).
inline constexpr TConfiguracao EmailSuporte{"Email", "Suporte", ""};
}  // namespace Configuracoes

class TFFICHAFINAN : public QDialog {
    Q_OBJECT
public:
    // The customer stays the caller's.
    TFFICHAFINAN(ITelaPrincipal &aTela, const TCliente &aCliente, TDadosSessao &aSessao);

    // "r" + the seller code padded to 3 + the send number with seven digits + ".fin"; a seller code
    // of more than 3 digits is refused naming it (cut, two sellers would share names).
    static QString NomeArquivoSolicitacao(int aCodigoVendedor, int aNumeroEnvio);
    // A reply name the backend lists may become a file name here: a plain base name of at most 100
    // characters, without separators, "..", or control characters.
    static bool NomeRetornoValido(const QString &aNome);

    // Blocks the window for the milliseconds given (after the file is moved); tests record instead.
    std::function<void(int)> Esperar;
    // Opens a stored reply.
    IAbridorArquivoPtr Abridor;

    QLabel *LabelPedidos = nullptr;
    TEditVyr *EditCODCLI = nullptr, *EditCODNOME = nullptr, *EditCIDADE = nullptr, *EditUF = nullptr, *EditFONE = nullptr;
    TEditVyr *DateEditPERINI = nullptr, *DateEditPERFIN = nullptr;
    QWidget *Panel2 = nullptr;
    QPlainTextEdit *memoRETORNO = nullptr;
    QLabel *WSTATUS = nullptr;
    QListWidget *ListBox1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *ButtonENVIARSOLICITACAO = nullptr, *ButtonVERIFICARRETORNO = nullptr, *ButtonFECHAR = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormShow();
    void ButtonENVIARSOLICITACAOClick();
    void ButtonVERIFICARRETORNOClick();
    void AbrirRetorno();

    // Writes the request file in the working folder and returns its name.
    QString GravarSolicitacao();
    bool EnviarPorServico(const QString &aNome);
    bool EnviarPorEmail(const QString &aNome);
    void Mover(const QString &aNome);
    void BaixarRetornos();
    std::shared_ptr<IRequisicaoBackend> RequisicaoRetorno(const QString &aRecurso,
                                                          const std::vector<std::pair<QString, QString>> &aParametros);
    void Status(const QString &aTexto);

    ITelaPrincipal &FTela;
    const TCliente &FCliente;
    TDadosSessao &FSessao;
};
