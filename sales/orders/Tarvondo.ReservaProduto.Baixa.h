#pragma once
// Releasing ("baixar") one stock reservation: at the backend, then in the local table REP.
#include <QString>

class TDadosSessao;

// POST "/reservaProduto/baixar"; any answer but 200 raises aPrefixoFalha + the reply's text.
void BaixarReservaNaPlataforma(TDadosSessao &aSessao, int aControle, int aVenCodigo, const QString &aPrefixoFalha);
// The local row of that reservation becomes "BAIXADO".
void MarcarReservaBaixada(TDadosSessao &aSessao, int aControle);
