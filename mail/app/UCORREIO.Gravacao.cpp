/*
 * Writes composed messages to the CORREIO table of the log database and finds stored ones by
 * number. GravaCorreioComposto first settles one number per recipient, the typed one for the first
 * row and generator values for the rest, then inserts the rows in recipient order and redraws a
 * number whose insert clashes. Inserts and block draws use the connection from ConexaoLog, while
 * group members come from the main database. The search builds its statement in the global command
 * text and leaves its result in dmLog's CORREIOCDS set, where the form reads it.
 */
#include "UCORREIO.Gravacao.h"

#include "Rtl.DateTime.h"
#include "Rtl.SysUtils.h"
#include "UComandoSQL.h"
#include "U_DM.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.h"
#include "uDmBase.h"
#include "u_DmLog.h"
#include "uVariaveis.h"

#include <algorithm>

namespace {

// Callers get an open connection or an exception, so they use the result without a null test. A
// closed connection is opened here on first use.
TSQLConnection *ConexaoLog()
{
    if (!dmLog())
        throw Exception(QStringLiteral("Os módulos de dados não foram criados."));
    TSQLConnection *c = dmLog()->GetConnection(Variaveis().BancoLog);
    if (!c)
        throw Exception(QStringLiteral("Banco de dados não configurado: ") + Variaveis().BancoLog);
    if (!c->Connected())
        c->Open();
    return c;
}

bool ControleEmUso(int controle)
{
    return ContaRegistros(QStringLiteral("CORREIO"), QString::number(controle), QStringLiteral("CONTROLE"), false,
                          QString(), Variaveis().BancoLog) > 0;
}

// PARAUSRGRUPO enters the column list, the VALUES list and the parameters under the same test,
// comGrupo; changing one of the three alone would break the statement. Every row starts as 'NAO
// LIDA', with the session's user as both sender and writer.
void GravaLinha(const TCorreioComposto &c, int controle, const QString &para, const QString &grupo)
{
    const bool comGrupo = !Rtl::Trim(grupo).isEmpty();
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, ConexaoLog());
    cmd->Add(QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME,") +
             (comGrupo ? QStringLiteral(" PARAUSRGRUPO,") : QString()) +
             QStringLiteral(" DEUSRNOME, TITULO, PRIORIDADE, IDLIDA, USUARIO, DATA, HORA, OBSERVACOES, OBSERVACOES2)"))
        .Add(QStringLiteral("VALUES (:EMPCODIGO, :CONTROLE, :PARAUSRNOME,") +
             (comGrupo ? QStringLiteral(" :PARAUSRGRUPO,") : QString()) +
             QStringLiteral(" :DEUSRNOME, :TITULO, :PRIORIDADE, 'NAO LIDA', :USUARIO, :DATA, :HORA, :OBSERVACOES,"
                            " :OBSERVACOES2)"));
    Fb::TFbParams &p = cmd->Params();
    p.ParamByName(QStringLiteral("EMPCODIGO")).SetAsInteger(Rtl::StrToInt(Variaveis().CodigoEmpresa));
    p.ParamByName(QStringLiteral("CONTROLE")).SetAsInteger(controle);
    p.ParamByName(QStringLiteral("PARAUSRNOME")).SetAsString(para);
    if (comGrupo)
        p.ParamByName(QStringLiteral("PARAUSRGRUPO")).SetAsString(grupo);
    p.ParamByName(QStringLiteral("DEUSRNOME")).SetAsString(Variaveis().NomeUsuario);
    p.ParamByName(QStringLiteral("TITULO")).SetAsString(c.Titulo);
    p.ParamByName(QStringLiteral("PRIORIDADE")).SetAsString(c.Prioridade);
    p.ParamByName(QStringLiteral("USUARIO")).SetAsString(Variaveis().NomeUsuario);
    p.ParamByName(QStringLiteral("DATA")).SetAsDate(Rtl::Date());
    p.ParamByName(QStringLiteral("HORA"))
        .SetAsString(Rtl::FormatDateTime(Rtl::BrazilianFormat().LongTimeFormat, Rtl::Now()));
    p.ParamByName(QStringLiteral("OBSERVACOES")).SetAsString(c.Texto);
    p.ParamByName(QStringLiteral("OBSERVACOES2")).SetAsBlob(c.Corpo);
    // Handed to the log before it runs, so a statement that fails in Exec has been passed on too.
    GravaLogSQL(cmd->SQLCommand());
    cmd->Exec();
    Variaveis().LinhasAfetadas = cmd->RowsAffected();
}

}  // namespace

