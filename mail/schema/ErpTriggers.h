#pragma once
// The ERP's business triggers: the named ones and one closed-period trigger per table that the
// company submits to accounting closing. Each is created only when no trigger of its name exists
// on its table; an existing trigger is never replaced.
#include <QString>
#include <QStringList>
#include <vector>

namespace ErpSchema {

struct TGatilho {
    QString Nome;
    QString Tabela;
    QString Disparo;   // "ACTIVE AFTER INSERT OR UPDATE POSITION 1"
    QString Variaveis; // DECLARE VARIABLE lines
    QString Corpo;     // BEGIN ... END
};

// The named triggers, in creation order.
const std::vector<TGatilho> &ErpGatilhos();
// The statement that creates a named trigger.
QString TextoGatilho(const TGatilho &g);
// The statement that creates the closed-period trigger of a table.
QString TextoGatilhoEncerramento(const QString &tabela);
// The statement that lists the tables under closing for a company code (an SQL number literal).
QString ConsultaTabelasEncerramento(const QString &codigoEmpresaSQL);

}  // namespace ErpSchema
