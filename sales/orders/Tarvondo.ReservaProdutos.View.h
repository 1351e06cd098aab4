#pragma once
// The open stock reservations and orders on demand of the local table REP; a sales representative
// releases here a reservation made outside the program.
#include "Infra.QueryEngine.Contract.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TDadosSessao;
class TDBGridVyr;

class TFormReservaProduto : public QDialog {
    Q_OBJECT
public:
    TFormReservaProduto(QWidget *aOwner, TDadosSessao &aSessao);
    ~TFormReservaProduto() override;

    QLabel *LabelPedidos;
    TDBGridVyr *DBGridRep;
    QPushButton *BOTAOBAIXAR;
    QPushButton *BOTAOCANCELA;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void CarregarReservas();
    void AtualizarBotaoBaixar();
    void BOTAOBAIXARClick();
    void BaixarReserva();

    TDadosSessao &FSessao;
    IQueryEnginePtr FQueryPesquisarRep;
    bool FMostrado = false;
};