EControleEmUso::EControleEmUso() : Exception(QStringLiteral("Já existe registro com este controle!")) {}

int NovoControleCorreio(std::optional<int> reservado)
{
    int n = ProximoGenerator(QStringLiteral("SEQ_CORREIOCONTROLE"), Variaveis().BancoLog);
    // An empty optional compares unequal to every int, so without a reserved number only the table
    // check counts. With 57 reserved and 58 in use, the draws 57 and 58 are skipped and 59 is
    // returned.
    while (n == reservado || ControleEmUso(n))
        n = ProximoGenerator(QStringLiteral("SEQ_CORREIOCONTROLE"), Variaveis().BancoLog);
    return n;
}

// A group without members gives an empty list, for which GravaCorreioComposto writes no row and
// returns no numbers.
QStringList MembrosGrupo(const QString &grupo)
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, dmLog()->GetConnection(Variaveis().BancoDados));
    cmd->Add(QStringLiteral("SELECT USR.NOME")).Add(QStringLiteral("FROM USR")).Add(QStringLiteral("WHERE GRUNOME = :GRUNOME"));
    cmd->Params().ParamByName(QStringLiteral("GRUNOME")).SetAsString(grupo);
    cmd->Open(true);
    QStringList r;
    TDataSet &ds = *cmd->DataSet();
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("NOME")).AsString();
    return r;
}

namespace {

// Returns the first column of the first row. A and B are bound together, so a statement that uses
// :A must use :B as well.
int Inteiro(const QString &sql, int a = 0, int b = 0)
{
    auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, ConexaoLog());
    cmd->Add(sql);
    if (sql.contains(QLatin1String(":A"))) {
        cmd->Params().ParamByName(QStringLiteral("A")).SetAsInteger(a);
        cmd->Params().ParamByName(QStringLiteral("B")).SetAsInteger(b);
    }
    cmd->Open(true);
    return cmd->DataSet()->Fields(0).AsInteger();
}

// n new numbers: a block of the generator at once (two statements for a whole group), each number
// of the block already in use, or reserved for the first row of the save (typed by the user and not
// written yet), replaced by the next free one.
std::vector<int> NovosControles(int n, std::optional<int> reservado)
{
    std::vector<int> r;
    // Reached when the typed number already covers the only recipient: nothing is left to draw and
    // the generator stays where it is.
    if (n <= 0)
        return r;
    // GEN_ID returns the value after the step, which is the last number of the block. With the
    // generator at 100 and n = 3 it answers 103, so the block is 101 to 103.
    const int ultimo =
        Inteiro(QStringLiteral("SELECT GEN_ID(SEQ_CORREIOCONTROLE, %1) FROM RDB$DATABASE").arg(n));
    const int primeiro = ultimo - n + 1;
    // One count covers the whole block, both ends included. Only when it finds a row is each
    // number checked on its own.
    const bool livres =
        Inteiro(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE CONTROLE BETWEEN :A AND :B"), primeiro, ultimo) == 0;
    // The conditional operator binds last: v is kept if it is not the reserved number and is free,
    // otherwise a single new number takes its place. The result has exactly n entries.
    for (int v = primeiro; v <= ultimo; ++v)
        r.push_back(v != reservado && (livres || !ControleEmUso(v)) ? v : NovoControleCorreio(reservado));
    return r;
}

}  // namespace

namespace {

// The insert met a row of that number: one committed meanwhile, or one another terminal had not
// committed yet (the insert waited on it, and the server reports the key either way once the wait
// ends). Neither was visible to the check before the insert.
bool NumeroOcupado(const EErroBanco &e) { return e.Kind() == Fb::TFbErrorKind::UniqueKey; }

}  // namespace

