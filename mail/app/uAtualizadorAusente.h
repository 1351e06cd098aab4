#pragma once
// The schema updater this build hands to the start-up until the real one joins the program: every
// step fails with "schema updater not built", so the start-up stops with that reason.
#include "uAtualizadorEsquema.h"

class TAtualizadorAusente : public IAtualizadorEsquema {
public:
    void CriaBanco(const QString &caminho, const QString &nomeBanco) override;
    void MostraSplash() override;
    void VERIFICA_TABELAS1() override;
    void CRIA_REGISTROS_PADROES() override;
};
