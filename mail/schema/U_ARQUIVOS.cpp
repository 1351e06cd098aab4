/*
 * Compares the tables of the databases with the schema's list, creates or alters what differs, and
 * answers the EXISTE probes other steps use. The VERIFICA_TABELAS methods form a chain in which
 * VerificaPasso takes one step's tables; VerificaTabela creates a missing table or runs its column
 * checks. Two caches stand behind this: FCatalogo, the columns per database, re-read for a table
 * once RecarregaTabela has marked it, and FSondagens, the probe answers, which Executa updates or
 * drops. Most SQL is built in one shared text, whose content lasts only until something else is
 * written there.
 */
#include "U_ARQUIVOS.h"
#include "Rtl.SysUtils.h"
#include "Rtl.Exception.h"
#include <QRegularExpression>

using namespace ErpSchema;

namespace {

// Absent and NULL both read as 0, so a caller that must tell NULL from 0 has to test the field
// itself, as LeCatalogo does for the character length.
int64_t Inteiro(const Fb::TFbRow &row, size_t i) {
    return i < row.size() && !row[i].IsNull() ? row[i].AsInt64() : 0;
}

// A name in the catalogue: the system tables pad names with blanks.
QString Nome(const Fb::TFbRow &row, size_t i) {
    return i < row.size() && !row[i].IsNull() ? row[i].AsString().trimmed() : QString();
}

QStringList Nomes(const Fb::TFbResult &r) {
    QStringList l;
    for (const auto &row : r.Rows) l.append(Nome(row, 0));
    return l;
}

// A whole name of the list, without regard to case or surrounding blanks.
bool Contem(const QStringList &nomes, const QString &nome) {
    // Only nome is trimmed here; the list must arrive trimmed, as Nomes leaves it.
    for (const auto &n : nomes)
        if (n.compare(nome.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QString FormataCodigoSQL(const QString &texto) {
    // Brazilian number format: dots group thousands and the comma is the decimal sign, so
    // "1.234,5" becomes 1234.5 and "1.5" becomes 15.
    QString s = texto.trimmed();
    s.remove(QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only a number reaches the statement; anything else writes no value.
    static const QRegularExpression numero(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
    // "12a" and blank text become NULL: an UPDATE then writes no value, and a WHERE with "= NULL"
    // finds no row.
    if (s.isEmpty() || !numero.match(s).hasMatch()) return QStringLiteral("NULL");
    return s;
}

TF_ARQUIVOS::TF_ARQUIVOS(IErpBanco &banco) : FBanco(banco) {}

QString TF_ARQUIVOS::Banco(const QString &wNomeBanco) const {
    return wNomeBanco.trimmed().isEmpty() ? FBanco.NomeBanco(TBanco::Principal) : wNomeBanco;
}

void TF_ARQUIVOS::Status(const QString &texto) {
    if (FStatus) FStatus(texto);
}

void TF_ARQUIVOS::Aviso(const QString &texto) {
    FAvisos.append(texto);
    Status(texto);
    FBanco.GravaLogSQL(texto);
}

// Expects a resolved database name: unlike Executa it does not turn an empty one into the main
// database.
Fb::TFbResult TF_ARQUIVOS::AbreComando(const QString &banco) {
    return FBanco.AbreQuery(banco, FMemoCOMANDO.join(QStringLiteral("\r\n")));
}

void TF_ARQUIVOS::ExecutaComando(const QString &banco, const TExecutor &executor) {
    Executa(banco, executor, FMemoCOMANDO.join(QStringLiteral("\r\n")));
}

void TF_ARQUIVOS::Executa(const QString &wNomeBanco, const TExecutor &executor, const QString &sql) {
    const QString banco = Banco(wNomeBanco);
    try {
        FBanco.Executa(banco, executor, sql);
    } catch (...) {
        // After a failure it is not known here which cached answers still hold, so they are
        // dropped before the error goes on.
        Desatualiza();
        throw;
    }
    // A statement of a known form updates the answers read; any other may change any answer (a
    // key, a trigger or a column of another table).
    if (auto *s = Sondagens(banco); s && !s->Aplica(sql)) Desatualiza();
}

// Drops the snapshots of all databases and bars new ones until NovoPasso: from here on the probes
// of this step ask the server.
void TF_ARQUIVOS::Desatualiza() {
    FEscreveuNoPasso = true;
    FSondagens.clear();
}

// Switching the mode starts afresh, so no answer read under the earlier setting survives.
void TF_ARQUIVOS::DefineCatalogoPorPasso(bool ligado) {
    FCatalogoPorPasso = ligado;
    NovoPasso();
}

void TF_ARQUIVOS::NovoPasso() {
    FEscreveuNoPasso = false;
    FSondagens.clear();
}

// Null tells the caller to ask the server: the mode is off, or the step has run a statement whose
// effect on the answers is unknown. The pointer dies with the map entry, so it must not be kept
// across Executa or NovoPasso.
TCatalogoSondagens *TF_ARQUIVOS::Sondagens(const QString &wNomeBanco) {
    if (!FCatalogoPorPasso || FEscreveuNoPasso) return nullptr;
    const QString banco = Banco(wNomeBanco);
    auto &s = FSondagens[banco];
    if (!s) s = std::make_unique<TCatalogoSondagens>(FBanco, banco);
    return s.get();
}

void TF_ARQUIVOS::Comando(const QString &banco, const TExecutor &executor, const QStringList &linhas) {
    LimpaComandoSQL();
    for (const auto &l : linhas) AdicionaComandoSQL(l);
    ExecutaComando(banco, executor);
}

// ---- probes

bool TF_ARQUIVOS::EXISTETABELA(const QString &XNOMETABELA, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando tabela ") + XNOMETABELA + QStringLiteral("..."));
    // This probe does not use the snapshot; it asks the server on each call.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 AND RDB$RELATION_NAME = ")
                       + Rtl::QuotedStr(XNOMETABELA));
    return !AbreComando(banco).Rows.empty();
}

bool TF_ARQUIVOS::EXISTECAMPO(const QString &WXCAMPO, const QString &WXTABELA, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando existência do campo ") + WXCAMPO + QStringLiteral(" na tabela ") + WXTABELA
           + QStringLiteral("..."));
    // An answer without a value means the snapshot cannot tell, and the query below decides.
    if (auto *s = Sondagens(banco))
        if (const auto existe = s->ExisteCampo(WXCAMPO, WXTABELA)) return *existe;
    // FIRST 0 brings the column list without rows. The table name goes in as SQL text, so a name
    // that needs quotes must come quoted; the shared SQL text is left alone.
    const auto r = FBanco.Pesquisa(banco, QStringLiteral("SELECT FIRST 0 * FROM ") + WXTABELA);
    for (const auto &c : r.Columns)
        if (c.Name.compare(WXCAMPO, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TF_ARQUIVOS::TAMANHOCAMPO(const QString &ZCAMPO, const QString &ZTABELA, int ZTAMANHO, int ZESCALA,
                               const QString &ZTIPO, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando tamanho do campo ") + ZCAMPO + QStringLiteral(" da tabela ") + ZTABELA
           + QStringLiteral("..."));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("select rf.rdb$field_name, rf.rdb$relation_name, rf.rdb$field_source,"));
    AdicionaComandoSQL(QStringLiteral("f.rdb$field_type, t.rdb$type_name, f.rdb$field_length,"));
    AdicionaComandoSQL(QStringLiteral("f.rdb$field_scale, f.rdb$field_precision, f.rdb$field_sub_type,"));
    AdicionaComandoSQL(QStringLiteral("f.rdb$character_length from"));
    AdicionaComandoSQL(QStringLiteral("rdb$relation_fields rf join"));
    AdicionaComandoSQL(QStringLiteral(" rdb$fields f join"));
    AdicionaComandoSQL(QStringLiteral("   rdb$types t on t.rdb$field_name = ") + Rtl::QuotedStr(QStringLiteral("RDB$FIELD_TYPE"))
                       + QStringLiteral(" and"));
    AdicionaComandoSQL(QStringLiteral("                  f.rdb$field_type = t.rdb$type"));
    AdicionaComandoSQL(QStringLiteral(" on rf.rdb$field_source = f.rdb$field_name where"));
    AdicionaComandoSQL(QStringLiteral("(rf.rdb$field_name = ") + Rtl::QuotedStr(ZCAMPO) + QStringLiteral(" and"));
    AdicionaComandoSQL(QStringLiteral("rf.rdb$relation_name = ") + Rtl::QuotedStr(ZTABELA) + QStringLiteral(")"));
    const auto r = AbreComando(banco);
    int64_t tamanho = 0, escala = 0, precisao = 0;
    // With no such column the three values stay 0, which matches no real size.
    if (!r.Rows.empty()) {
        tamanho = Inteiro(r.Rows[0], 5);
        escala = Inteiro(r.Rows[0], 6);
        precisao = Inteiro(r.Rows[0], 7);
    }
    // "C" compares the length in bytes, "N" the precision. Firebird stores the scale as a
    // negative: NUMERIC(15,2) has precision 15 and scale -2, so 15 and 2 match. Any other ZTIPO
    // gives false.
    if (ZTIPO == QLatin1String("C")) return tamanho == ZTAMANHO && escala == ZESCALA;
    if (ZTIPO == QLatin1String("N")) return precisao == ZTAMANHO && escala == -ZESCALA;
    return false;
}

bool TF_ARQUIVOS::EXISTEINDICE(const QString &WXTABELA, const QString &WXINDICE, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando índice ") + WXINDICE + QStringLiteral(" da tabela ") + WXTABELA + QStringLiteral("..."));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$INDEX_NAME"));
    AdicionaComandoSQL(QStringLiteral("FROM RDB$INDICES"));
    AdicionaComandoSQL(QStringLiteral("WHERE RDB$RELATION_NAME = ") + Rtl::QuotedStr(WXTABELA));
    AdicionaComandoSQL(QStringLiteral("AND RDB$INDEX_NAME = ") + Rtl::QuotedStr(WXINDICE));
    // The query was put into the shared text first even though the snapshot may answer, so that
    // text does not depend on the mode.
    if (auto *s = Sondagens(banco)) return s->ExisteIndice(WXTABELA, WXINDICE);
    return !AbreComando(banco).Rows.empty();
}

bool TF_ARQUIVOS::EXISTECHAVE(const QString &vChave, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando chave primária/estrangeira ") + vChave + QStringLiteral("..."));
    // The query joins the index segments and gives a row per key column, though one is enough for
    // the answer. The name alone decides, without a table, since constraint names are unique
    // within a Firebird database.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$RELATION_CONSTRAINTS.RDB$RELATION_NAME AS TABELA,"));
    AdicionaComandoSQL(QStringLiteral("RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME AS CHAVE,"));
    AdicionaComandoSQL(QStringLiteral("RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME AS INDICE_DA_CHAVE,"));
    AdicionaComandoSQL(QStringLiteral("RDB$INDEX_SEGMENTS.RDB$FIELD_NAME AS CAMPO,"));
    AdicionaComandoSQL(QStringLiteral("RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION AS POSICAO"));
    AdicionaComandoSQL(QStringLiteral("FROM RDB$RELATION_CONSTRAINTS,"));
    AdicionaComandoSQL(QStringLiteral("RDB$INDICES,"));
    AdicionaComandoSQL(QStringLiteral("RDB$INDEX_SEGMENTS"));
    AdicionaComandoSQL(QStringLiteral("WHERE RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME = ") + Rtl::QuotedStr(vChave));
    AdicionaComandoSQL(QStringLiteral("AND RDB$RELATION_CONSTRAINTS.RDB$INDEX_NAME = RDB$INDICES.RDB$INDEX_NAME"));
    AdicionaComandoSQL(QStringLiteral("AND RDB$INDEX_SEGMENTS.RDB$INDEX_NAME = RDB$INDICES.RDB$INDEX_NAME"));
    AdicionaComandoSQL(QStringLiteral("ORDER BY RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME,"));
    AdicionaComandoSQL(QStringLiteral("RDB$INDEX_SEGMENTS.RDB$FIELD_POSITION"));
    if (auto *s = Sondagens(banco)) return s->ExisteChave(vChave);
    return !AbreComando(banco).Rows.empty();
}

bool TF_ARQUIVOS::EXISTESEQUENCIA(const QString &WXSEQUENCIA, const QString &, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando sequencia ") + WXSEQUENCIA + QStringLiteral("..."));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS"));
    AdicionaComandoSQL(QStringLiteral("WHERE RDB$SYSTEM_FLAG=0 AND RDB$GENERATOR_NAME = ") + Rtl::QuotedStr(WXSEQUENCIA));
    if (auto *s = Sondagens(banco)) return s->ExisteSequencia(WXSEQUENCIA);
    return !AbreComando(banco).Rows.empty();
}

bool TF_ARQUIVOS::EXISTETRIGGER(const QString &WXTRIGGER, const QString &WXTABELA, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando gatilhos ") + WXTRIGGER + QStringLiteral("..."));
    LimpaComandoSQL();
    // Name and table must both match; an inactive trigger counts as present.
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS"));
    AdicionaComandoSQL(QStringLiteral("WHERE RDB$SYSTEM_FLAG=0"));
    AdicionaComandoSQL(QStringLiteral("AND RDB$RELATION_NAME = ") + Rtl::QuotedStr(WXTABELA));
    AdicionaComandoSQL(QStringLiteral("AND RDB$TRIGGER_NAME = ") + Rtl::QuotedStr(WXTRIGGER));
    if (auto *s = Sondagens(banco)) return s->ExisteTrigger(WXTRIGGER, WXTABELA);
    return !AbreComando(banco).Rows.empty();
}

bool TF_ARQUIVOS::EXISTEPROCEDURE(const QString &XNOMEPROCEDURE, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    Status(QStringLiteral("Verificando procedimentos armazenados ") + XNOMEPROCEDURE + QStringLiteral("..."));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
    // The names are read as a list and compared without regard to case, unlike the probes that
    // match the exact name in SQL.
    return Contem(Sondagens(banco) ? Sondagens(banco)->Procedures() : Nomes(AbreComando(banco)), XNOMEPROCEDURE);
}

bool TF_ARQUIVOS::EXISTEVIEW(const QString &XNOMEVIEW, const QString &wNomeBanco) {
    const QString banco = Banco(wNomeBanco);
    LimpaComandoSQL();
    // RDB$VIEW_RELATIONS holds a row for each table a view reads, so a name can come up several
    // times; Contem stops at the first.
    AdicionaComandoSQL(QStringLiteral("SELECT RDB$VIEW_NAME FROM RDB$VIEW_RELATIONS"));
    return Contem(Sondagens(banco) ? Sondagens(banco)->Views() : Nomes(AbreComando(banco)), XNOMEVIEW);
}

// ---- the catalogue read once per step

std::map<QString, TF_ARQUIVOS::TTabelaCat> TF_ARQUIVOS::LeCatalogo(const QString &banco, const QString &tabela) {
    QString sql = QStringLiteral(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE,\r\n"
        "F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, RF.RDB$NULL_FLAG\r\n"
        "FROM RDB$RELATIONS R\r\n"
        "JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME\r\n"
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\r\n"
        "WHERE R.RDB$SYSTEM_FLAG = 0");
    // An empty table name reads the whole database; a given one serves Catalogo's re-read of a
    // single table.
    if (!tabela.isEmpty()) sql += QStringLiteral(" AND R.RDB$RELATION_NAME = ") + Rtl::QuotedStr(tabela);
    const auto r = FBanco.AbreQuery(banco, sql);
    std::map<QString, TTabelaCat> cat;
    for (const auto &row : r.Rows) {
        TCampo c;
        c.Tipo.FieldType = int(Inteiro(row, 2));
        c.Tipo.SubType = int(Inteiro(row, 3));
        c.Bytes = int(Inteiro(row, 4));
        // Length counts characters and Bytes counts storage: a VARCHAR(50) in UTF8 gives 50 and
        // 200.
        c.Tipo.Length = row[5].IsNull() ? c.Bytes : int(Inteiro(row, 5));
        c.Tipo.Precision = int(Inteiro(row, 6));
        // The catalogue keeps the scale negative; the -2 of a NUMERIC(15,2) becomes 2 here.
        c.Tipo.Scale = -int(Inteiro(row, 7));
        c.Tipo.NotNull = Inteiro(row, 8) == 1;
        // For other types the byte size would pass for a declared length, so it is cleared.
        if (c.Tipo.FieldType != 37 && c.Tipo.FieldType != 14) c.Tipo.Length = 0;
        cat[Nome(row, 0)][Nome(row, 1).toUpper()] = c;  // columns are found without regard to case
    }
    return cat;
}

const TF_ARQUIVOS::TTabelaCat *TF_ARQUIVOS::Catalogo(const QString &banco, const QString &tabela) {
    // The first request for a database reads its tables in one query; later ones are answered from
    // memory.
    if (!FCatalogoLido.count(banco)) {
        FCatalogo[banco] = LeCatalogo(banco, {});
        FCatalogoLido.insert(banco);
    }
    auto &b = FCatalogo[banco];
    // erase returns 1 for a table marked by RecarregaTabela, so it is read again once and the mark
    // goes away. A re-read replaces the table's entry: iterators taken from an earlier result must
    // not be used after it.
    if (FTabelasAlteradas.erase({banco, tabela})) {
        auto lido = LeCatalogo(banco, tabela);
        const auto t = lido.find(tabela);
        // A table that is no longer there loses its entry, and the null returned below makes
        // VerificaTabela create it.
        if (t == lido.end()) b.erase(tabela);
        else b[tabela] = std::move(t->second);
    }
    const auto it = b.find(tabela);
    return it == b.end() ? nullptr : &it->second;
}

// Called after a change to the table's columns, or the next check would see the old ones. A
// database not read yet needs no mark: its first read shows the change.
void TF_ARQUIVOS::RecarregaTabela(const QString &banco, const QString &tabela) {
    // read when next asked: a table just created is mostly not asked again in its step
    if (FCatalogoLido.count(banco)) FTabelasAlteradas.insert({banco, tabela});
}

// ---- the table steps

void TF_ARQUIVOS::VERIFICA_TABELAS1() {
    // A method of the chain runs its step and then calls the next, so entering at
    // VERIFICA_TABELAS5 runs steps 5 to 8 and FAposTabelas but not this hook. An exception on the
    // way ends the chain.
    if (FAntesDasTabelas) FAntesDasTabelas();
    VerificaPasso(1);
    VERIFICA_TABELAS2();
}
void TF_ARQUIVOS::VERIFICA_TABELAS2() { VerificaPasso(2); VERIFICA_TABELAS3(); }
void TF_ARQUIVOS::VERIFICA_TABELAS3() { VerificaPasso(3); VERIFICA_TABELAS4(); }
void TF_ARQUIVOS::VERIFICA_TABELAS4() { VerificaPasso(4); VERIFICA_TABELAS5(); }
void TF_ARQUIVOS::VERIFICA_TABELAS5() { VerificaPasso(5); VERIFICA_TABELAS6(); }
void TF_ARQUIVOS::VERIFICA_TABELAS6() { VerificaPasso(6); VERIFICA_TABELAS7(); }
void TF_ARQUIVOS::VERIFICA_TABELAS7() { VerificaPasso(7); VERIFICA_TABELAS8(); }
void TF_ARQUIVOS::VERIFICA_TABELAS8() {
    VerificaPasso(8);
    if (FAposTabelas) FAposTabelas();
}

void TF_ARQUIVOS::VerificaPasso(int passo) {
    // Read the catalogue afresh: something outside may have changed it since the last step.
    FCatalogo.clear();
    FCatalogoLido.clear();
    FTabelasAlteradas.clear();
    // Lets the probe snapshots be used again after a statement in the step before has barred them.
    NovoPasso();
    for (const auto &t : ErpTabelas())
        if (t.Passo == passo) VerificaTabela(t);
}

void TF_ARQUIVOS::VerificaTabela(const TTabela &t) {
    // The column checks below read the table name from WNOMETABELA, not from t, so it must be set
    // before they run.
    WNOMETABELA = t.Nome;
    const QString banco = Banco(FBanco.NomeBanco(t.Banco));
    Status(QStringLiteral("Verificando tabela ") + WNOMETABELA + QStringLiteral("..."));
    if (!Catalogo(banco, WNOMETABELA)) {
        LimpaComandoSQL();
        AdicionaComandoSQL(QStringLiteral("CREATE TABLE ") + WNOMETABELA);
        AdicionaComandoSQL(QStringLiteral("("));
        for (size_t i = 0; i < t.Colunas.size(); ++i)
            AdicionaComandoSQL(t.Colunas[i].Nome + QStringLiteral("  ") + t.Colunas[i].Tipo
                               + (i + 1 < t.Colunas.size() ? QStringLiteral(",") : QString()));
        AdicionaComandoSQL(QStringLiteral(");"));
        ExecutaComando(banco, t.Criacao);
        if (t.AposCriacao == QLatin1String("EMPSPED")) CopiaEmpresaParaEmpsped(t, banco);
        RecarregaTabela(banco, WNOMETABELA);
        // A missing table was just created with its full column list, so its checks are left out
        // in this pass.
        return;
    }
    for (const auto &v : t.Verificacoes) {
        switch (v.Tipo) {
        case TTipoVerificacao::Adiciona: VerificaAdicao(t, banco, v); break;
        case TTipoVerificacao::Largura: VerificaLargura(t, banco, v); break;
        case TTipoVerificacao::Tipo: VerificaTipo(t, banco, v); break;
        }
    }
}

void TF_ARQUIVOS::VerificaAdicao(const TTabela &t, const QString &banco, const TVerificacao &v) {
    Status(QStringLiteral("Verificando existência do campo ") + v.Coluna + QStringLiteral(" na tabela ") + WNOMETABELA
           + QStringLiteral("..."));
    const auto *cat = Catalogo(banco, WNOMETABELA);
    const TExecutor executor = v.Executor.value_or(t.Alteracao);
    // Without a catalogue entry the iterator is only a placeholder; the test of cat in front keeps
    // it from being compared.
    const auto it = cat ? cat->find(NomeCatalogo(v.Coluna).toUpper()) : TTabelaCat::const_iterator{};
    if (cat && it != cat->end()) {
        // A column an earlier run had to leave nullable gets its NOT NULL once every row has a value.
        if (TipoDoTexto(v.TipoTexto).NotNull && !it->second.Tipo.NotNull && GaranteNotNull(banco, executor, v.Coluna))
            RecarregaTabela(banco, WNOMETABELA);
        return;
    }
    if (TipoDoTexto(v.TipoTexto).NotNull) {
        AdicionaNotNull(t, banco, v.Coluna, v.TipoTexto, executor, v.Preenche);
        return;
    }
    Comando(banco, executor, {QStringLiteral("ALTER TABLE ") + WNOMETABELA, QStringLiteral("ADD ") + v.Coluna + QLatin1Char(' ') + v.TipoTexto});
    // The column was added nullable, so existing rows need this update to get the company code; a
    // code that is not a number writes NULL.
    if (v.Preenche == TPreenche::Empresa)
        Comando(banco, executor, {QStringLiteral("UPDATE ") + WNOMETABELA + QStringLiteral(" SET ") + v.Coluna
                                  + QStringLiteral(" = ") + FormataCodigoSQL(FCodigoEmpresa)});
    RecarregaTabela(banco, WNOMETABELA);
}

// Firebird refuses a NOT NULL column without a default on a table with rows: the column comes in
// nullable, gets its values, and only then the constraint.
void TF_ARQUIVOS::AdicionaNotNull(const TTabela &t, const QString &banco, const QString &coluna, const QString &tipo,
                                  const TExecutor &executor, TPreenche preenche) {
    Comando(banco, executor, {QStringLiteral("ALTER TABLE ") + WNOMETABELA, QStringLiteral("ADD ") + coluna + QLatin1Char(' ') + TipoSemNotNull(tipo)});
    if (preenche == TPreenche::Empresa)
        Comando(banco, executor, {QStringLiteral("UPDATE ") + WNOMETABELA + QStringLiteral(" SET ") + coluna
                                  + QStringLiteral(" = ") + FormataCodigoSQL(FCodigoEmpresa)});
    else if (preenche == TPreenche::Numera)
        Numera(t, banco, coluna, executor);
    // With TPreenche::Nenhum nothing was filled in, so rows left at NULL keep the column nullable,
    // with a warning; an empty table gets the constraint.
    GaranteNotNull(banco, executor, coluna);
    RecarregaTabela(banco, WNOMETABELA);
}

bool TF_ARQUIVOS::GaranteNotNull(const QString &banco, const TExecutor &executor, const QString &coluna) {
    // Asked beforehand because SET NOT NULL fails on a table with NULLs, and the error would end
    // the step. False leaves the column nullable; VerificaAdicao tries again in a later run.
    if (TemNulos(banco, WNOMETABELA, NomeCatalogo(coluna))) {
        Aviso(QStringLiteral("Campo ") + coluna + QStringLiteral(" da tabela ") + WNOMETABELA
              + QStringLiteral(" ficou sem NOT NULL: há registros sem valor para ele."));
        return false;
    }
    Comando(banco, executor, {QStringLiteral("ALTER TABLE ") + WNOMETABELA, QStringLiteral("ALTER ") + coluna + QStringLiteral(" SET NOT NULL")});
    return true;
}

// A new key column takes its numbers from the generator the key step uses for it, with the
// table's triggers off meanwhile, as the key step numbers a key it adds.
void TF_ARQUIVOS::Numera(const TTabela &, const QString &banco, const QString &coluna, const TExecutor &executor) {
    const QString tabela = WNOMETABELA;
    // For CAD and ID this is SEQ_CADID. VERIFICA_CHAVES_PRIMARIAS builds the same name, so it
    // finds this sequence and does not create a second one.
    const QString gerador = QStringLiteral("SEQ_") + tabela + NomeCatalogo(coluna);
    if (!EXISTESEQUENCIA(gerador, tabela, banco))
        Comando(banco, executor, {QStringLiteral("CREATE SEQUENCE ") + gerador});
    // Read before a trigger goes off, since this list says which ones to switch on again; a
    // trigger that was inactive from the start stays so.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS"));
    AdicionaComandoSQL(QStringLiteral("WHERE RDB$SYSTEM_FLAG=0 AND COALESCE(RDB$TRIGGER_INACTIVE,0)=0"));
    AdicionaComandoSQL(QStringLiteral("AND RDB$RELATION_NAME = ") + Rtl::QuotedStr(tabela));
    QStringList ativos;
    for (const auto &row : AbreComando(banco).Rows) ativos.append(Nome(row, 0));
    for (const auto &g : ativos) Comando(banco, executor, {QStringLiteral("ALTER TRIGGER ") + g + QStringLiteral(" INACTIVE")});
    try {
        // Each row without a value draws the next number: on a new generator three such rows get
        // 1, 2 and 3, while rows with a value keep theirs.
        Comando(banco, executor, {QStringLiteral("UPDATE ") + tabela, QStringLiteral("SET ") + coluna + QStringLiteral(" = GEN_ID(")
                                  + gerador + QStringLiteral(", 1)"), QStringLiteral("WHERE ") + coluna + QStringLiteral(" IS NULL")});
    } catch (...) {
        for (const auto &g : ativos) {
            // A try of its own per trigger: one that cannot be switched on does not keep the
            // others off.
            try {
                Comando(banco, executor, {QStringLiteral("ALTER TRIGGER ") + g + QStringLiteral(" ACTIVE")});
            } catch (...) {  // the first failure is the one to report
            }
        }
        throw;
    }
    for (const auto &g : ativos) Comando(banco, executor, {QStringLiteral("ALTER TRIGGER ") + g + QStringLiteral(" ACTIVE")});
}

bool TF_ARQUIVOS::TemNulos(const QString &banco, const QString &tabela, const QString &coluna) {
    // One row is enough for the answer, so FIRST 1 lets the server stop at the first NULL.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT FIRST 1 1 FROM ") + tabela + QStringLiteral(" WHERE ") + coluna
                       + QStringLiteral(" IS NULL"));
    return !AbreComando(banco).Rows.empty();
}

