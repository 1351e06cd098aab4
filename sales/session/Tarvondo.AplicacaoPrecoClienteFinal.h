#pragma once
// The end-customer mark-up: sets the three adjusted prices of every product of PRO from the
// downloaded prices and a percentage, rewriting only the rows whose adjusted prices change.
#include <QString>

class TDadosSessao;

class TDbEngineAbstract;

class TAplicacaoPrecoClienteFinal {
public:
    explicit TAplicacaoPrecoClienteFinal(TDadosSessao &aSessao) : FSessao(aSessao) {}

    // aPercentual as 15 for 15 %; it acts as rounded to two decimals of the factor (12.5 -> 0.13).
    // Database errors propagate unchanged.
    void AplicarAcrescimo(double aPercentual);
    // The same on another attachment to the local file (the download thread's own).
    void AplicarAcrescimo(double aPercentual, TDbEngineAbstract *aBanco);

    // The factor as it goes into the statement: "0.10" for 10, always with a point.
    static QString TextoFator(double aPercentual);

private:
    TDadosSessao &FSessao;
};
