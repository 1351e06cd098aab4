/*
 * Builds the PL/SQL-like text of the database triggers that keep totals, copied descriptions,
 * settlement dates and balance checks up to date inside Firebird. Small helpers produce SQL
 * fragments (month key, add to a row, take back from a row, cash and credit sums), and Monta joins
 * them into one declaration block and one body per trigger. The fragments share PSQL variables by
 * name, so a body works only if its declaration block holds every W variable its fragments use and
 * if they are set before they are read. ErpGatilhos builds the list once, and TextoGatilho turns
 * an entry into a CREATE TRIGGER statement. The triggers guarding closed rows are made separately,
 * from a table name.
 */
#include "ErpTriggers.h"
#include <utility>

namespace ErpSchema {

namespace {

using TPares = std::vector<std::pair<QString, QString>>;  // column, expression

// Variables that Mes fills, plus WQTDE, which Soma uses for its row count. A body that calls
// either helper needs these declared; a trigger with Soma but no month key, such as
// MVS_SETTOTVENDA, declares WQTDE itself.
const QString VarMes = QStringLiteral(
    "DECLARE VARIABLE WANO INTEGER;\n"
    "DECLARE VARIABLE WMES SMALLINT;\n"
    "DECLARE VARIABLE WANOMES VARCHAR(6);\n"
    "DECLARE VARIABLE WQTDE INTEGER;\n");

// The month key of a date: year, two-digit month, and both run together.
QString Mes(const QString &data) {
    // For a date in March 2024 this gives WANO 2024, WMES 3 and WANOMES '202403'. The zero padding
    // keeps the key at six characters, so months compare in date order as text. These are PSQL
    // statements, so they must stand in the body before any fragment that reads :WANOMES, :WANO or
    // :WMES. A null date makes all three null.
    return QStringLiteral("WANO = EXTRACT(YEAR FROM %1);\n"
                          "WMES = EXTRACT(MONTH FROM %1);\n"
                          "WANOMES = CAST(WANO AS VARCHAR(4)) || LPAD(CAST(WMES AS VARCHAR(2)), 2, '0');\n")
        .arg(data);
}

// Joins the key pairs into a WHERE condition, for example PROCODIGO = NEW.PROCODIGO AND EMPCODIGO
// = NEW.EMPCODIGO. The key needs at least one pair, since an empty list would leave a bare WHERE.
// The test is a plain equals, so a null key value matches no row.
QString Onde(const TPares &chave) {
    QStringList w;
    for (const auto &[c, e] : chave) w << c + QStringLiteral(" = ") + e;
    return w.join(QStringLiteral(" AND "));
}

// Adds the amounts to the target row of the key, creating it when there is none. A null amount
// adds nothing.
QString Soma(const QString &tabela, const TPares &chave, const TPares &extras, const TPares &valores) {
    // Three parallel lists: cols and vals must stay in the same order, because the INSERT pairs
    // them by position, while sets serves the UPDATE branch.
    QStringList cols, vals, sets;
    // Key and extra columns are written only when the row is created. The extras, such as ANO and
    // MES, are not part of the search and stay as they are on later updates.
    for (const auto *l : {&chave, &extras})
        for (const auto &[c, e] : *l) cols << c, vals << e;
    // Expressions are pasted as SQL text inside DML statements, so a PSQL variable must arrive
    // with its colon (:WVALOR), while NEW and OLD columns go without one.
    for (const auto &[c, e] : valores) {
        cols << c;
        vals << QStringLiteral("COALESCE(%1, 0)").arg(e);
        // With QTDEPERDA and NEW.QTDEPERDIDA this reads QTDEPERDA = COALESCE(QTDEPERDA, 0) +
        // COALESCE(NEW.QTDEPERDIDA, 0). Both sides need the COALESCE, because a null on either one
        // would turn the whole stored total into null.
        sets << QStringLiteral("%1 = COALESCE(%1, 0) + COALESCE(%2, 0)").arg(c, e);
    }
    // The count decides between insert and update, and it overwrites WQTDE each time, so a body
    // must not keep a value of its own there across a Soma. The multi-argument arg fills all
    // places in one pass, so a percent sign inside a pasted expression is not taken for another
    // placeholder.
    return QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 INTO :WQTDE;\n"
                          "IF (WQTDE = 0) THEN\n"
                          "  INSERT INTO %1 (%3) VALUES (%4);\n"
                          "ELSE\n"
                          "  UPDATE %1 SET %5 WHERE %2;\n")
        .arg(tabela, Onde(chave), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")),
             sets.join(QStringLiteral(", ")));
}

// Takes the amounts back from the target row of the key; no row is created.
QString Subtrai(const QString &tabela, const TPares &chave, const TPares &valores) {
    QStringList sets;
    for (const auto &[c, e] : valores) sets << QStringLiteral("%1 = COALESCE(%1, 0) - COALESCE(%2, 0)").arg(c, e);
    // With no matching row the UPDATE changes nothing and raises no error. That is why no extra
    // columns are needed here, unlike in Soma. The total has no floor at zero.
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3;\n").arg(tabela, sets.join(QStringLiteral(", ")), Onde(chave));
}

// Year and month as separate columns, stored beside ANOMES when Soma creates a monthly row. They
// read the variables set by Mes.
const TPares MesExtras{{QStringLiteral("ANO"), QStringLiteral(":WANO")}, {QStringLiteral("MES"), QStringLiteral(":WMES")}};

// Product statistics of a month.
TPares ChavePro(const QString &emp, const QString &pro) {
    // One row per product, company and month. Adding and taking back share this key, so both reach
    // the same row as long as the body has run Mes on the same date beforehand.
    return {{QStringLiteral("PROCODIGO"), pro}, {QStringLiteral("EMPCODIGO"), emp}, {QStringLiteral("ANOMES"), QStringLiteral(":WANOMES")}};
}
QString SomaPro(const QString &emp, const QString &pro, const TPares &v) {
    return Soma(QStringLiteral("PROANAPDC"), ChavePro(emp, pro), MesExtras, v);
}
QString SubtraiPro(const QString &emp, const QString &pro, const TPares &v) {
    return Subtrai(QStringLiteral("PROANAPDC"), ChavePro(emp, pro), v);
}

// Seller per month and per day.
QString SomaVendedor(const QString &valor) {
    // Two Soma blocks in a row: the month total is keyed by ANOMES, the day total by DIA with the
    // month columns as extras. The body must have set WVEN, WEMP and WDIA and run Mes first. WQTDE
    // is reused by the second block, which is fine because the first has finished with it.
    return Soma(QStringLiteral("VENMETA"),
                {{QStringLiteral("VENCODIGO"), QStringLiteral(":WVEN")}, {QStringLiteral("EMPCODIGO"), QStringLiteral(":WEMP")},
                 {QStringLiteral("ANOMES"), QStringLiteral(":WANOMES")}},
                MesExtras, {{QStringLiteral("VLRREALIZADO"), valor}})
        + Soma(QStringLiteral("VENMETADIARIA"),
               {{QStringLiteral("VENCODIGO"), QStringLiteral(":WVEN")}, {QStringLiteral("EMPCODIGO"), QStringLiteral(":WEMP")},
                {QStringLiteral("DIA"), QStringLiteral(":WDIA")}},
               {{QStringLiteral("ANO"), QStringLiteral(":WANO")}, {QStringLiteral("MES"), QStringLiteral(":WMES")},
                {QStringLiteral("ANOMES"), QStringLiteral(":WANOMES")}},
               {{QStringLiteral("VLRREALIZADODIARIO"), valor}});
}
// Mirror of SomaVendedor on the same two tables and keys. The keys are written out in both
// methods, so a change to one must be made in the other or an undo will miss the row that was
// added to.
QString SubtraiVendedor(const QString &valor) {
    return Subtrai(QStringLiteral("VENMETA"),
                   {{QStringLiteral("VENCODIGO"), QStringLiteral(":WVEN")}, {QStringLiteral("EMPCODIGO"), QStringLiteral(":WEMP")},
                    {QStringLiteral("ANOMES"), QStringLiteral(":WANOMES")}},
                   {{QStringLiteral("VLRREALIZADO"), valor}})
        + Subtrai(QStringLiteral("VENMETADIARIA"),
                  {{QStringLiteral("VENCODIGO"), QStringLiteral(":WVEN")}, {QStringLiteral("EMPCODIGO"), QStringLiteral(":WEMP")},
                   {QStringLiteral("DIA"), QStringLiteral(":WDIA")}},
                  {{QStringLiteral("VLRREALIZADODIARIO"), valor}});
}

// Monthly key for CADMETA, used by both MVS_SETMETASFIDELIDADE and MVE_SETMETASFIDELIDADE. The
// body sets WCAD itself, while WEMP comes from the item loop.
TPares ChaveCad() {
    return {{QStringLiteral("CADCODIGO"), QStringLiteral(":WCAD")}, {QStringLiteral("EMPCODIGO"), QStringLiteral(":WEMP")},
            {QStringLiteral("ANOMES"), QStringLiteral(":WANOMES")}};
}

// Cash and credit sums of instalments, by payment type.
QString SomaPrazos(const QString &tabela, const QString &valor, const QString &condicao) {
    // Payment type '0' counts as cash and everything else as credit. Instalments of 30 with type
    // '0' and 70 with type '1' give WAVISTA 30 and WAPRAZO 70. When no instalment matches, SUM
    // returns null for both rather than 0, and NFE_ATU_AVIS_APRA relies on this to tell that there
    // are none. The select list is credit first, matching the INTO order.
    return QStringLiteral(
               "SELECT SUM(IIF(TPP.IDPAGNFE = '0', 0, COALESCE(X.%2, 0))), SUM(IIF(TPP.IDPAGNFE = '0', COALESCE(X.%2, 0), 0))\n"
               "FROM %1 X JOIN TPP ON TPP.CODIGO = X.TPPCODIGO AND TPP.EMPCODIGO = X.EMPCODIGO\n"
               "WHERE %3\n"
               "INTO :WAPRAZO, :WAVISTA;\n")
        .arg(tabela, valor, condicao);
}

// Recomputes the parent's two totals from all its instalments instead of adding a difference, so
// running it again gives the same result. On delete only OLD holds values, hence the choice at the
// top. Each arg call fills just the literal it is attached to, which lets %1 mean the key column
// in one piece and the target table in another. Null sums are stored as 0, so removing the last
// instalment clears the totals.
QString GatilhoPrazos(const QString &origem, const QString &valor, const QString &chave, const QString &destino) {
    return QStringLiteral(
               "BEGIN\n"
               "  IF (DELETING) THEN BEGIN WCONTROLE = OLD.%1; WEMP = OLD.EMPCODIGO; END\n"
               "  ELSE BEGIN WCONTROLE = NEW.%1; WEMP = NEW.EMPCODIGO; END\n")
               .arg(chave)
        + SomaPrazos(origem, valor, QStringLiteral("X.%1 = :WCONTROLE AND X.EMPCODIGO = :WEMP").arg(chave))
        + QStringLiteral("  UPDATE %1 SET TOTALAVISTA = COALESCE(:WAVISTA, 0), TOTALAPRAZO = COALESCE(:WAPRAZO, 0)\n"
                         "  WHERE CONTROLE = :WCONTROLE AND EMPCODIGO = :WEMP;\n"
                         "END")
              .arg(destino);
}
// Declarations for the bodies made by GatilhoPrazos, which fills all four variables. WCONTROLE and
// WEMP identify the parent row and the other two receive the sums.
const QString VarPrazos = QStringLiteral(
    "DECLARE VARIABLE WCONTROLE INTEGER;\n"
    "DECLARE VARIABLE WEMP INTEGER;\n"
    "DECLARE VARIABLE WAVISTA NUMERIC(13,2);\n"
    "DECLARE VARIABLE WAPRAZO NUMERIC(13,2);\n");

// A description copied into the products that refer to the row.
QString CopiaDescricao(const QString &coluna, const QString &chave) {
    // A changed and filled abbreviation wins; otherwise a changed full description is copied. If
    // both change in one update, products get the abbreviation. IS DISTINCT FROM also notices a
    // change from or to null, which a plain <> would miss. An update that touches neither column
    // leaves PRO alone.
    return QStringLiteral(
               "BEGIN\n"
               "  IF (NEW.DESCRICAOABR IS DISTINCT FROM OLD.DESCRICAOABR AND COALESCE(NEW.DESCRICAOABR, '') <> '') THEN\n"
               "    UPDATE PRO SET %1 = NEW.DESCRICAOABR WHERE %2 = NEW.CODIGO AND EMPCODIGO = NEW.EMPCODIGO;\n"
               "  ELSE IF (NEW.DESCRICAO IS DISTINCT FROM OLD.DESCRICAO) THEN\n"
               "    UPDATE PRO SET %1 = NEW.DESCRICAO WHERE %2 = NEW.CODIGO AND EMPCODIGO = NEW.EMPCODIGO;\n"
               "END")
        .arg(coluna, chave);
}

// Raises the named exception when the column is negative, which makes the statement that fired the
// trigger fail. A null column passes, because null < 0 is unknown. The text is a PSQL string
// expression, not a bare message; when empty, the exception is raised with its own stored message.
QString Validacao(const QString &coluna, const QString &excecao, const QString &texto) {
    return QStringLiteral("  IF (NEW.%1 < 0) THEN EXCEPTION %2%3;\n").arg(coluna, excecao, texto.isEmpty() ? QString() : QLatin1Char(' ') + texto);
}

const QString Saida = QStringLiteral("  EXIT;\n");

// Works in two steps: the list file supplies name, table and firing clause, and the def calls
// below then attach variables and body by name. The result keeps the order of the list file,
// whatever the order of the def calls.
std::vector<TGatilho> Monta() {
    struct TDisparo {
        const char *Nome, *Tabela, *Disparo;
    };
    // Each row of the included list is a name, a table and a firing clause. The clause goes
    // unchanged between the table name and AS, so it carries the timing and the events. Bodies
    // that assign to NEW need a BEFORE clause there, since Firebird refuses such an assignment in
    // an AFTER trigger.
    static const TDisparo disparos[] = {
#include "ErpTriggers.List.inc"
    };
    std::vector<TGatilho> r;
    // Variables and body start empty and stay so for a listed trigger that has no def call.
    for (const auto &d : disparos)
        r.push_back({QString::fromLatin1(d.Nome), QString::fromLatin1(d.Tabela), QString::fromLatin1(d.Disparo), {}, {}});
    // Finds the entry by exact name and moves the text in, stopping at the first match. A name
    // that is not in the list is passed over without an error, so the spelling here and in the
    // list must agree.
    auto def = [&](const char *nome, QString vars, QString corpo) {
        for (auto &g : r)
            if (g.Nome == QLatin1String(nome)) {
                g.Variaveis = std::move(vars);
                g.Corpo = std::move(corpo);
                return;
            }
    };

    // Insert adds, delete takes back, and an update applies only the difference. Going from 5 to 8
    // gives WVALOR 3, which is added; going from 8 to 5 gives -3, so the fall is negated and 3 is
    // subtracted. The split matters because SomaPro can create the month row while SubtraiPro
    // cannot. The delete branch uses OLD alone, since NEW has no values there.
    def("VDP_ACUMULA_QTDE_PERDIDA", VarMes + QStringLiteral("DECLARE VARIABLE WVALOR NUMERIC(15,4);\n"),
        QStringLiteral("BEGIN\n  IF (INSERTING) THEN BEGIN\n") + Mes(QStringLiteral("NEW.DATA"))
            + SomaPro(QStringLiteral("NEW.EMPCODIGO"), QStringLiteral("NEW.PROCODIGO"), {{QStringLiteral("QTDEPERDA"), QStringLiteral("NEW.QTDEPERDIDA")}})
            + QStringLiteral("  END\n  IF (UPDATING AND NEW.QTDEPERDIDA IS DISTINCT FROM OLD.QTDEPERDIDA) THEN BEGIN\n")
            + Mes(QStringLiteral("NEW.DATA"))
            + QStringLiteral("WVALOR = COALESCE(NEW.QTDEPERDIDA, 0) - COALESCE(OLD.QTDEPERDIDA, 0);\nIF (WVALOR > 0) THEN BEGIN\n")
            + SomaPro(QStringLiteral("NEW.EMPCODIGO"), QStringLiteral("NEW.PROCODIGO"), {{QStringLiteral("QTDEPERDA"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("END ELSE IF (WVALOR < 0) THEN BEGIN\n")
            + SubtraiPro(QStringLiteral("NEW.EMPCODIGO"), QStringLiteral("NEW.PROCODIGO"), {{QStringLiteral("QTDEPERDA"), QStringLiteral("(- :WVALOR)")}})
            + QStringLiteral("END\n  END\n  IF (DELETING) THEN BEGIN\n") + Mes(QStringLiteral("OLD.DATA"))
            + SubtraiPro(QStringLiteral("OLD.EMPCODIGO"), QStringLiteral("OLD.PROCODIGO"), {{QStringLiteral("QTDEPERDA"), QStringLiteral("OLD.QTDEPERDIDA")}})
            + QStringLiteral("  END\nEND"));

    // A row counts while CLIRECMVECONTROLE is filled. On insert every OLD column is null, so a row
    // that arrives already linked is added by the same test as a later link. Clearing the link
    // takes the quantity back using the OLD date, product and quantity, which are the ones it was
    // counted under. Deleting takes back only a row that was counted.
    def("CSG_ACUMULA_QTDE_GARANTIA", VarMes,
        QStringLiteral("BEGIN\n  IF (INSERTING OR UPDATING) THEN BEGIN\n"
                       "    IF (OLD.CLIRECMVECONTROLE IS NULL AND NEW.CLIRECMVECONTROLE IS NOT NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("NEW.CLIRECDATA"))
            + SomaPro(QStringLiteral("NEW.EMPCODIGO"), QStringLiteral("NEW.PROCODIGO"), {{QStringLiteral("QTDEGARANTIA"), QStringLiteral("NEW.QTDE")}})
            + QStringLiteral("    END\n    IF (OLD.CLIRECMVECONTROLE IS NOT NULL AND NEW.CLIRECMVECONTROLE IS NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("OLD.CLIRECDATA"))
            + SubtraiPro(QStringLiteral("OLD.EMPCODIGO"), QStringLiteral("OLD.PROCODIGO"), {{QStringLiteral("QTDEGARANTIA"), QStringLiteral("OLD.QTDE")}})
            + QStringLiteral("    END\n  END\n  IF (DELETING AND OLD.CLIRECMVECONTROLE IS NOT NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("OLD.CLIRECDATA"))
            + SubtraiPro(QStringLiteral("OLD.EMPCODIGO"), QStringLiteral("OLD.PROCODIGO"), {{QStringLiteral("QTDEGARANTIA"), QStringLiteral("OLD.QTDE")}})
            + QStringLiteral("  END\nEND"));

    // Variables for the item loop. WEMP and WPRO are read from each item row, not from the header.
    const QString varItens = QStringLiteral(
        "DECLARE VARIABLE WPRO INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\nDECLARE VARIABLE WVALOR NUMERIC(15,4);\n"
        "DECLARE VARIABLE WDROP NUMERIC(15,4);\nDECLARE VARIABLE WIDESTATISTICA VARCHAR(3);\nDECLARE VARIABLE WIDDROP VARCHAR(3);\n");
    // Acts only when EFETIVADATA passes between null and filled; changing one date for another
    // matches neither branch. An operation that is not found leaves WIDESTATISTICA null, and IS
    // DISTINCT FROM 'SIM' then ends the trigger. For an item of 4, QTDEVENDA grows by 4 and
    // QTDEVENDADROP by 4 or 0, depending on WIDDROP. The undo reads the items again, so it cancels
    // the first entry exactly only while the items and the operation's flags are unchanged.
    def("MVS_ACUMULA_QTDE_VENDIDA", VarMes + varItens,
        QStringLiteral("BEGIN\n  SELECT IDESTATISTICA, IDDROPSHIPPING FROM OPE WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO\n"
                       "  INTO :WIDESTATISTICA, :WIDDROP;\n  IF (WIDESTATISTICA IS DISTINCT FROM 'SIM') THEN EXIT;\n"
                       "  IF (OLD.EFETIVADATA IS NULL AND NEW.EFETIVADATA IS NOT NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("NEW.EFETIVADATA"))
            + QStringLiteral("    FOR SELECT PROCODIGO, EMPCODIGO, QTDE FROM MVSI WHERE MVSCONTROLE = NEW.CONTROLE AND EMPCODIGO = NEW.EMPCODIGO\n"
                             "    INTO :WPRO, :WEMP, :WVALOR DO BEGIN\n      WDROP = IIF(WIDDROP = 'SIM', WVALOR, 0);\n")
            + SomaPro(QStringLiteral(":WEMP"), QStringLiteral(":WPRO"), {{QStringLiteral("QTDEVENDA"), QStringLiteral(":WVALOR")}, {QStringLiteral("QTDEVENDADROP"), QStringLiteral(":WDROP")}})
            + QStringLiteral("    END\n  END\n  IF (OLD.EFETIVADATA IS NOT NULL AND NEW.EFETIVADATA IS NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("OLD.EFETIVADATA"))
            + QStringLiteral("    FOR SELECT PROCODIGO, EMPCODIGO, QTDE FROM MVSI WHERE MVSCONTROLE = OLD.CONTROLE AND EMPCODIGO = OLD.EMPCODIGO\n"
                             "    INTO :WPRO, :WEMP, :WVALOR DO BEGIN\n      WDROP = IIF(WIDDROP = 'SIM', WVALOR, 0);\n")
            + SubtraiPro(QStringLiteral(":WEMP"), QStringLiteral(":WPRO"), {{QStringLiteral("QTDEVENDA"), QStringLiteral(":WVALOR")}, {QStringLiteral("QTDEVENDADROP"), QStringLiteral(":WDROP")}})
            + QStringLiteral("    END\n  END\nEND"));

    // Same shape as MVS_ACUMULA_QTDE_VENDIDA, on the MVE and MVEI tables, with a stricter filter:
    // four columns of the operation must hold the expected value, and WIDSALDOGARANTIA must be
    // filled with something other than 'SIM'. The null test is written out because null = 'SIM' is
    // unknown and would let the row through. The month comes from NEW when counting and from OLD
    // when undoing.
    def("MVE_ACUMULA_QTDE_DEVOLVIDA",
        VarMes + QStringLiteral("DECLARE VARIABLE WPRO INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\nDECLARE VARIABLE WVALOR NUMERIC(15,4);\n"
                                "DECLARE VARIABLE WTIPOMOV VARCHAR(10);\nDECLARE VARIABLE WMOVESTOQUE VARCHAR(3);\n"
                                "DECLARE VARIABLE WATUDATAULTVEN VARCHAR(3);\nDECLARE VARIABLE WIDSALDOGARANTIA VARCHAR(3);\n"
                                "DECLARE VARIABLE WIDESTATISTICA VARCHAR(3);\n"),
        QStringLiteral("BEGIN\n  SELECT TIPOMOV, MOVESTOQUE, ATUDATAULTVEN, IDSALDOGARANTIA, IDESTATISTICA FROM OPE\n"
                       "  WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO\n"
                       "  INTO :WTIPOMOV, :WMOVESTOQUE, :WATUDATAULTVEN, :WIDSALDOGARANTIA, :WIDESTATISTICA;\n"
                       "  IF (WIDESTATISTICA IS DISTINCT FROM 'SIM' OR WTIPOMOV IS DISTINCT FROM 'ENTRADA' OR WMOVESTOQUE IS DISTINCT FROM 'SIM'\n"
                       "      OR WATUDATAULTVEN IS DISTINCT FROM 'SIM' OR WIDSALDOGARANTIA IS NULL OR WIDSALDOGARANTIA = 'SIM') THEN EXIT;\n"
                       "  IF (OLD.EFETIVADADATA IS NULL AND NEW.EFETIVADADATA IS NOT NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("NEW.EFETIVADADATA"))
            + QStringLiteral("    FOR SELECT PROCODIGO, EMPCODIGO, QTDE FROM MVEI WHERE MVECONTROLE = NEW.CONTROLE AND EMPCODIGO = NEW.EMPCODIGO\n"
                             "    INTO :WPRO, :WEMP, :WVALOR DO BEGIN\n")
            + SomaPro(QStringLiteral(":WEMP"), QStringLiteral(":WPRO"), {{QStringLiteral("QTDEDEVOLVIDA"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("    END\n  END\n  IF (OLD.EFETIVADADATA IS NOT NULL AND NEW.EFETIVADADATA IS NULL) THEN BEGIN\n")
            + Mes(QStringLiteral("OLD.EFETIVADADATA"))
            + QStringLiteral("    FOR SELECT PROCODIGO, EMPCODIGO, QTDE FROM MVEI WHERE MVECONTROLE = OLD.CONTROLE AND EMPCODIGO = OLD.EMPCODIGO\n"
                             "    INTO :WPRO, :WEMP, :WVALOR DO BEGIN\n")
            + SubtraiPro(QStringLiteral(":WEMP"), QStringLiteral(":WPRO"), {{QStringLiteral("QTDEDEVOLVIDA"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("    END\n  END\nEND"));

    // Keeps PROE.QTDERESERVA equal to the changes in its REP rows. If a row moves to another PROE,
    // the old quantity leaves the old parent and the new quantity joins the new one. If only the
    // quantity changes, the difference is applied: from 2 to 5 adds 3. An update that touches
    // neither column does not write to PROE. A null PROECONTROLE matches no parent row.
    def("REP_ATUALIZA_PROE", QString(),
        QStringLiteral(
            "BEGIN\n"
            "  IF (INSERTING) THEN\n"
            "    UPDATE PROE SET QTDERESERVA = COALESCE(QTDERESERVA, 0) + COALESCE(NEW.QTDERESERVADA, 0)\n"
            "    WHERE CONTROLE = NEW.PROECONTROLE AND EMPCODIGO = NEW.EMPCODIGO;\n"
            "  IF (UPDATING) THEN BEGIN\n"
            "    IF (NEW.PROECONTROLE IS DISTINCT FROM OLD.PROECONTROLE) THEN BEGIN\n"
            "      UPDATE PROE SET QTDERESERVA = COALESCE(QTDERESERVA, 0) - COALESCE(OLD.QTDERESERVADA, 0)\n"
            "      WHERE CONTROLE = OLD.PROECONTROLE AND EMPCODIGO = OLD.EMPCODIGO;\n"
            "      UPDATE PROE SET QTDERESERVA = COALESCE(QTDERESERVA, 0) + COALESCE(NEW.QTDERESERVADA, 0)\n"
            "      WHERE CONTROLE = NEW.PROECONTROLE AND EMPCODIGO = NEW.EMPCODIGO;\n"
            "    END ELSE IF (NEW.QTDERESERVADA IS DISTINCT FROM OLD.QTDERESERVADA) THEN\n"
            "      UPDATE PROE SET QTDERESERVA = COALESCE(QTDERESERVA, 0) + (COALESCE(NEW.QTDERESERVADA, 0) - COALESCE(OLD.QTDERESERVADA, 0))\n"
            "      WHERE CONTROLE = NEW.PROECONTROLE AND EMPCODIGO = NEW.EMPCODIGO;\n"
            "  END\n"
            "  IF (DELETING) THEN\n"
            "    UPDATE PROE SET QTDERESERVA = COALESCE(QTDERESERVA, 0) - COALESCE(OLD.QTDERESERVADA, 0)\n"
            "    WHERE CONTROLE = OLD.PROECONTROLE AND EMPCODIGO = OLD.EMPCODIGO;\n"
            "END"));

    {
        // Columns that are summed in CRB and stored under the same names in CR. VLRPAGO must be
        // among them, because the shared body reads WVLRPAGO.
        const QStringList somas{QStringLiteral("VLRPAGO"), QStringLiteral("VLRDESCONTO"), QStringLiteral("VLRABATIMENTO"),
                                QStringLiteral("VLRJUROS"), QStringLiteral("VLRDESPESABANCO"), QStringLiteral("VLRDESPESASCARTORIO"),
                                QStringLiteral("VLRDESPESASPROTESTO"), QStringLiteral("VLRANTECIPADO"), QStringLiteral("VLRABATIMENTOANTECIP")};
        // Generates the trigger that settles a parent (mae) from its payment rows (filha), with
        // chave as the child's column pointing to the parent's CONTROLE. cols must exist under the
        // same names in both tables, and devido is an SQL expression over the parent's columns. It
        // is a lambda because the CR and CP triggers differ only in these arguments.
        auto liquida = [](const char *filha, const char *chave, const char *mae, const QStringList &cols, const QString &devido) {
            QString vars = QStringLiteral("DECLARE VARIABLE WCONTROLE INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\n"
                                          "DECLARE VARIABLE WDEVIDO NUMERIC(13,2);\nDECLARE VARIABLE WPAGO NUMERIC(13,2);\n"
                                          "DECLARE VARIABLE WDATA DATE;\n");
            // One pass makes four matching pieces for each column: a declared variable, a SUM, its
            // INTO target and the assignment to the parent. Building them together keeps the SUM
            // and INTO lists in the same order, which the SELECT depends on.
            QStringList sums, intos, sets;
            for (const auto &c : cols) {
                vars += QStringLiteral("DECLARE VARIABLE W%1 NUMERIC(13,2);\n").arg(c);
                sums << QStringLiteral("SUM(%1)").arg(c);
                intos << QStringLiteral(":W%1").arg(c);
                sets << QStringLiteral("%1 = COALESCE(:W%1, 0)").arg(c);
            }
            // The parent is updated with the sums before the amount due is read, because the due
            // expression uses columns that were just written. For CR, an instalment of 100 with
            // interest 5 and discount 10 is due 95: paying 95 stores the latest payment date,
            // paying 90 sets it to null. With no payment rows left, the sums become 0 and the date
            // becomes null. Recomputing everything each time also reopens a parent when a payment
            // is deleted.
            QString corpo = QStringLiteral(
                                "BEGIN\n"
                                "  IF (DELETING) THEN BEGIN WCONTROLE = OLD.%1; WEMP = OLD.EMPCODIGO; END\n"
                                "  ELSE BEGIN WCONTROLE = NEW.%1; WEMP = NEW.EMPCODIGO; END\n"
                                "  SELECT %2, MAX(DATAPAGAMENTO) FROM %3 WHERE %1 = :WCONTROLE AND EMPCODIGO = :WEMP\n"
                                "  INTO %4, :WDATA;\n"
                                "  UPDATE %5 SET %6 WHERE CONTROLE = :WCONTROLE AND EMPCODIGO = :WEMP;\n"
                                "  SELECT %7 FROM %5 WHERE CONTROLE = :WCONTROLE AND EMPCODIGO = :WEMP INTO :WDEVIDO;\n"
                                "  WPAGO = COALESCE(WVLRPAGO, 0);\n"
                                "  IF (WPAGO >= COALESCE(WDEVIDO, 0)) THEN\n"
                                "    UPDATE %5 SET DATAPAGAMENTO = :WDATA WHERE CONTROLE = :WCONTROLE AND EMPCODIGO = :WEMP;\n"
                                "  ELSE\n"
                                "    UPDATE %5 SET DATAPAGAMENTO = NULL WHERE CONTROLE = :WCONTROLE AND EMPCODIGO = :WEMP;\n"
                                "END")
                                .arg(QLatin1String(chave), sums.join(QStringLiteral(", ")), QLatin1String(filha),
                                     intos.join(QStringLiteral(", ")), QLatin1String(mae), sets.join(QStringLiteral(", ")), devido);
            return std::make_pair(vars, corpo);
        };
        // Due here is instalment plus interest, registry and protest costs, minus discount, rebate
        // and card fee. VLRTARIFACARTAO is not in the summed list, so it is read as the parent
        // already holds it. VLRDESPESABANCO, VLRANTECIPADO and VLRABATIMENTOANTECIP are stored but
        // do not affect settlement.
        auto cr = liquida("CRB", "CRCONTROLE", "CR", somas,
                          QStringLiteral("(COALESCE(VLRPARCELA, 0) + COALESCE(VLRJUROS, 0) + COALESCE(VLRDESPESASCARTORIO, 0) + COALESCE(VLRDESPESASPROTESTO, 0))"
                                         " - (COALESCE(VLRDESCONTO, 0) + COALESCE(VLRABATIMENTO, 0) + COALESCE(VLRTARIFACARTAO, 0))"));
        def("CRB_ATUALIZA_CR", cr.first, cr.second);
        // The CP version sums four columns. CREDITODEVOLUCAO lowers the amount due just as a
        // discount does: 200 with a credit of 50 is settled once 150 is paid.
        auto cp = liquida("CPB", "CPCONTROLE", "CP",
                          {QStringLiteral("VLRPAGO"), QStringLiteral("VLRDESCONTO"), QStringLiteral("CREDITODEVOLUCAO"), QStringLiteral("VLRJUROS")},
                          QStringLiteral("(COALESCE(VLRPARCELA, 0) + COALESCE(VLRJUROS, 0)) - (COALESCE(VLRDESCONTO, 0) + COALESCE(CREDITODEVOLUCAO, 0))"));
        def("CPB_ATUALIZA_CP", cp.first, cp.second);
    }

    // Fills both totals in the row being written. An update that already has a positive total and
    // keeps its payment type leaves early, so totals written by NFEV_ATU_AVIS_APRA_NFE are not
    // replaced. Otherwise the instalments of MVEV or MVSV are summed; if both links are filled,
    // the MVSV result stands. When neither gives a sum, the whole TOTALNF goes to one side by
    // payment type: type 0 is cash, as is type 2 with operation 111, and the rest, including an
    // unknown type, is credit.
    def("NFE_ATU_AVIS_APRA",
        QStringLiteral("DECLARE VARIABLE WMVE INTEGER;\nDECLARE VARIABLE WMVS INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\n"
                       "DECLARE VARIABLE WAVISTA NUMERIC(13,2);\nDECLARE VARIABLE WAPRAZO NUMERIC(13,2);\nDECLARE VARIABLE WIDPAGNFE INTEGER;\n"),
        QStringLiteral("BEGIN\n  WMVE = NEW.MVECONTROLE; WMVS = NEW.MVSCONTROLE; WEMP = NEW.EMPCODIGO;\n"
                       "  IF (UPDATING) THEN\n"
                       "    IF ((COALESCE(NEW.TOTALAPRAZO, 0) > 0 OR COALESCE(NEW.TOTALAVISTA, 0) > 0) AND OLD.TPPCODIGO = NEW.TPPCODIGO) THEN EXIT;\n"
                       "  IF (WMVE > 0) THEN BEGIN\n")
            + SomaPrazos(QStringLiteral("MVEV"), QStringLiteral("VALOR"), QStringLiteral("X.MVECONTROLE = :WMVE AND X.EMPCODIGO = :WEMP"))
            + QStringLiteral("  END\n  IF (WMVS > 0) THEN BEGIN\n")
            + SomaPrazos(QStringLiteral("MVSV"), QStringLiteral("VALOR"), QStringLiteral("X.MVSCONTROLE = :WMVS AND X.EMPCODIGO = :WEMP"))
            + QStringLiteral("  END\n"
                             "  IF (WAVISTA IS NULL AND WAPRAZO IS NULL) THEN BEGIN\n"
                             "    SELECT CAST(IDPAGNFE AS INTEGER) FROM TPP WHERE CODIGO = NEW.TPPCODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO :WIDPAGNFE;\n"
                             "    IF (WIDPAGNFE = 0 OR (WIDPAGNFE = 2 AND NEW.OPECODIGO = 111)) THEN WAVISTA = NEW.TOTALNF;\n"
                             "    ELSE WAPRAZO = NEW.TOTALNF;\n"
                             "  END\n"
                             "  NEW.TOTALAVISTA = WAVISTA;\n  NEW.TOTALAPRAZO = WAPRAZO;\nEND"));
    // Three uses of one body with different tables: the instalment table, its amount column, its
    // link to the parent, and the parent table.
    def("NFEV_ATU_AVIS_APRA_NFE", VarPrazos, GatilhoPrazos(QStringLiteral("NFEV"), QStringLiteral("VALOR"), QStringLiteral("NFECONTROLE"), QStringLiteral("NFE")));
    def("CFEV_ATU_AVIS_APRA_CFE", VarPrazos, GatilhoPrazos(QStringLiteral("CFEV"), QStringLiteral("VALOR"), QStringLiteral("CFECONTROLE"), QStringLiteral("CFE")));
    // Here the instalments are CP rows, with VLRPARCELA as the amount, and the totals go to STO.
    def("CP_ATU_AVIS_APRA_STO", VarPrazos, GatilhoPrazos(QStringLiteral("CP"), QStringLiteral("VLRPARCELA"), QStringLiteral("STOCONTROLE"), QStringLiteral("STO")));

    // A PSQL expression evaluated when the exception is raised. The COALESCE is needed because
    // joining a null to a string makes the whole text null.
    const QString produto = QStringLiteral("'Produto: ' || COALESCE(CAST(NEW.PROCODIGO AS VARCHAR(20)), '')");
    // First refuses any of four negative quantities, then refuses their sum when it exceeds
    // ESTOQUE. With 2, 3, 1 and 5 the sum is 11: a stock of 10 raises the exception, a stock of 11
    // does not. Nulls count as 0 in the sum, but a null ESTOQUE makes the comparison unknown and
    // the row passes.
    def("PROE_VALIDASALDOS", QString(),
        QStringLiteral("BEGIN\n") + Validacao(QStringLiteral("QTDETRANSITO"), QStringLiteral("ERRO_QTDETRANSITO_PROE"), produto)
            + Validacao(QStringLiteral("QTDERESERVA"), QStringLiteral("ERRO_QTDERESERVA_PROE"), produto)
            + Validacao(QStringLiteral("QTDEGARANTIA"), QStringLiteral("ERRO_QTDEGARANTIA_PROE"), produto)
            + Validacao(QStringLiteral("QTDEECOMMERCE"), QStringLiteral("ERRO_QTDEECOMMERCE_PROE"), produto)
            + QStringLiteral("  IF (COALESCE(NEW.QTDETRANSITO, 0) + COALESCE(NEW.QTDERESERVA, 0) + COALESCE(NEW.QTDEGARANTIA, 0)"
                             " + COALESCE(NEW.QTDEECOMMERCE, 0) > NEW.ESTOQUE) THEN EXCEPTION ERRO_ESTOQUE_PROE ")
            + produto + QStringLiteral(";\nEND"));
    // Here the message names both the product code and the row's ID, each guarded against null
    // like produto above.
    def("NFEI_VALIDAQTDEGARANTIA", QString(),
        QStringLiteral("BEGIN\n")
            + Validacao(QStringLiteral("QTDEGARANTIA"), QStringLiteral("ERRO_QTDEGARANTIA_NFEI"),
                        QStringLiteral("'Produto: ' || COALESCE(CAST(NEW.CODIGO AS VARCHAR(20)), '') || 'ID: ' || COALESCE(CAST(NEW.ID AS VARCHAR(20)), '')"))
            + QStringLiteral("END"));
    // Fills STRCODIGO from the product only when it was not supplied. If the product is not found,
    // the SELECT assigns nothing and the column stays null. CODIGO with EMPCODIGO must identify a
    // single PRO row, since a SELECT INTO that returns several rows fails.
    def("NFEI_OBTEM_NAOINFORMADOS", QString(),
        QStringLiteral("BEGIN\n  IF (NEW.STRCODIGO IS NULL AND NEW.CODIGO IS NOT NULL AND NEW.EMPCODIGO IS NOT NULL) THEN\n"
                       "    SELECT STRCODIGO FROM PRO WHERE CODIGO = NEW.CODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO NEW.STRCODIGO;\nEND"));
    def("PROECLI_VALIDATRANSITO", QString(),
        QStringLiteral("BEGIN\n") + Validacao(QStringLiteral("QTDETRANSITO"), QStringLiteral("ERRO_QTDETRANSITO_PROECLI"), QString())
            + QStringLiteral("END"));
    // The arguments are the PRO column that receives the text and the PRO column that points to
    // the changed row. The next two triggers use the same body for their own pair of columns.
    def("GRP_ATUDESCRICAO", QString(), CopiaDescricao(QStringLiteral("GRPDESCRICAO"), QStringLiteral("GRPCODIGO")));
    def("GRPS_ATUDESCRICAO", QString(), CopiaDescricao(QStringLiteral("GRPSDESCRICAO"), QStringLiteral("GRPSCODIGO")));
    def("FAB_ATUNOME", QString(), CopiaDescricao(QStringLiteral("FABDESCRICAO"), QStringLiteral("FABCODIGO")));
    // Like CopiaDescricao but with the trade name first and the legal name second. Here the second
    // choice must also be filled, so a name cleared to null never wipes FORNCADNOME in the
    // products.
    def("CAD_ATUNOME", QString(),
        QStringLiteral(
            "BEGIN\n"
            "  IF (NEW.NOMEFANTASIA IS DISTINCT FROM OLD.NOMEFANTASIA AND COALESCE(NEW.NOMEFANTASIA, '') <> '') THEN\n"
            "    UPDATE PRO SET FORNCADNOME = NEW.NOMEFANTASIA WHERE FORNCADCODIGO = NEW.CODIGO AND EMPCODIGO = NEW.EMPCODIGO;\n"
            "  ELSE IF (NEW.NOMERAZAO IS DISTINCT FROM OLD.NOMERAZAO AND COALESCE(NEW.NOMERAZAO, '') <> '') THEN\n"
            "    UPDATE PRO SET FORNCADNOME = NEW.NOMERAZAO WHERE FORNCADCODIGO = NEW.CODIGO AND EMPCODIGO = NEW.EMPCODIGO;\n"
            "END"));
    // A customer without a CPF has no contact row of its own: matching on a missing CPF would make
    // every such customer overwrite one shared row.
    def("CAD_ATUCADCON", QString(),
        QStringLiteral(
            "BEGIN\n"
            "  IF (TRIM(COALESCE(NEW.CPF, '')) = '') THEN EXIT;\n"
            "  IF (OLD.DATANASC <> NEW.DATANASC OR OLD.CPF <> NEW.CPF OR OLD.NOMERAZAO <> NEW.NOMERAZAO OR OLD.EMAIL <> NEW.EMAIL\n"
            "      OR OLD.DDD1 <> NEW.DDD1 OR OLD.TELEFONE1 <> NEW.TELEFONE1 OR OLD.DDDCEL <> NEW.DDDCEL OR OLD.CELULAR <> NEW.CELULAR) THEN\n"
            "    UPDATE OR INSERT INTO CADCON (EMPCODIGO, CADCODIGO, DATACADASTRO, DATANASCIMENTO, CPF, NOME, EMAIL, DDD, TELEFONE, DDDCEL, CELULAR)\n"
            "    VALUES (NEW.EMPCODIGO, NEW.CODIGO, NEW.DATACADASTRO, NEW.DATANASC, NEW.CPF, NEW.NOMERAZAO, NEW.EMAIL, NEW.DDD1,\n"
            "            NEW.TELEFONE1, NEW.DDDCEL, NEW.CELULAR)\n"
            "    MATCHING (EMPCODIGO, CPF);\n"
            "END"));
    // Stamps the product only when the changed price belongs to a price table marked as standard.
    // A price table that is not found leaves WIDPADRAO null, which fails the test. The <>
    // comparison is unknown when either price is null, so such a change does not move the date.
    def("PRO_ATUULTATUPRECO", QStringLiteral("DECLARE VARIABLE WIDPADRAO VARCHAR(3);\n"),
        QStringLiteral("BEGIN\n"
                       "  SELECT IDPADRAO FROM PRE WHERE CODIGO = NEW.PRECODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO :WIDPADRAO;\n"
                       "  IF (WIDPADRAO = 'SIM' AND NEW.PRECOVENDA <> OLD.PRECOVENDA) THEN\n"
                       "    UPDATE PRO SET ULTATUPRECO = CURRENT_DATE WHERE CODIGO = NEW.PROCODIGO AND EMPCODIGO = NEW.EMPCODIGO;\n"
                       "END"));
    // Points the matching products at this row while today lies within its validity, both end
    // dates included. Products match on NCM, NCMEX and company by plain equality, so a null in any
    // of them excludes the product.
    def("ATUALIZA_IBPT_PRO", QString(),
        QStringLiteral("BEGIN\n"
                       "  IF (CURRENT_DATE BETWEEN NEW.VIGENCIAINI AND NEW.VIGENCIAFIN) THEN\n"
                       "    UPDATE PRO SET IBPTCONTROLE = NEW.CONTROLE WHERE NCM = NEW.NCM AND NCMEX = NEW.NCMEX AND EMPCODIGO = NEW.EMPCODIGO;\n"
                       "END"));
    // The last part fills IBPTCONTROLE from the product's side, complementing ATUALIZA_IBPT_PRO:
    // it looks up a currently valid row only when the link was null and is still null, so a link
    // that is set or deliberately changed is respected. FIRST 1 keeps the subquery to one row, and
    // no match leaves the link null.
    def("PRO_REGISTRA_PROALT",
        QStringLiteral("DECLARE VARIABLE WULTIMA DATE;\nDECLARE VARIABLE WQTDE INTEGER;\nDECLARE VARIABLE WINI DATE;\nDECLARE VARIABLE WFIM DATE;\n"),
        QStringLiteral(
            "BEGIN\n"
            "  IF (OLD.DESCRICAO <> NEW.DESCRICAO) THEN BEGIN\n"
            "    SELECT MAX(DATAFIM) FROM PROALT WHERE PROCODIGO = OLD.CODIGO AND EMPCODIGO = OLD.EMPCODIGO INTO :WULTIMA;\n"
            "    SELECT COUNT(*), MIN(DATA), MAX(DATA) FROM MVP WHERE PROCODIGO = OLD.CODIGO AND EMPCODIGO = OLD.EMPCODIGO\n"
            "    AND (MVECONTROLE IS NOT NULL OR MVSCONTROLE IS NOT NULL) AND DATA > :WULTIMA INTO :WQTDE, :WINI, :WFIM;\n"
            "    IF (WQTDE > 0) THEN\n"
            "      INSERT INTO PROALT (EMPCODIGO, PROCODIGO, DESCRICAO, DESCRICAOANT, DATAALTERACAO, DATAINI, DATAFIM, USRNOME)\n"
            "      VALUES (OLD.EMPCODIGO, OLD.CODIGO, NEW.DESCRICAO, OLD.DESCRICAO, CURRENT_TIMESTAMP, :WINI, :WFIM, NEW.USRNOME);\n"
            "  END\n"
            "  IF (OLD.IBPTCONTROLE IS NULL AND NEW.IBPTCONTROLE IS NULL) THEN\n"
            "    NEW.IBPTCONTROLE = (SELECT FIRST 1 CONTROLE FROM IBPT WHERE CURRENT_DATE BETWEEN VIGENCIAINI AND VIGENCIAFIN\n"
            "                        AND EMPCODIGO = NEW.EMPCODIGO AND NCM = NEW.NCM AND NCMEX = NEW.NCMEX);\n"
            "END"));
    // The date is set only while still null, so later updates keep the day on which the amount was
    // first covered. A null in either amount makes the comparison unknown and sets nothing.
    def("CONV_ATUALIZA_DATABAIXA", QString(),
        QStringLiteral("BEGIN\n  IF (NEW.VALORBAIXAPARC >= NEW.VALOR AND NEW.DATABAIXA IS NULL) THEN NEW.DATABAIXA = CURRENT_DATE;\nEND"));

    // Shared by the two seller triggers. It holds the variables SomaVendedor and SubtraiVendedor
    // expect, on top of those for Mes and Soma.
    const QString varMetas = VarMes + QStringLiteral(
        "DECLARE VARIABLE WVEN INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\nDECLARE VARIABLE WDIA DATE;\n"
        "DECLARE VARIABLE WVALOR NUMERIC(15,2);\nDECLARE VARIABLE WFLAG VARCHAR(3);\n");
    // The seller comes from the header, VENCODIGOBALC first and VENCODIGO when that is null, and
    // is set before the loop. Items of 100 and 50 add 150 in total to the seller's month and to
    // the day. The undo takes seller, day and month from OLD, so the amounts leave the rows they
    // were added to even if the same update also changes the seller.
    def("MVS_SETMETAS", varMetas,
        QStringLiteral("BEGIN\n  SELECT ATUMETASVENDA FROM OPE WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO :WFLAG;\n"
                       "  IF (WFLAG IS DISTINCT FROM 'SIM') THEN EXIT;\n"
                       "  IF (OLD.EFETIVADATA IS NULL AND NEW.EFETIVADATA IS NOT NULL) THEN BEGIN\n"
                       "    WVEN = COALESCE(NEW.VENCODIGOBALC, NEW.VENCODIGO); WDIA = NEW.EFETIVADATA;\n")
            + Mes(QStringLiteral("NEW.EFETIVADATA"))
            + QStringLiteral("    FOR SELECT EMPCODIGO, VLRTOTALLIQ FROM MVSI WHERE MVSCONTROLE = NEW.CONTROLE AND EMPCODIGO = NEW.EMPCODIGO\n"
                             "    INTO :WEMP, :WVALOR DO BEGIN\n")
            + SomaVendedor(QStringLiteral(":WVALOR"))
            + QStringLiteral("    END\n  END\n  IF (OLD.EFETIVADATA IS NOT NULL AND NEW.EFETIVADATA IS NULL) THEN BEGIN\n"
                             "    WVEN = COALESCE(OLD.VENCODIGOBALC, OLD.VENCODIGO); WDIA = OLD.EFETIVADATA;\n")
            + Mes(QStringLiteral("OLD.EFETIVADATA"))
            + QStringLiteral("    FOR SELECT EMPCODIGO, VLRTOTALLIQ FROM MVSI WHERE MVSCONTROLE = OLD.CONTROLE AND EMPCODIGO = OLD.EMPCODIGO\n"
                             "    INTO :WEMP, :WVALOR DO BEGIN\n")
            + SubtraiVendedor(QStringLiteral(":WVALOR")) + QStringLiteral("    END\n  END\nEND"));
    // The seller is read per item here, so one document can touch several sellers. Values are
    // negated: a 40 item adds -40, lowering the seller's total, and the undo subtracts -40,
    // raising it by 40 again. If the seller has no row yet for the month or day, Soma creates one
    // with the negative amount.
    def("MVE_SETMETAS", varMetas,
        QStringLiteral("BEGIN\n  SELECT ATUMETASVENDA FROM OPE WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO :WFLAG;\n"
                       "  IF (WFLAG IS DISTINCT FROM 'SIM') THEN EXIT;\n"
                       "  IF (OLD.EFETIVADADATA IS NULL AND NEW.EFETIVADADATA IS NOT NULL) THEN BEGIN\n"
                       "    WDIA = NEW.EFETIVADADATA;\n")
            + Mes(QStringLiteral("NEW.EFETIVADADATA"))
            + QStringLiteral("    FOR SELECT EMPCODIGO, VLRTOTALLIQ * -1, COALESCE(VENCODIGOBALC, VENCODIGO) FROM MVEI\n"
                             "    WHERE MVECONTROLE = NEW.CONTROLE AND EMPCODIGO = NEW.EMPCODIGO INTO :WEMP, :WVALOR, :WVEN DO BEGIN\n")
            + SomaVendedor(QStringLiteral(":WVALOR"))
            + QStringLiteral("    END\n  END\n  IF (OLD.EFETIVADADATA IS NOT NULL AND NEW.EFETIVADADATA IS NULL) THEN BEGIN\n"
                             "    WDIA = OLD.EFETIVADADATA;\n")
            + Mes(QStringLiteral("OLD.EFETIVADADATA"))
            + QStringLiteral("    FOR SELECT EMPCODIGO, -VLRTOTALLIQ, COALESCE(VENCODIGOBALC, VENCODIGO) FROM MVEI\n"
                             "    WHERE MVECONTROLE = OLD.CONTROLE AND EMPCODIGO = OLD.EMPCODIGO INTO :WEMP, :WVALOR, :WVEN DO BEGIN\n")
            + SubtraiVendedor(QStringLiteral(":WVALOR")) + QStringLiteral("    END\n  END\nEND"));
    // Compares the realised total, which SomaVendedor maintains, with the planned one; without a
    // positive plan nothing is changed. The percentage is relative to the realised value: plan
    // 1000 and realised 1250 give 1000 / 12.5 = 80, then 80 - 100 = -20, negated to 20. Zero
    // realised skips the division. WPERC is set to null first because a SELECT INTO that finds no
    // band leaves its variable as it was. Below the plan, the extra commission is 0.
    def("VENMETA_LIBERA_COMISSAO",
        QStringLiteral("DECLARE VARIABLE WRESULTADOVALOR NUMERIC(13,2);\nDECLARE VARIABLE WRESULTADOPERC NUMERIC(13,4);\n"
                       "DECLARE VARIABLE WPERC NUMERIC(5,2);\n"),
        QStringLiteral(
            "BEGIN\n"
            "  IF (COALESCE(NEW.VLRPREVISTO, 0) > 0) THEN BEGIN\n"
            "    WRESULTADOVALOR = COALESCE(NEW.VLRREALIZADO, 0) - COALESCE(NEW.VLRPREVISTO, 0);\n"
            "    WRESULTADOPERC = 0;\n"
            "    IF (COALESCE(NEW.VLRREALIZADO, 0) > 0) THEN\n"
            "      WRESULTADOPERC = -((NEW.VLRPREVISTO / (NEW.VLRREALIZADO / 100)) - 100);\n"
            "    NEW.RESULTADOVALOR = WRESULTADOVALOR;\n"
            "    NEW.RESULTADOPERC = WRESULTADOPERC;\n"
            "    IF (WRESULTADOVALOR >= 0) THEN BEGIN\n"
            "      WPERC = NULL;\n"
            "      SELECT FIRST 1 PERCCOMISSAOMETA FROM VENMETAPRE WHERE :WRESULTADOPERC BETWEEN PERMETAINICIAL AND PERMETAFINAL\n"
            "      AND EMPCODIGO = NEW.EMPCODIGO INTO :WPERC;\n"
            "      NEW.PERCCOMADIC = WPERC;\n"
            "    END ELSE\n"
            "      NEW.PERCCOMADIC = 0;\n"
            "  END\n"
            "END"));
    // WFID has its own variable for the PRGFID count, since each Soma overwrites WQTDE.
    const QString varFid = VarMes + QStringLiteral(
        "DECLARE VARIABLE WCAD INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\nDECLARE VARIABLE WVALOR NUMERIC(15,2);\n"
        "DECLARE VARIABLE WFLAG VARCHAR(3);\nDECLARE VARIABLE WFID INTEGER;\n");
    // Follows MVS_SETMETAS but totals by customer in CADMETA, and only for customers with a row in
    // PRGFID. The check runs in both directions and the undo uses the OLD customer, so adding and
    // taking back apply the same test.
    def("MVS_SETMETASFIDELIDADE", varFid,
        QStringLiteral("BEGIN\n  SELECT ATUMETASVENDACAD FROM OPE WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO :WFLAG;\n"
                       "  IF (WFLAG IS DISTINCT FROM 'SIM') THEN EXIT;\n"
                       "  IF (OLD.EFETIVADATA IS NULL AND NEW.EFETIVADATA IS NOT NULL) THEN BEGIN\n"
                       "    WCAD = NEW.CADCODIGO;\n"
                       "    SELECT COUNT(*) FROM PRGFID WHERE CADCODIGO = :WCAD AND EMPCODIGO = NEW.EMPCODIGO INTO :WFID;\n"
                       "    IF (WFID > 0) THEN BEGIN\n")
            + Mes(QStringLiteral("NEW.EFETIVADATA"))
            + QStringLiteral("      FOR SELECT EMPCODIGO, VLRTOTALLIQ FROM MVSI WHERE MVSCONTROLE = NEW.CONTROLE AND EMPCODIGO = NEW.EMPCODIGO\n"
                             "      INTO :WEMP, :WVALOR DO BEGIN\n")
            + Soma(QStringLiteral("CADMETA"), ChaveCad(), MesExtras, {{QStringLiteral("VLRREALIZADO"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("      END\n    END\n  END\n  IF (OLD.EFETIVADATA IS NOT NULL AND NEW.EFETIVADATA IS NULL) THEN BEGIN\n"
                             "    WCAD = OLD.CADCODIGO;\n"
                             "    SELECT COUNT(*) FROM PRGFID WHERE CADCODIGO = :WCAD AND EMPCODIGO = OLD.EMPCODIGO INTO :WFID;\n"
                             "    IF (WFID > 0) THEN BEGIN\n")
            + Mes(QStringLiteral("OLD.EFETIVADATA"))
            + QStringLiteral("      FOR SELECT EMPCODIGO, VLRTOTALLIQ FROM MVSI WHERE MVSCONTROLE = OLD.CONTROLE AND EMPCODIGO = OLD.EMPCODIGO\n"
                             "      INTO :WEMP, :WVALOR DO BEGIN\n")
            + Subtrai(QStringLiteral("CADMETA"), ChaveCad(), {{QStringLiteral("VLRREALIZADO"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("      END\n    END\n  END\nEND"));
    {
        // Key and value lists are shared by Soma and Subtrai below, so both directions address the
        // same row and the same four columns.
        const TPares chave{{QStringLiteral("CADCODIGO"), QStringLiteral(":WCAD")}, {QStringLiteral("EMPCODIGO"), QStringLiteral(":WEMP")}};
        const TPares valores{{QStringLiteral("VLRTOTALVENDASA"), QStringLiteral(":WVLRA")}, {QStringLiteral("VLRTOTALVENDASV"), QStringLiteral(":WVLRV")},
                             {QStringLiteral("QTDETOTALVENDAA"), QStringLiteral(":WQTDA")}, {QStringLiteral("QTDETOTALVENDAV"), QStringLiteral(":WQTDV")}};
        // Keeps one running row per customer and company with no month, hence the empty extras and
        // no call to Mes. The header total is used, not the items: a wholesale sale of 300 sets
        // WVLRA to 300 and WQTDA to 1, while the V pair stays at 0 and adds nothing. The zeroing
        // at the top ensures the unused pair is not null when the row is created. For customer
        // 56848, CADCODIGODESC replaces the code when it is filled.
        def("MVS_SETTOTVENDA",
            QStringLiteral("DECLARE VARIABLE WQTDE INTEGER;\nDECLARE VARIABLE WCAD INTEGER;\nDECLARE VARIABLE WEMP INTEGER;\n"
                           "DECLARE VARIABLE WFLAG VARCHAR(3);\nDECLARE VARIABLE WTIPOOPE VARCHAR(20);\n"
                           "DECLARE VARIABLE WVLRA NUMERIC(15,2);\nDECLARE VARIABLE WVLRV NUMERIC(15,2);\n"
                           "DECLARE VARIABLE WQTDA INTEGER;\nDECLARE VARIABLE WQTDV INTEGER;\n"),
            QStringLiteral("BEGIN\n  SELECT ATUDATAULTVEN, TIPOOPE FROM OPE WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO\n"
                           "  INTO :WFLAG, :WTIPOOPE;\n"
                           "  IF (WFLAG IS DISTINCT FROM 'SIM') THEN EXIT;\n"
                           "  WVLRA = 0; WVLRV = 0; WQTDA = 0; WQTDV = 0;\n"
                           "  IF (OLD.EFETIVADATA IS NULL AND NEW.EFETIVADATA IS NOT NULL) THEN BEGIN\n"
                           "    WCAD = IIF(NEW.CADCODIGODESC IS NOT NULL AND NEW.CADCODIGO = 56848, NEW.CADCODIGODESC, NEW.CADCODIGO);\n"
                           "    WEMP = NEW.EMPCODIGO;\n"
                           "    IF (TRIM(WTIPOOPE) = 'ATACADO') THEN BEGIN WVLRA = NEW.TOTALOPERACAO; WQTDA = 1; END\n"
                           "    ELSE BEGIN WVLRV = NEW.TOTALOPERACAO; WQTDV = 1; END\n")
                + Soma(QStringLiteral("MVSTOTVENDA"), chave, {}, valores)
                + QStringLiteral("  END\n  IF (OLD.EFETIVADATA IS NOT NULL AND NEW.EFETIVADATA IS NULL) THEN BEGIN\n"
                                 "    WCAD = IIF(OLD.CADCODIGODESC IS NOT NULL AND OLD.CADCODIGO = 56848, OLD.CADCODIGODESC, OLD.CADCODIGO);\n"
                                 "    WEMP = OLD.EMPCODIGO;\n"
                                 "    IF (WTIPOOPE = 'ATACADO') THEN BEGIN WVLRA = OLD.TOTALOPERACAO; WQTDA = 1; END\n"
                                 "    ELSE BEGIN WVLRV = OLD.TOTALOPERACAO; WQTDV = 1; END\n")
                + Subtrai(QStringLiteral("MVSTOTVENDA"), chave, valores) + QStringLiteral("  END\nEND"));
    }
    // Unlike MVE_SETMETAS, values are not negated: they build up as positive amounts in
    // VLRDEVOLUCAO, apart from VLRREALIZADO, and CADMETA_LIBERA_BONUS does the subtraction.
    def("MVE_SETMETASFIDELIDADE", varFid,
        QStringLiteral("BEGIN\n  SELECT ATUMETASVENDACAD FROM OPE WHERE CODIGO = NEW.OPECODIGO AND EMPCODIGO = NEW.EMPCODIGO INTO :WFLAG;\n"
                       "  IF (WFLAG IS DISTINCT FROM 'SIM') THEN EXIT;\n"
                       "  IF (OLD.EFETIVADADATA IS NULL AND NEW.EFETIVADADATA IS NOT NULL) THEN BEGIN\n"
                       "    WCAD = NEW.CADCODIGO;\n"
                       "    SELECT COUNT(*) FROM PRGFID WHERE CADCODIGO = :WCAD AND EMPCODIGO = NEW.EMPCODIGO INTO :WFID;\n"
                       "    IF (WFID > 0) THEN BEGIN\n")
            + Mes(QStringLiteral("NEW.EFETIVADADATA"))
            + QStringLiteral("      FOR SELECT EMPCODIGO, VLRTOTALLIQ FROM MVEI WHERE MVECONTROLE = NEW.CONTROLE AND EMPCODIGO = NEW.EMPCODIGO\n"
                             "      INTO :WEMP, :WVALOR DO BEGIN\n")
            + Soma(QStringLiteral("CADMETA"), ChaveCad(), MesExtras, {{QStringLiteral("VLRDEVOLUCAO"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("      END\n    END\n  END\n  IF (OLD.EFETIVADADATA IS NOT NULL AND NEW.EFETIVADADATA IS NULL) THEN BEGIN\n"
                             "    WCAD = OLD.CADCODIGO;\n")
            + Mes(QStringLiteral("OLD.EFETIVADADATA"))
            + QStringLiteral("    FOR SELECT EMPCODIGO, VLRTOTALLIQ FROM MVEI WHERE MVECONTROLE = OLD.CONTROLE AND EMPCODIGO = OLD.EMPCODIGO\n"
                             "    INTO :WEMP, :WVALOR DO BEGIN\n")
            + Subtrai(QStringLiteral("CADMETA"), ChaveCad(), {{QStringLiteral("VLRDEVOLUCAO"), QStringLiteral(":WVALOR")}})
            + QStringLiteral("    END\n  END\nEND"));
    // A positive manual target replaces the planned one. Returns are deducted only when there is a
    // target. Target 1000, realised 1300 and returned 50 give a base of 1250, a result of 250 and
    // a percentage of 20, by the same formula as VENMETA_LIBERA_COMISSAO. With no target and a
    // positive base the percentage comes out as 100; a base of zero or less gives 0 and avoids the
    // division.
    def("CADMETA_LIBERA_BONUS",
        QStringLiteral("DECLARE VARIABLE WMETA NUMERIC(13,2);\nDECLARE VARIABLE WREALIZADO NUMERIC(13,2);\n"
                       "DECLARE VARIABLE WDEVOLVIDO NUMERIC(13,2);\nDECLARE VARIABLE WBASE NUMERIC(13,2);\n"
                       "DECLARE VARIABLE WRESULTADOVALOR NUMERIC(13,2);\nDECLARE VARIABLE WRESULTADOPERC NUMERIC(13,4);\n"),
        QStringLiteral(
            "BEGIN\n"
            "  WMETA = IIF(COALESCE(NEW.VLRPREVISTOMANUAL, 0) > 0, NEW.VLRPREVISTOMANUAL, COALESCE(NEW.VLRPREVISTO, 0));\n"
            "  WREALIZADO = COALESCE(NEW.VLRREALIZADO, 0);\n"
            "  WDEVOLVIDO = COALESCE(NEW.VLRDEVOLUCAO, 0);\n"
            "  IF (WMETA > 0 AND WDEVOLVIDO > 0) THEN WBASE = WREALIZADO - WDEVOLVIDO; ELSE WBASE = WREALIZADO;\n"
            "  WRESULTADOVALOR = WBASE - WMETA;\n"
            "  IF (WBASE > 0) THEN WRESULTADOPERC = -((WMETA / (WBASE / 100)) - 100); ELSE WRESULTADOPERC = 0;\n"
            "  NEW.RESULTADOVALOR = WRESULTADOVALOR;\n"
            "  NEW.RESULTADOPERC = WRESULTADOPERC;\n"
            "END"));
    return r;
}

}  // namespace

// Returns a reference to one list that lives until the program ends, so callers can keep it
// without copying.
const std::vector<TGatilho> &ErpGatilhos() {
    // Built on the first call, and C++ guarantees a single construction even with several threads.
    // Monta reads constants of this file such as VarMes and MesExtras, so the first call must not
    // come from another file's static initialiser, which could run before they are constructed.
    static const std::vector<TGatilho> g = Monta();
    return g;
}

// Declarations must stand between AS and BEGIN. The variable blocks end with a line break, so the
// body's BEGIN starts on its own line. The text is a single statement without a terminator, ready
// to be run as it is.
QString TextoGatilho(const TGatilho &g) {
    return QStringLiteral("CREATE TRIGGER ") + g.Nome + QStringLiteral(" FOR ") + g.Tabela + QLatin1Char('\n') + g.Disparo
        + QStringLiteral("\nAS\n") + g.Variaveis + g.Corpo;
}

// A row of a closing may change only while its closing record is released, or when this
// connection has released closings for itself. A record without a release flag is not released.
QString TextoGatilhoEncerramento(const QString &t) {
    // An update that raises TECREGCONTROLE, say from 0 to 12 or from 12 to 15, leaves first,
    // because that is the step that ties a row to a closing. Rows with no closing number are free
    // to change. WLIBERAENCERRAMENTO is reset so that a closing record that is not found counts as
    // 'NAO'. The USER_SESSION context belongs to the current connection, so a release made there
    // does not reach other users. Position 99 runs this check after BEFORE triggers with lower
    // positions, and the name suffix adds 22 characters towards Firebird's identifier limit.
    return QStringLiteral(
               "CREATE TRIGGER %1_VERIFICA_ENCERRAMENTO FOR %1\n"
               "BEFORE UPDATE OR DELETE POSITION 99\n"
               "AS\n"
               "DECLARE VARIABLE WLIBERAENCERRAMENTO VARCHAR(3);\n"
               "BEGIN\n"
               "  IF (UPDATING) THEN\n"
               "    IF (COALESCE(NEW.TECREGCONTROLE, 0) > 0 AND COALESCE(NEW.TECREGCONTROLE, 0) > COALESCE(OLD.TECREGCONTROLE, 0)) THEN EXIT;\n"
               "  IF (COALESCE(OLD.TECREGCONTROLE, 0) > 0) THEN BEGIN\n"
               "    WLIBERAENCERRAMENTO = NULL;\n"
               "    SELECT LIBERAENCERRAMENTO FROM TECREG WHERE CONTROLE = OLD.TECREGCONTROLE INTO :WLIBERAENCERRAMENTO;\n"
               "    IF (COALESCE(WLIBERAENCERRAMENTO, 'NAO') <> 'SIM') THEN BEGIN\n"
               "      WLIBERAENCERRAMENTO = COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'LIBERAENCERRAMENTO'), 'NAO');\n"
               "      IF (WLIBERAENCERRAMENTO <> 'SIM') THEN EXCEPTION ERRO_MSG_ENCERRAMENTO;\n"
               "    END\n"
               "  END\n"
               "END")
        .arg(t);
}

// Lists the tables recorded in TEC for one company, one name per row, the form
// TextoGatilhoEncerramento takes. The argument is pasted as SQL text, so it must already be a
// valid expression or literal. Rows with a null TABELA are left out, because the comparison with
// null is unknown.
QString ConsultaTabelasEncerramento(const QString &codigoEmpresaSQL) {
    return QStringLiteral("SELECT TEC.TABELA\nFROM TEC\nWHERE TEC.EMPCODIGO = ") + codigoEmpresaSQL
        + QStringLiteral("\nAND TEC.TABELA <> '' ");
}

}  // namespace ErpSchema
