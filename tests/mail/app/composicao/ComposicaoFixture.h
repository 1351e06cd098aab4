#pragma once
// The ERP tables with the users of the composer's tests: G1 (ANA, BETO, CAIO inactive) with the
// right to write on FCORREIO, G2 (DINO, FALHA whose rows the log database refuses, EVA), and the
// mail numbers starting at 1.
#include "MailErpFixture.h"
#include "Ui.Messages.h"

// The users and groups of the composer's tests, with the right to write and print on FCORREIO for G1.
inline std::vector<QString> UsuariosComposicao()
{
    return {QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (1, 1, 'ANA', 'G1', 'ATIVO')"),
            QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (2, 1, 'BETO', 'G1', NULL)"),
            QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (3, 1, 'CAIO', 'G1', 'INATIVO')"),
            QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (4, 1, 'DINO', 'G2', 'ATIVO')"),
            QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (5, 1, 'FALHA', 'G2', 'ATIVO')"),
            QStringLiteral("INSERT INTO USR (ID, EMPCODIGO, NOME, GRUNOME, STATUS) VALUES (6, 1, 'EVA', 'G2', 'ATIVO')"),
            QStringLiteral("INSERT INTO GRU (ID, EMPCODIGO, NOME) VALUES (1, 1, 'G1')"),
            QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, FORMULARIO, TIPOACESSO, IMPRESSAO, EXCEL) "
                           "VALUES (1, 'G1', 'FCORREIO', 'TOTAL', 'SIM', 'SIM')")};
}

// The platform's message boxes answered from a script while the fixture lives.
struct TCaixasRoteiro {
    std::shared_ptr<Ui::TScriptedMessageService> Caixas = std::make_shared<Ui::TScriptedMessageService>();
    Ui::TScopedMessageService Escopo{Caixas};
};

class ComposicaoTest : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        if (HasFatalFailure()) return;
        Principal(UsuariosComposicao());
        Log({QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
    }
    // "CONTROLE PARAUSRNOME/PARAUSRGRUPO" of every row, by number.
    std::vector<QString> Linhas() const
    {
        return ColunaLog(QStringLiteral("SELECT CONTROLE || ' ' || PARAUSRNOME || '/' || COALESCE(PARAUSRGRUPO, '-') "
                                        "FROM CORREIO ORDER BY CONTROLE"));
    }
};
