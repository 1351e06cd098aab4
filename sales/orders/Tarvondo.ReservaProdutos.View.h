#pragma once
// The open stock reservations and orders on demand of the local table REP; a sales representative
// releases here a reservation made outside the program.
#include "Infra.QueryEngine.Contract.h"
#include "Tarvondo.JanelaPedido.h"

class QLabel;
class QPushButton;
class TDadosSessao;
class TDBGridVyr;

class TFormReservaProduto : public TJanelaPedido {
    Q_OBJECT
public:
    TFormReservaProduto(QWidget *aOwner, TDadosSessao &aSessao);
    ~TFormReservaProduto() override;

    QLabel *LabelPedidos;
    TDBGridVyr *DBGridRep;
    QPushButton *BOTAOBAIXAR;
    QPushButton *BOTAOCANCELA;

protected:
    void FormShow() override { CarregarReservas(); }

private:
    void CarregarReservas();
    void AtualizarBotaoBaixar();
    void BOTAOBAIXARClick();
    void BaixarReserva();

    TDadosSessao &FSessao;
    IQueryEnginePtr FQueryPesquisarRep;
};
