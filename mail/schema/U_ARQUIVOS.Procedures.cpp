/*
 * Creates the database's exceptions and stored procedures from text held in the program.
 * TextoProcedure returns the statement of one procedure line by line; VERIFICA_PROCEDURES puts it
 * into FArq's shared SQL text for a name the catalogue lacks, and CRIA_PROCEDURE runs whatever
 * that text holds. The text must be written after the existence probe, which overwrites it, and
 * nothing may touch it before CRIA_PROCEDURE. Exceptions skip the probe and are written anew on
 * each run.
 */
#include "U_ARQUIVOS.Objetos.h"
#include "Rtl.SysUtils.h"
#include "Rtl.Exception.h"

using namespace ErpSchema;

namespace {

QStringList Linhas(std::initializer_list<const char *> l) {
    QStringList r;
    for (const char *s : l) r.append(QString::fromUtf8(s));
    return r;
}

}  // namespace

void TVerificaObjetos::VERIFICA_EXCECOES() {
    // CREATE OR ALTER makes a probe needless and carries a changed message into databases that
    // already have the exception.
    for (const auto &e : ErpExcecoes())
        Comando(QString(), TExecutor::Parse(QStringLiteral("T:TMP")),
                {QStringLiteral("CREATE OR ALTER EXCEPTION ") + e.Nome, Rtl::QuotedStr(e.Mensagem)});
}

QStringList TVerificaObjetos::TextoProcedure(const QString &nome) {
    // Returns WMESES + 1 rows, the current month first: called with 2 in January 2024 it gives
    // 01/2024, 12/2023 and 11/2023. A total with no matching rows is NULL. WTOTALGARANTIAABERTO
    // has no month condition, so the same figure repeats in each row.
    if (nome == QLatin1String("ANALISEPDC"))
        // Months are counted back by date arithmetic, so any number of months lands on the
        // right year.
        return Linhas({
            "CREATE PROCEDURE ANALISEPDC(WCODIGOPRODUTO INTEGER, WMESES INTEGER)",
            "RETURNS (",
            "WMES VARCHAR(2),",
            "WANO VARCHAR(4),",
            "WMESANO VARCHAR(7),",
            "WTOTALVENDA NUMERIC(15,2),",
            "WTOTALPERDA NUMERIC(15,2),",
            "WTOTALGARANTIA NUMERIC(15,2),",
            "WTOTALGARANTIAABERTO NUMERIC(15,2),",
            "XCODIGOPRODUTO INTEGER)",
            "AS",
            "DECLARE VARIABLE MES INTEGER;",
            "DECLARE VARIABLE ANO INTEGER;",
            "DECLARE VARIABLE CONT INTEGER;",
            "BEGIN",
            "  CONT = 0;",
            "  WHILE (CONT <= WMESES) DO",
            "  BEGIN",
            "    XCODIGOPRODUTO = WCODIGOPRODUTO;",
            "    ANO = EXTRACT(YEAR FROM DATEADD(MONTH, -CONT, CURRENT_DATE));",
            "    MES = EXTRACT(MONTH FROM DATEADD(MONTH, -CONT, CURRENT_DATE));",
            "    WMES = LPAD(MES, 2, '0');",
            "    WANO = ANO;",
            "    WMESANO = WMES || '/' || WANO;",
            "    SELECT SUM(MVSI.QTDE)",
            "    FROM MVS",
            "    JOIN MVSI ON MVS.CONTROLE = MVSI.MVSCONTROLE AND MVS.EMPCODIGO = MVSI.EMPCODIGO",
            "    JOIN OPE ON OPE.CODIGO = MVS.OPECODIGO AND OPE.EMPCODIGO = MVS.EMPCODIGO",
            "    WHERE EXTRACT(YEAR FROM MVS.EFETIVADATA) = :ANO",
            "    AND EXTRACT(MONTH FROM MVS.EFETIVADATA) = :MES",
            "    AND OPE.IDESTATISTICA = 'SIM'",
            "    AND MVSI.PROCODIGO = :WCODIGOPRODUTO",
            "    INTO :WTOTALVENDA;",
            "    SELECT SUM(VDP.QTDEPERDIDA)",
            "    FROM VDP",
            "    WHERE EXTRACT(YEAR FROM VDP.DATA) = :ANO",
            "    AND EXTRACT(MONTH FROM VDP.DATA) = :MES",
            "    AND VDP.PROCODIGO = :WCODIGOPRODUTO",
            "    INTO :WTOTALPERDA;",
            "    SELECT SUM(CSG.QTDE)",
            "    FROM CSG",
            "    WHERE EXTRACT(YEAR FROM CSG.FABENVDATA) = :ANO",
            "    AND EXTRACT(MONTH FROM CSG.FABENVDATA) = :MES",
            "    AND CSG.PROCODIGO = :WCODIGOPRODUTO",
            "    INTO :WTOTALGARANTIA;",
            "    SELECT SUM(CSG.QTDE)",
            "    FROM CSG",
            "    WHERE CSG.PROCODIGO = :WCODIGOPRODUTO",
            "    AND CSG.FABENVDATA IS NOT NULL",
            "    AND CSG.FABRECDATA IS NULL",
            "    INTO :WTOTALGARANTIAABERTO;",
            "    CONT = CONT + 1;",
            "    SUSPEND;",
            "  END",
            "END;",
        });
    // Walks the text from the front, one character a turn: '12.3-A4' gives '1234'. Input that is
    // NULL or has no digit gives one row with NULL, not an empty string.
    if (nome == QLatin1String("APENAS_NUMEROS"))
        return Linhas({
            "CREATE PROCEDURE APENAS_NUMEROS (",
            "    TEXTO VARCHAR(100))",
            "RETURNS (",
            "    RETORNO VARCHAR(100))",
            "AS",
            "DECLARE VARIABLE CH CHAR(1);",
            "BEGIN",
            "  RETORNO = '';",
            "  WHILE (TEXTO IS NOT NULL AND TEXTO <> '') DO",
            "  BEGIN",
            "    CH = SUBSTRING(TEXTO FROM 1 FOR 1);",
            "    IF (CH >= '0' AND CH <= '9') THEN",
            "      RETORNO = RETORNO || CH;",
            "    TEXTO = SUBSTRING(TEXTO FROM 2 FOR 100);",
            "  END",
            "  IF (RETORNO = '') THEN",
            "    RETORNO = NULL;",
            "  SUSPEND;",
            "END;",
        });
    if (nome == QLatin1String("SET_CONTEXTO_USER") || nome == QLatin1String("SET_CONTEXTO_TRANSACTION")) {
        // The two procedures differ only in name and namespace: a USER_SESSION variable lasts as
        // long as the connection, a USER_TRANSACTION one ends with its transaction.
        const QString ns = nome == QLatin1String("SET_CONTEXTO_USER") ? QStringLiteral("USER_SESSION")
                                                                       : QStringLiteral("USER_TRANSACTION");
        // The function's result (whether the variable existed) is of no use here.
        return {QStringLiteral("CREATE PROCEDURE ") + nome + QStringLiteral("(PVARIAVEL VARCHAR(40), PVALOR VARCHAR(40))"),
                QStringLiteral("AS"), QStringLiteral("BEGIN"),
                QStringLiteral("  IF (RDB$SET_CONTEXT('") + ns + QStringLiteral("', :PVARIAVEL, :PVALOR) IS NULL) THEN"),
                QStringLiteral("    EXIT;"), QStringLiteral("END;")};
    }
    // Each name in ErpProcedures needs a branch above. VERIFICA_PROCEDURES calls this outside
    // CRIA_PROCEDURE's try, so an unknown name ends the step and is not turned into a message.
    throw Exception(QStringLiteral("Procedimento desconhecido: ") + nome);
}

