/*
 * Locks, unlocks and tests rows through the stamp in their TR column. TR picks the operation:
 * Trava stamps free rows and negotiates with the user while another holds them, Destrava clears
 * the user's own stamp, and the test only compares. The statements are built in the shared SQL
 * text and run on the query sets TR and TMP of F_DM, so each one must be finished before the next
 * is begun. CarimboTR and TravaPropria must agree on the form of the stamp, or a user would no
 * longer recognise his own locks.
 */
#include "U_FUNCOES.TR.h"

#include "Rtl.SysUtils.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

namespace {

// Applied to the stamp and to the prefix compared with it, so that both are cut at the same place.
constexpr int TamanhoTR = 45;


// A blank condition adds no line, and the statement then covers the whole table.
void Onde(const QString &AInstrucao, const QString &ligacao)
{
    if (!Branco(AInstrucao))
        AdicionaComandoSQL(ligacao + AInstrucao);
}

// Opens the shared text on a query set of F_DM and returns its client data set.
TClientDataSet &Abre(const QString &conjunto, const QString &ANomeBanco)
{
    // The name "TR" stands for the query TR and the client data set TRCDS, "TMP" for TMP and
    // TMPCDS.
    TF_DM &dm = *F_DM();
    TClientDataSet &cds = dm.ClientDataSet(conjunto + QStringLiteral("CDS"));
    dm.OpenQuery(&dm.Query(conjunto), &cds, true, ANomeBanco, true, -1);
    return cds;
}

// TR of the first row; `achou` tells whether there was one.
QString LeDono(const QString &ATabela, const QString &AInstrucao, const QString &ANomeBanco, bool &achou)
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT TR FROM ") + ATabela);
    Onde(AInstrucao, QStringLiteral("WHERE "));
    TClientDataSet &cds = Abre(QStringLiteral("TR"), ANomeBanco);
    cds.First();
    // Needed because a free row and a missing row both give an empty text; Trava treats the two
    // differently.
    achou = !cds.IsEmpty();
    return achou ? cds.FieldByName(QStringLiteral("TR")).AsString() : QString();
}

int64_t Executa(const QString &ANomeBanco)
{
    // The row count comes from a variable the whole program shares, so it is read right after the
    // statement.
    TF_DM &dm = *F_DM();
    dm.ExecQuery(dm.Query(QStringLiteral("TR")), ANomeBanco, true);
    return Variaveis().LinhasAfetadas;
}