std::vector<int> GravaCorreioComposto(const TCorreioComposto &c, const QStringList &para, const QString &grupo)
{
    std::vector<int> numeros;  // drawn once: a second attempt writes the same numbers
    // Lives outside the attempt like numeros, because the redraw and the clash test below need it
    // on a second attempt, when the block that fills it is skipped.
    std::optional<int> digitado;
    GravaUmaVezComReconexao(
        *dmLog(), Variaveis().BancoLog,
        [&] {
            if (numeros.empty()) {
                std::vector<int> novos;
                if (!Rtl::Trim(c.Controle).isEmpty() && !para.isEmpty()) {
                    // Only the first recipient can take the typed number, so it is used only when
                    // there is a recipient.
                    digitado = Rtl::StrToInt(Rtl::Trim(c.Controle));
                    if (ControleEmUso(*digitado))
                        throw EControleEmUso();
                    novos.push_back(*digitado);
                }
                // The typed number counts as one already settled: five recipients with a typed
                // number draw four. The subtraction cannot go below zero, since novos holds an
                // entry only when para does.
                for (int n : NovosControles(static_cast<int>(para.size() - novos.size()), digitado))
                    novos.push_back(n);
                // Assigned only once the list is complete. An exception while drawing leaves
                // numeros empty, and a further attempt starts the draw afresh.
                numeros = std::move(novos);
            }
            for (int i = 0; i < para.size(); ++i) {
                // A failed insert leaves nothing behind in the transaction: the row is tried again
                // under a new number, while the rows before it stay.
                for (int novasTentativas = 0;; ++novasTentativas) {
                    try {
                        GravaLinha(c, numeros[size_t(i)], para[i], grupo);
                        break;
                    } catch (const EErroBanco &e) {
                        // Past a few redraws the clash is not about the number: say it as it is.
                        if (!NumeroOcupado(e) || novasTentativas >= 20)
                            throw;
                        // The number the user typed is never changed.
                        if (i == 0 && digitado)
                            throw EControleEmUso();
                        // Reached at most 20 times for a row; the clash after the twentieth redraw
                        // is thrown on, which makes 21 inserts at the most.
                        int n = NovoControleCorreio(digitado);
                        // The new number must also differ from those held for the other rows of
                        // this save, including rows not inserted yet, which a table check cannot
                        // find.
                        while (std::find(numeros.begin(), numeros.end(), n) != numeros.end())
                            n = NovoControleCorreio(digitado);
                        numeros[size_t(i)] = n;
                    }
                }
            }
        },
        [&] {
            // Answers whether the save is already in the table: all its numbers must be found with
            // this user as sender. With three numbers, a count of three means yes and two means
            // no.
            QStringList lista;
            for (int n : numeros)
                lista << QString::number(n);
            // The empty test comes first because IN () without a value is not valid SQL.
            return !numeros.empty() &&
                   Inteiro(QStringLiteral("SELECT COUNT(*) FROM CORREIO WHERE CONTROLE IN (%1) AND DEUSRNOME = %2")
                               .arg(lista.join(QLatin1Char(',')), Rtl::QuotedStr(Variaveis().NomeUsuario))) ==
                       static_cast<int>(numeros.size());
        });
    return numeros;
}

// Compares with '0' to '9' rather than asking for any Unicode digit, since the text goes unquoted
// into statements. Blanks are refused too, so a caller trims first.
bool ControleValido(const QString &texto)
{
    if (texto.isEmpty() || texto.size() > 10)
        return false;
    for (const QChar ch : texto)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

bool UsuarioVeTodoCorreio(const QString &usuario)
{
    const QString u = Rtl::Trim(usuario).toUpper();
    return u == QLatin1String("SUPERVISOR") || u == QLatin1String("VYRSISTEMAS");
}

int PesquisaCorreioVisivel(const QString &controle)
{
    TClientDataSet &cds = dmLog()->ClientDataSet(QStringLiteral("CORREIOCDS"));
    // Closed before the number is checked, so that an invalid text cannot leave the rows of an
    // earlier search on show.
    cds.Close();
    const QString numero = Rtl::Trim(controle);
    if (!ControleValido(numero))
        return 0;
    const TVariaveis &v = Variaveis();
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM CORREIO "));
    AdicionaComandoSQL(QStringLiteral("WHERE CONTROLE = ") + numero);
    AdicionaComandoSQL(QStringLiteral("AND EMPCODIGO = ") + FormataNumeroSQL(v.CodigoEmpresa));
    // The parentheses matter: AND binds tighter than OR, so without them a message sent by the
    // user would match whatever its number or company.
    if (!UsuarioVeTodoCorreio(v.NomeUsuario))
        AdicionaComandoSQL(QStringLiteral("AND (PARAUSRNOME = ") + Rtl::QuotedStr(v.NomeUsuario) +
                           QStringLiteral(" OR DEUSRNOME = ") + Rtl::QuotedStr(v.NomeUsuario) + QStringLiteral(")"));
    dmLog()->OpenQuery(&dmLog()->Query(QStringLiteral("CORREIO")), &cds, true, v.BancoLog, true, -1);
    return cds.RecordCount();
}
