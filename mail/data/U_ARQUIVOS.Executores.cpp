/*
 * Runs the shared SQL text on the query that belongs to a table key, either as a command or as a
 * select whose rows can also go into the table's client data set. A key must be in the built-in
 * lists or registered beforehand. Both executors work in a loop: they join a transaction already
 * active on the database or start and commit their own, and on an error they call Falha, which
 * returns only when the statement is to run again.
 */
#include "U_ARQUIVOS.Executores.h"

#include "Rtl.SysUtils.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"
#include <QRegularExpression>
#include <QSet>

namespace {

const QStringList &ChavesBase()
{
    // Each literal but the last ends in a space because they are joined as they stand: without it
    // CCB and TPB would become the one key CCBTPB. A double space would yield an empty key.
    static const QStringList k = QStringLiteral(
        "TMP TR PAR SEQ CFGREL DBU GRU USR PRM AUT AUTE AUTP ATV CID GRP UND GRC EST VEN ALQ STR BCO CCB "
        "TPB CAD CADRC FAB TPP LPV PRO PROCC PROCO PROPART PROE PROECLI PROIVA PROMVA MAJ PROCS PROCB "
        "PROALT PROCJ PROAGR LAE OPE OLF CFOP MVS MVSV MVSI MVSIPROE MVSIPROECJ MVSR MVSMSG NFE NFEI NFEV "
        "NFER NFEMSG COT COTI PDC PDCI MVE MVEI MVEV MVEE MVEECJ MVER MVP CSG CSGR CSD INV CR CRB CP CPB "
        "DIC REG SIG PCG PCGEMP OCO VDP ROT ROTCID GRPS PROM PROMGAN CFOPENT NCM ILC PCC HSP SDM LCT TCC "
        "ECF ECFRZ ECFTT ECFTP CFE CFEV CFEI CLB CADSO EMP LCC STO BCOCO MSG MPE LMED PRE PREI CFGETQ "
        "CFGETQINF CSTICMS CSTIPI CSTPIS CSTCOFINS CSTISS CXS CXL CXA ILF REP DEB MID PROREV IBPT RCD "
        "FCUND LOC SAVD CTEVENC LMD PROP GIA OCOGIA GIAOCO CLR CONV CADCON PES PESP PESR PESCO CSRV "
        "PESRESP DRE DREPCC TPPFM CRMVS AUTXML GRO TPC CADCONT CADTEL CADEMAIL CCNFE NFECCE PROADND FER "
        "FABGAR TOCO EMPSOC CADVEN"
    ).split(QLatin1Char(' '));
    return k;
}


TF_DM &Modulo()
{
    if (!F_DM())
        throw Exception(QStringLiteral("O módulo de dados F_DM não foi criado."));
    return *F_DM();
}

TdmBase &Base() { return dmBase() ? *dmBase() : Modulo(); }

// The shared SQL text goes into the key's query as written: no parameter markers are read from it.
class TTextoNaQuery {
public:
    // Reading markers stays off while the object lives, so a colon in the text, as in '10:30', is
    // plain text. The destructor puts the flag back, also when the statement throws, and before
    // the handler runs.
    TTextoNaQuery(TSQLQuery &q, const QString &texto) : FQuery(q), FParamCheck(q.ParamCheck())
    {
        q.Close();
        q.SQL().clear();
        q.SetText(texto);
        // Drops any parameters that setting the text created, since the check is not yet off at
        // that point.
        q.Params().Clear();
        q.SetParamCheck(false);
    }
    ~TTextoNaQuery() { FQuery.SetParamCheck(FParamCheck); }
    TTextoNaQuery(const TTextoNaQuery &) = delete;
    TTextoNaQuery &operator=(const TTextoNaQuery &) = delete;

private:
    TSQLQuery &FQuery;
    bool FParamCheck;
};

void Vincula(TSQLQuery *q, const QString &nome)
{
    // A blank name leaves a query that has a connection as it is. A given name closes the query
    // and binds it again, even to the same database.
    if (q && !(q->SQLConnection() && Branco(nome))) {
        q->Close();
        q->SetSQLConnection(Base().GetConnection(nome));
    }
}

// The failure handling of both executors; returns when the call is to run again.
void Falha(const std::exception &e, TDBXTransactionPtr &propria, bool doChamador, const QString &nome,
           const QString &linhaErro, const QString &comando, const QString &textoErro)
{
    // Only a transaction started by this call is rolled back; one of the caller's is just passed
    // on as doChamador.
    if (propria)
        Modulo().RollbackTransacao(propria, nome);
    GravaLogErro(linhaErro, comando);
    const QString msg = MensagemErro(e);
    const bool perdida = ConexaoPerdida(e, false);
    TSQLConnection *c = perdida ? TConexoes::GetInstance().Conexao(nome) : nullptr;
    ConcluiFalha(e, perdida, doChamador, nome, c, msg, textoErro + msg,
                 [nome] { return Base().GetConnection(nome); });
}

QString NaoPrevista(const QString &chave) { return QStringLiteral("Tabela não prevista no executor: ") + chave; }

// The list keeps the order of registration and the set answers look-ups; both must change
// together.
struct TRegistradas {
    QStringList Lista;
    QSet<QString> Chaves;
};

TRegistradas &Registradas()
{
    static TRegistradas r;
    return r;
}

const QSet<QString> &ListadasExecuta()
{
    static const QSet<QString> chaves(ChavesExecutaSQLTabela().cbegin(), ChavesExecutaSQLTabela().cend());
    return chaves;
}

const QSet<QString> &ListadasAbre()
{
    static const QSet<QString> chaves(ChavesAbreSQLTabela().cbegin(), ChavesAbreSQLTabela().cend());
    return chaves;
}

}  // namespace

