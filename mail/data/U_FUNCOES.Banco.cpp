/*
 * Counts rows, draws generator values and copies records. The two queries are built in the shared
 * command text, which LimpaComandoSQL must empty first, and run through OpenQuery of F_DM, so the
 * module has to exist. The record copy works on the data sets it is given and needs no SQL.
 */
#include "U_FUNCOES.Banco.h"

#include "Rtl.SysUtils.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uServicosUsuario.h"

int ContaRegistros(const QString &ATabela, const QString &AValor, const QString &ACampo, bool AAvisa,
                   const QString &ACondicao, const QString &ANomeBanco)
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT COUNT(*) AS QTDE FROM ") + ATabela);
    // A blank AValor gives "= NULL", which is true for no row, so the count is 0.
    AdicionaComandoSQL(QStringLiteral("WHERE ") + ACampo + QStringLiteral(" = ") + FormataNumeroSQL(AValor));
    // The condition is appended as written. One with an OR needs its own parentheses, because AND
    // binds tighter.
    if (!Rtl::Trim(ACondicao).isEmpty())
        AdicionaComandoSQL(QStringLiteral("AND ") + ACondicao);
    // Uses the module's general TMP set, so whatever a caller had open there is replaced and then
    // closed.
    TF_DM &dm = *F_DM();
    TClientDataSet &cds = dm.TMPCDS();
    dm.OpenQuery(&dm.TMP(), &cds, true, ANomeBanco, true, -1);
    const int qtde = cds.FieldByName(QStringLiteral("QTDE")).AsInteger();
    if (AAvisa && qtde > 1)
        Mensagem(QStringLiteral("O sistema constatou que existem dados redundantes.\rTabela: ") + ATabela +
                     QStringLiteral("\r") + QStringLiteral("Campo: ") + ACampo + QStringLiteral("\r") +
                     QStringLiteral("Informação redundante: ") + AValor,
                 QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('I'));
    cds.Close();
    dm.TMP().Close();
    return qtde;
}

int ProximoGenerator(const QString &AGenerator, const QString &ANomeBanco)
{
    TSQLQuery q(QStringLiteral("QryGenerator"));
    LimpaComandoSQL();
    // RDB$DATABASE holds exactly one row, so GEN_ID advances once. Generators ignore transactions:
    // a rollback does not return the value, and gaps are normal.
    AdicionaComandoSQL(QStringLiteral("SELECT GEN_ID(") + AGenerator + QStringLiteral(",1) AS CONTROLE FROM RDB$DATABASE"));
    F_DM()->OpenQuery(&q, nullptr, true, ANomeBanco, true, -1);
    const int valor = q.FieldByName(QStringLiteral("CONTROLE")).AsInteger();
    q.Close();
    return valor;
}

bool ClonaRegistro(TDataSet &AOrigem, TDataSet &ADestino)
{
    try {
        // The source's current record as posted, read through a cursor of its own.
        TDataSet clone;
        // Append moves the current record of ADestino. With a separate cursor the values stay
        // readable even when source and destination are the same data set.
        clone.CloneCursor(AOrigem, true);
        if (!AOrigem.IsEmpty())
            clone.GotoBookmark(AOrigem.GetBookmark());
        ADestino.Append();
        for (int i = 0; i < ADestino.FieldCount(); ++i)
            ADestino.Fields(i).SetValue(clone.Fields(i).Value());
        ADestino.Post();
        clone.Close();
        return true;
    } catch (const std::exception &e) {
        const auto *x = dynamic_cast<const Exception *>(&e);
        throw Exception(QStringLiteral("Não foi possível clonar o registro. Motivo: ") +
                        (x ? x->Message() : QString::fromUtf8(e.what())));
    }
}
