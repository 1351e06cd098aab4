#pragma once
// The window that shows a download run table by table. Automatic mode starts the run when the window
// first shows; manual mode first lets the user ask for full downloads of products and customers. The
// window may be closed (hidden) while the run goes on and shown again later.
#include "Tarvondo.Database.Update.FrameProgresso.h"
#include "Tarvondo.Sincronizacao.Enums.h"

#include <QDialog>
#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TAtualizacaoBancoLocal;
class TDadosSessao;

// The box that tells how a download ended (the thread's end message), as the window shows it when
// the run ends before it; the main window shows the same for a run that did not end well behind it.
void MostrarTerminoAtualizacao(const QString &aMensagem);

class TFormDatabaseUpdate : public QDialog {
public:
    TFormDatabaseUpdate(QWidget *AOwner, TDadosSessao &aSessao, TAtualizacaoBancoLocal &aAtualizacaoBancoLocal,
                        bool aAtualizarManual);

    void FormShow();
    void botaoIniciarClick();
    void botaoFecharTelaClick();

    // The frame of a table; null for tables without one or before the frames exist.
    TFrameDatabaseUpdateProgresso *Frame(TTabelaSincronismo aTabela) const;
    bool CriouFrames() const { return FCriouFrames; }
    // A report of the thread: the frame of its table shows it; tables without a frame change nothing.
    void ProgressoAtualizacao(TTabelaSincronismo aTabela, const QString &aMensagem, int aTotal, bool aAvancar,
                              TEstagioSincronismo aEstagio);

    QWidget *painelIniciarAtualizacao;
    QPushButton *botaoIniciar;
    QCheckBox *CheckBoxForcarAtualizacaoGeralProdutos;
    QCheckBox *CheckBoxForcarAtualizacaoGeralClientes;
    QLabel *labelDataUltimaAtualizacao;
    QWidget *painelBotaoFechar;
    QPushButton *botaoFecharTela;
    QScrollArea *ScrollBox1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CriarFrames();
    void AtualizarFrame(TFrameDatabaseUpdateProgresso *aFrame, const QString &aMensagem, int aTotal, bool aAvancar,
                        TEstagioSincronismo aEstagio);
    void AtualizarBotaoFechar();
    void MostrarDataUltimaAtualizacao();
    void Terminou(const QString &aMensagem);

    TAtualizacaoBancoLocal &FAtualizacaoBancoLocal;
    std::map<TTabelaSincronismo, TFrameDatabaseUpdateProgresso *> FFrames;
    bool FAtualizarManual;
    TDadosSessao &FSessao;
    bool FCriouFrames = false;
    QWidget *FConteudo = nullptr;
    QVBoxLayout *FLayoutFrames = nullptr;
    TFrameDatabaseUpdateProgresso *FUltimoFrame = nullptr;
    TEstagioSincronismo FUltimoEstagio = TEstagioSincronismo::EmAndamento;
};