void TF_ARQUIVOS::VerificaLargura(const TTabela &t, const QString &banco, const TVerificacao &v) {
    Status(QStringLiteral("Verificando tamanho do campo ") + v.Coluna + QStringLiteral(" da tabela ") + WNOMETABELA
           + QStringLiteral("..."));
    const TExecutor executor = v.Executor.value_or(t.Alteracao);
    const auto *cat = Catalogo(banco, WNOMETABELA);
    const auto it = cat ? cat->find(NomeCatalogo(v.Coluna).toUpper()) : TTabelaCat::const_iterator{};
    if (!cat || it == cat->end()) {
        // A missing column cannot change its type: it comes in with the type it is created with.
        const auto *c = t.Coluna(NomeCatalogo(v.Coluna));
        // The schema's own type is used if its list has the column; otherwise VARCHAR of the
        // wanted width, 60 giving VARCHAR(60).
        const QString tipo = c ? c->Tipo : QStringLiteral("VARCHAR(%1)").arg(v.Largura);
        if (TipoDoTexto(tipo).NotNull) {
            AdicionaNotNull(t, banco, v.Coluna, tipo, executor, TPreenche::Nenhum);
            return;
        }
        Comando(banco, executor, {QStringLiteral("ALTER TABLE ") + WNOMETABELA, QStringLiteral("ADD ") + v.Coluna + QLatin1Char(' ') + tipo});
        RecarregaTabela(banco, WNOMETABELA);
        return;
    }
    const TCampo &campo = it->second;
    // The width is compared with the stored bytes and the type is not looked at, so a CHAR(60) in
    // a one-byte character set passes for 60. A column with a scale goes on to the conversion
    // test.
    if (campo.Bytes == v.Largura && campo.Tipo.Scale == 0) return;
    TTipoCatalogo alvo;
    alvo.FieldType = 37;
    alvo.Length = v.Largura;
    if (!ConversivelEmLugar(campo.Tipo, alvo)) {
        // Shortening would lose text and the server refuses it: the wider column stays.
        Aviso(QStringLiteral("Campo ") + v.Coluna + QStringLiteral(" da tabela ") + WNOMETABELA
              + QStringLiteral(" mantido como ") + campo.Tipo.Texto() + QStringLiteral(" (esperado VARCHAR(")
              + QString::number(v.Largura) + QStringLiteral(")): não se reduz sem perder dados."));
        return;
    }
    Comando(banco, executor, {QStringLiteral("ALTER TABLE ") + WNOMETABELA,
                              QStringLiteral("ALTER ") + v.Coluna + QStringLiteral(" TYPE VARCHAR(") + QString::number(v.Largura) + QLatin1Char(')')});
    RecarregaTabela(banco, WNOMETABELA);
}