void RegistraTabelasExecutor(const QStringList &tabelas)
{
    // A key names a component of F_DM and goes into error texts: table names only.
    static const QRegularExpression nome(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    // All names are checked before the first is stored, so one bad name leaves nothing registered.
    for (const QString &t : tabelas)
        if (!nome.match(t).hasMatch())
            throw Exception(QStringLiteral("Nome de tabela inválido para o executor: ") + t);
    TRegistradas &r = Registradas();
    for (const QString &t : tabelas) {
        if (ListadasExecuta().contains(t) || r.Chaves.contains(t))
            continue;
        r.Chaves.insert(t);
        r.Lista.append(t);
        // With F_DM not yet created the name is only recorded, and can be read later through
        // TabelasRegistradasExecutor.
        if (F_DM())
            F_DM()->AdicionaTabela(t);
    }
}

const QStringList &TabelasRegistradasExecutor() { return Registradas().Lista; }

bool TabelaPrevistaExecutor(const QString &chave)
{
    // SALDOESTOQUE and SALDOESTOQUECONSIG are refused here unless registered: the built-in lists
    // allow them to be opened, not executed.
    return ListadasExecuta().contains(chave) || Registradas().Chaves.contains(chave);
}

const QStringList &ChavesExecutaSQLTabela() { return ChavesBase(); }

const QStringList &ChavesAbreSQLTabela()
{
    static const QStringList k = [] {
        QStringList r = ChavesBase();
        // The second position counts the first insertion: the list begins TMP, SALDOESTOQUE,
        // SALDOESTOQUECONSIG, TR.
        r.insert(1, QStringLiteral("SALDOESTOQUE"));
        r.insert(2, QStringLiteral("SALDOESTOQUECONSIG"));
        return r;
    }();
    return k;
}

void ExecutaSQLTabela(const QString &ATabela, const QString &wNomeBanco)
{
    RecusaDuranteReconexao();
    const QString prefixo = QStringLiteral("Constatado um problema ao gravar no banco de dados.\rExcessão: ");
    if (!TabelaPrevistaExecutor(ATabela)) {
        BipeErro();
        throw EErroBanco(prefixo + NaoPrevista(ATabela));
    }
    TF_DM &dm = Modulo();
    TSQLQuery &q = dm.Query(ATabela);
    // Copied once before the loop, so a repeat runs the same statement even if the shared text has
    // changed meanwhile.
    const QString comando = TextoComandoSQL();
    TVariaveis &v = Variaveis();
    for (;;) {
        GravaLogSQL(comando);
        v.LinhasAfetadas = 0;
        TDBXTransactionPtr propria;
        bool doChamador = false;
        const QString nome = Branco(wNomeBanco) ? v.BancoDados : wNomeBanco;
        try {
            Vincula(&q, nome);
            // With a transaction already active the statement joins it and the commit is left to
            // its owner. Otherwise propria holds one for this statement alone, committed below.
            if (!dm.TransacaoAtiva(nome))
                propria = dm.IniciaTransacao(nome, 0);
            else
                doChamador = true;
            TTextoNaQuery texto(q, comando);
            v.LinhasAfetadas = q.ExecSQL();
            if (propria)
                dm.CommitTransacao(propria, nome);
            return;
        } catch (const EAplicacaoEncerrada &) {
            // This handler has to stand before the general one, so that the exception passes
            // without a log entry or a new attempt.
            throw;
        } catch (const std::exception &e) {
            const QString linha = DataHoraLog() + QLatin1Char(' ') + v.Terminal + QLatin1Char(' ') + v.NomeUsuario +
                                  QStringLiteral(" : ") + ATabela + QStringLiteral("  Erro no EXECSQL: ") +
                                  MensagemErro(e);
            Falha(e, propria, doChamador, nome, linha, comando, prefixo);
        }
    }
}

void AbreSQLTabela(const QString &ATabela, const QString &wNomeBanco)
{
    RecusaDuranteReconexao();
    const QString prefixo = QStringLiteral("Constatado um problema ao consultar a tabela: ") + ATabela +
                            QStringLiteral("\r") + QStringLiteral("Excessão: ");
    if (!ListadasAbre().contains(ATabela) && !Registradas().Chaves.contains(ATabela)) {
        BipeErro();
        throw EErroBanco(prefixo + NaoPrevista(ATabela));
    }
    TF_DM &dm = Modulo();
    TSQLQuery &q = dm.Query(ATabela);
    // May be null: a table without a client data set is read from the query alone.
    TClientDataSet *cds = dm.FindClientDataSet(ATabela + QStringLiteral("CDS"));
    const QString comando = TextoComandoSQL();
    TVariaveis &v = Variaveis();
    for (;;) {
        const QString nome = Branco(wNomeBanco) ? v.BancoDados : wNomeBanco;
        TDBXTransactionPtr propria;
        bool doChamador = false;
        bool iniciada = false;
        try {
            if (!dm.TransacaoAtiva(nome))
                propria = dm.IniciaTransacao(nome, 0);
            else
                doChamador = true;
            // From here on an error belongs to the statement; before this, to the start of the
            // transaction, which the handler treats differently.
            iniciada = true;
            GravaLogSQL(comando);
            Vincula(&q, nome);
            // Closed before the query changes, so a failing select does not leave the previous
            // rows on view.
            if (cds)
                cds->Close();
            TTextoNaQuery texto(q, comando);
            q.Open();
            if (cds)
                cds->Open();
            // Committed only after the client data set is open, so its opening takes place inside
            // the transaction.
            if (propria)
                dm.CommitTransacao(propria, nome);
            return;
        } catch (const EAplicacaoEncerrada &) {
            throw;
        } catch (const std::exception &e) {
            // A transaction that cannot start reaches the caller as it is, unless the connection
            // is gone: that is handled like a loss during the statement, or no open would ever
            // reconnect.
            if (!iniciada && !ConexaoPerdida(e, false))
                throw;
            // The regular log entry comes after the start of the transaction, so it was not
            // reached in this case.
            if (!iniciada)
                GravaLogSQL(comando);
            const QString linha = DataHoraLog() + QLatin1Char(' ') + v.Terminal + QLatin1Char(' ') + v.NomeUsuario +
                                  QLatin1Char(' ') + ServicosUsuario().NomeFormularioAtivo() + QStringLiteral(" : ") +
                                  ATabela + QStringLiteral("  Erro no EXECSQL: ") + MensagemErro(e);
            Falha(e, propria, doChamador, nome, linha, comando, prefixo);
        }
    }
}