void AvisoTravar(const QString &ATabela, const QString &AInstrucao, const QString &motivo)
{
    Mensagem(QStringLiteral("Erro ao travar um registro na tabela: ") + ATabela + QStringLiteral("\r") +
                 QStringLiteral("Instrução: ") + AInstrucao + QStringLiteral("\r") + QStringLiteral("Motivo: ") + motivo,
             QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
}

// Repeats count, stamp and look at the holder until the rows are stamped, the user gives up or no
// row is found. Returns true only when at least as many rows were stamped as were counted.
bool Trava(const QString &ATabela, const QString &AInstrucao, const QString &ANomeBanco)
{
    for (;;) {
        LimpaComandoSQL();
        AdicionaComandoSQL(QStringLiteral("SELECT COUNT( *) as QTDEREG "));
        AdicionaComandoSQL(QStringLiteral("FROM ") + ATabela);
        Onde(AInstrucao, QStringLiteral("WHERE "));
        TClientDataSet &tmp = Abre(QStringLiteral("TMP"), ANomeBanco);
        const int64_t n = tmp.FieldByName(QStringLiteral("QTDEREG")).AsLargeInt();
        tmp.Close();

        LimpaComandoSQL();
        AdicionaComandoSQL(QStringLiteral("UPDATE ") + ATabela);
        AdicionaComandoSQL(QStringLiteral("SET TR = ") + Rtl::QuotedStr(CarimboTR(Rtl::Now())));
        // Only free rows are stamped, so the database itself settles which of two terminals gets a
        // row: the second one's update no longer matches it.
        AdicionaComandoSQL(QStringLiteral("WHERE ( (TR IS NULL) OR (TR = '') )"));
        Onde(AInstrucao, QStringLiteral("AND "));
        int64_t afetadas = 0;
        try {
            afetadas = Executa(ANomeBanco);
        } catch (const EErroBanco &e) {
            // Another terminal stamped the row at the same moment: it is theirs, read who holds it.
            if (e.Kind() != Fb::TFbErrorKind::RecordLocked)
                throw;
            // Zero rows send the code on to read the holder, just as if the update had matched
            // nothing.
            afetadas = 0;
        }
        // For one row, 1 stamped of 1 counted is success; a held row gives 0 of 1 and goes on
        // below.
        if (afetadas >= n)
            return true;

        bool achou = false;
        const QString dono = LeDono(ATabela, AInstrucao, ANomeBanco, achou);
        if (Branco(dono)) {
            if (achou)
                continue;  // released meanwhile
            AvisoTravar(ATabela, AInstrucao, QStringLiteral("registro não encontrado"));
            return false;
        }
        // The user may lock again what he already holds from this terminal; the stamp then gets
        // the present time.
        if (TravaPropria(dono)) {
            LimpaComandoSQL();
            AdicionaComandoSQL(QStringLiteral("UPDATE ") + ATabela);
            AdicionaComandoSQL(QStringLiteral("SET TR = ") + Rtl::QuotedStr(CarimboTR(Rtl::Now())));
            Onde(AInstrucao, QStringLiteral("WHERE "));
            return Executa(ANomeBanco) >= n;
        }
        // Sim starts over from the count, as the rows may have changed while the box was open; Não
        // gives up without a lock.
        if (!Mensagem(QStringLiteral("Registro da tabela ") + ATabela + QStringLiteral(" esta travado por: ") + dono +
                          QStringLiteral("\r") + QStringLiteral("Clique em [Sim] para persistir..."),
                      QStringLiteral("Alerta do sistema"),
                      {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoSim}, QLatin1Char('I'), 0))
            return false;
    }
}

bool Destrava(const QString &ATabela, const QString &AInstrucao, const QString &ANomeBanco)
{
    bool achou = false;
    const QString dono = LeDono(ATabela, AInstrucao, ANomeBanco, achou);
    // The holder is checked first, so a stamp of another user or terminal is reported below and
    // left in place. A free or missing row gives an empty holder and returns false without a
    // message.
    if (TravaPropria(dono)) {
        try {
            LimpaComandoSQL();
            AdicionaComandoSQL(QStringLiteral("UPDATE ") + ATabela);
            AdicionaComandoSQL(QStringLiteral("SET TR = NULL"));
            Onde(AInstrucao, QStringLiteral("WHERE "));
            Executa(ANomeBanco);
            return true;
        } catch (const EAplicacaoEncerrada &) {
            // The end of the program must pass through; the handler below would turn it into a
            // mere error box.
            throw;
        } catch (const std::exception &e) {
            Mensagem(QStringLiteral("Erro ao destravar um registro na tabela: ") + ATabela + QStringLiteral("\r") +
                         QStringLiteral("Instrução: ") + AInstrucao + QStringLiteral("\r") + QStringLiteral("Motivo: ") +
                         MensagemErro(e),
                     QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
            return false;
        }
    }
    if (!Branco(dono)) {
        Mensagem(QStringLiteral("Ocorreu um problema ao destravar um registro da tabela: ") + ATabela +
                     QStringLiteral("\r") + QStringLiteral("Esta travado por: ") + dono,
                 QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'));
    }
    return false;
}

}  // namespace

QString CarimboTR(TDateTime momento)
{
    const TVariaveis &v = Variaveis();
    // User ANA at T01 gives 3+1+3+1+19 = 27 characters. A user name of 30 would give 54, and the
    // cut then leaves the date but drops the time.
    return (v.NomeUsuario + QLatin1Char(' ') + v.Terminal + QLatin1Char(' ') +
            Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), momento))
        .left(TamanhoTR);
}

bool TravaPropria(const QString &carimbo)
{
    if (Branco(carimbo))
        return false;
    const TVariaveis &v = Variaveis();
    // The blank after the terminal keeps T1 from matching a stamp of T10. The time is left out of
    // the comparison, so a lock stays the user's own however old it is.
    const QString prefixo = (v.NomeUsuario + QLatin1Char(' ') + v.Terminal + QLatin1Char(' ')).left(TamanhoTR);
    return carimbo.startsWith(prefixo);
}

bool TR(const QString &AParametro, const QString &ATabela, const QString &AInstrucao, const QString &ANomeBanco)
{
    // Blanks around the parameter are tolerated; any other value is reported and changes nothing.
    const QString op = Rtl::Trim(AParametro);
    if (op != QLatin1String("1") && op != QLatin1String("2") && op != QLatin1String("3")) {
        Mensagem(QStringLiteral("Erro na passagem de parametros da função TR\rTabela: ") + ATabela + QStringLiteral("\r") +
                     QStringLiteral("Parâmetro: ") + AParametro + QStringLiteral("\r") + QStringLiteral("Instrução: ") +
                     AInstrucao + QStringLiteral("\r") + QStringLiteral("Favor contactar a equipe de suporte do sistema"),
                 QStringLiteral("Alerta do sistema"), {TBotaoMensagem::bmOK}, QLatin1Char('E'));
        return false;
    }
    if (op == QLatin1String("1")) {
        try {
            return Trava(ATabela, AInstrucao, ANomeBanco);
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &e) {
            // Database errors end as a message and false, so a caller sees a failed lock and not
            // an exception.
            AvisoTravar(ATabela, AInstrucao, MensagemErro(e));
            return false;
        }
    }
    if (op == QLatin1String("2"))
        return Destrava(ATabela, AInstrucao, ANomeBanco);
    // The test shows no message, and a missing row counts as not held.
    bool achou = false;
    return TravaPropria(LeDono(ATabela, AInstrucao, ANomeBanco, achou));
}