// A column that databases got with another type, depending on how the table came about, is
// brought to the one type of the schema where Firebird converts it without loss.
void TF_ARQUIVOS::VerificaTipo(const TTabela &t, const QString &banco, const TVerificacao &v) {
    Status(QStringLiteral("Verificando tamanho do campo ") + v.Coluna + QStringLiteral(" da tabela ") + WNOMETABELA
           + QStringLiteral("..."));
    const auto *cat = Catalogo(banco, WNOMETABELA);
    // A missing table or column has no type to convert; adding is left to VerificaAdicao.
    if (!cat) return;
    const auto it = cat->find(NomeCatalogo(v.Coluna).toUpper());
    if (it == cat->end()) return;
    const TTipoCatalogo atual = it->second.Tipo;
    const TTipoCatalogo alvo = TipoDoTexto(v.TipoTexto);
    const TExecutor executor = v.Executor.value_or(t.Alteracao);
    bool alterou = false;
    if (!atual.MesmoTipo(alvo)) {
        if (ConversivelEmLugar(atual, alvo)) {
            Comando(banco, executor, {QStringLiteral("ALTER TABLE ") + WNOMETABELA,
                                      QStringLiteral("ALTER ") + v.Coluna + QStringLiteral(" TYPE ") + alvo.Texto()});
            alterou = true;
        } else {
            Aviso(QStringLiteral("Campo ") + v.Coluna + QStringLiteral(" da tabela ") + WNOMETABELA
                  + QStringLiteral(" mantido como ") + atual.Texto() + QStringLiteral(" (esperado ") + alvo.Texto()
                  + QStringLiteral("): a conversão perderia dados."));
        }
    }
    // nullability is the column check's (every type check follows the add check of its column)
    if (alterou) RecarregaTabela(banco, WNOMETABELA);
}