void TVerificaObjetos::VERIFICA_PROCEDURES() {
    for (const auto &nome : ErpProcedures()) {
        // Presence by name is enough; a procedure that exists keeps its body even when the text
        // above differs.
        if (FArq.EXISTEPROCEDURE(nome, QString())) continue;
        FArq.LimpaComandoSQL();
        for (const auto &l : TextoProcedure(nome)) FArq.AdicionaComandoSQL(l);
        CRIA_PROCEDURE(nome, QString());
    }
}

void TVerificaObjetos::CRIA_PROCEDURE(const QString &WNOMEPROCEDURE, const QString &wNomeBanco) {
    // An Exception ends here as a message, so VERIFICA_PROCEDURES goes on to the next name.
    try {
        FArq.Executa(Banco(wNomeBanco), TExecutor::Parse(QStringLiteral("T:SQLDataSet")),
                       FArq.MemoCOMANDO().join(QStringLiteral("\r\n")));
    } catch (const Exception &e) {
        QString motivo = e.Message();
        const int i = motivo.indexOf(QStringLiteral("Excessão: "));
        // 10 is the length of "Excessão: ", so the text after the marker remains: "Excessão: x"
        // gives "x", and a message without the marker stays whole.
        if (i >= 0) motivo = motivo.mid(i + 10);
        Mensagem(QStringLiteral("Não foi possível criar a STORED PROCEDURE ") + WNOMEPROCEDURE
                 + QStringLiteral("\rMotivo: ") + motivo);
    }
}