// Right after EMPSPED is created, its first row takes the company's fiscal settings.
void TF_ARQUIVOS::CopiaEmpresaParaEmpsped(const TTabela &t, const QString &banco) {
    // Keeps the order of the schema's list; both halves of the INSERT are built from it, so column
    // and value line up by position. TR gets no value.
    QStringList colunas;
    for (const auto &c : t.Colunas)
        if (NomeCatalogo(c.Nome) != QLatin1String("TR")) colunas.append(c.Nome);
    // CRT is where the copied part starts: the columns before it take the four fixed values of the
    // SELECT, those from CRT on take the EMP column of the same name. So exactly four columns, TR
    // aside, must precede CRT, or the counts differ and the server refuses the INSERT.
    const int crt = colunas.indexOf(QStringLiteral("CRT"));
    if (crt < 0) throw Exception(QStringLiteral("EMPSPED sem o campo CRT"));
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("INSERT INTO EMPSPED("));
    for (int i = 0; i < colunas.size(); ++i)
        AdicionaComandoSQL(colunas[i] + (i + 1 < colunas.size() ? QStringLiteral(",") : QString()));
    AdicionaComandoSQL(QStringLiteral(")"));
    AdicionaComandoSQL(QStringLiteral("SELECT 1, EMP.CODIGO,"));
    // Firebird reads a date with slashes as month/day/year: 1 October 2012 to 31 December 2019.
    AdicionaComandoSQL(QStringLiteral("'10/01/2012',"));
    AdicionaComandoSQL(QStringLiteral("'12/31/2019',"));
    for (int i = crt; i < colunas.size(); ++i)
        AdicionaComandoSQL(QStringLiteral("EMP.") + colunas[i] + (i + 1 < colunas.size() ? QStringLiteral(",") : QString()));
    AdicionaComandoSQL(QStringLiteral("FROM EMP"));
    // With a company code that is not a number, or not in EMP, the SELECT finds no row and EMPSPED
    // stays empty, without an error.
    AdicionaComandoSQL(QStringLiteral("WHERE EMP.CODIGO = ") + FormataCodigoSQL(FCodigoEmpresa));
    ExecutaComando(banco, t.Criacao);
}
