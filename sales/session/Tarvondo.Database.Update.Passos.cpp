// The data-set steps of the download: path, tables, statement, columns and texts of each.
#include "Tarvondo.Database.Update.h"

#include "Rtl.Exception.h"

namespace {

using T = TTabelaSincronismo;
using K = TTipoCampoPasso;

// "COLUNA:k" or "COLUNA=CAMPO:k", k one of i t f d dt m n; blank-separated.
std::vector<TColunaPasso> Colunas(const char *aLista)
{
    // The result keeps the order of the list. The /empresas step counts on this when it edits the
    // first entry.
    std::vector<TColunaPasso> r;
    // Long lists are written as adjacent literals that the compiler joins, so each piece but the
    // last must end with a blank. Without it "CEP:t" and "TELEFONE1:t" would join as
    // "CEP:tTELEFONE1:t", which gives one text column CEP and loses TELEFONE1 with no error.
    // SkipEmptyParts lets doubled or trailing blanks pass.
    for (const QString &item : QString::fromLatin1(aLista).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The first colon parts the name from the kind. With no colon indexOf gives -1, for which
        // left() returns the whole item and mid(0) does the same, so the item still becomes a
        // column, of kind Texto.
        const qsizetype dois = item.indexOf(QLatin1Char(':'));
        QString nome = item.left(dois);
        const QString tipo = item.mid(dois + 1);
        // Without an equals sign, the field read from the server's data has the same name as the
        // column written.
        QString campo = nome;
        // For "ESTOQUE=ESTOQUEDISPONIVEL:t" nome is first "ESTOQUE=ESTOQUEDISPONIVEL" and igual is
        // 7, so campo becomes "ESTOQUEDISPONIVEL" and nome "ESTOQUE". The field has to be cut out
        // before nome is shortened, since both come from the same string.
        if (const qsizetype igual = nome.indexOf(QLatin1Char('=')); igual > 0) {
            campo = nome.mid(igual + 1);
            nome = nome.left(igual);
        }
        // "t" has no branch of its own: it falls through to Texto together with every letter not
        // listed. A mistyped kind therefore raises nothing and makes a text column.
        const K k = tipo == QLatin1String("i")    ? K::Inteiro
                    : tipo == QLatin1String("f")  ? K::Flutuante
                    : tipo == QLatin1String("d")  ? K::Data
                    : tipo == QLatin1String("dt") ? K::DataHora
                    : tipo == QLatin1String("m")  ? K::Memo
                    : tipo == QLatin1String("n")  ? K::Numero
                                                  : K::Texto;
        r.push_back({nome, campo, k});
    }
    return r;
}

// "UPDATE OR INSERT INTO T(" / columns / ") VALUES (" / parameters / ")" [/ "MATCHING (...)"].
QStringList Upsert(const QString &aTabela, const std::vector<TColunaPasso> &aColunas, const QString &aMatching = {})
{
    // Both lists are filled in the same loop, so the position of a name and that of its parameter
    // always agree.
    QStringList nomes, params;
    for (const TColunaPasso &c : aColunas) {
        nomes << c.Coluna;
        // The parameter is named after the column, not after the field. PRECOPROMOCAO and
        // PRECOPROMOCAOFUTURO share one field, and naming by field would give them the same
        // parameter.
        params << QLatin1Char(':') + c.Coluna;
    }
    // The elements form the statement only when taken together and in this order. For CLI they
    // begin "UPDATE OR INSERT INTO CLI(", "CODIGO, CNPJ, CPF, ...", ") VALUES (", ":CODIGO, :CNPJ,
    // :CPF, ...", ")".
    QStringList r{QStringLiteral("UPDATE OR INSERT INTO %1(").arg(aTabela), nomes.join(QStringLiteral(", ")),
                  QStringLiteral(") VALUES ("), params.join(QStringLiteral(", ")), QStringLiteral(")")};
    // With no MATCHING clause, Firebird finds the row to update by the table's primary key. A step
    // that leaves aMatching empty therefore needs a primary key on its table, and its columns must
    // be in the list.
    if (!aMatching.isEmpty()) r << QStringLiteral("MATCHING (%1)").arg(aMatching);
    return r;
}

// One argument makes one line of the statement. Literals that follow each other without a comma
// are joined first, so the PROCO statement, written as two literals, is a list of one line, while
// the ESTOQUESALDO statement gives six. A comma added or lost changes the lines but raises no
// compile error.
QStringList Linhas(std::initializer_list<const char *> aLinhas)
{
    QStringList r;
    for (const char *l : aLinhas) r << QString::fromUtf8(l);
    return r;
}

// Turns the messages of a step into its TTextosPasso, by position: check, query, query failed,
// reading, saving, saving one row, batch, last batch, success, failure. The literals hold accented
// letters, hence fromUtf8. The row text carries a %s and the failure text ends with a colon and a
// blank, so both expect something to be filled in or appended.
TTextosPasso Textos(std::initializer_list<const char *> t)
{
    std::vector<QString> v;
    for (const char *s : t) v.push_back(QString::fromUtf8(s));
    // With nine texts, index 6 is the batch text, 7 the success and 8 the failure. Inserting a
    // copy of 6 at index 7 moves success to 8 and failure to 9, which gives the same layout as a
    // list that was written with ten.
    if (v.size() == 9) v.insert(v.begin() + 7, v[6]);  // the last batch is announced with the batch text
    // The indexes are not checked, so a list must hold nine or ten texts; nine is the one shorter
    // length that is filled up above.
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
}

// The key is taken from the step itself, so the two cannot disagree. emplace leaves an existing
// entry alone: if two steps named the same table value, the one added first would stay and the
// second would be dropped silently.
void Add(std::map<T, TPassoDownload> &m, TPassoDownload p) { m.emplace(p.Tabela, std::move(p)); }

// Builds the whole table of steps. A step appears either with its statement generated by Upsert
// from the column list, or with a statement written by hand through Linhas. For the handwritten
// ones the column names, the parameters and the Colunas list are three separate copies that must
// be changed together.
std::map<T, TPassoDownload> Montar()
{
    std::map<T, TPassoDownload> m;
    {
        // The same list c feeds both the statement and the step's columns, so adding an item here
        // extends both at once. The local table CLI must have the column as well, or the statement
        // fails when it is prepared. The braces keep c local, which lets other steps use the same
        // name.
        auto c = Colunas("CODIGO:i CNPJ:t CPF:t NOMERAZAO:t ENDERECO_COMPLETO:t BAIRRO:t CIDADE:t UF:t CEP:t "
                         "TELEFONE1:t TELEFONE2:t CELULAR:t DATA_ULT_COMPRA:d IDREPRESENTANTE:t DESCRICAO_GRUPO:t "
                         "CARTEIRA:t STATUS:t DESCSUGERIDO:f DESCSUGERIDOAVISTA:f DESCLIMITE:f DESCLIMITEAVISTA:f "
                         "PERMITIRVENDAVAREJOTARVONDO:t TPPCODIGOVIACLI:i TPPCODIGOVIAREP:i");
        // No MATCHING is given, so a client is found by the primary key of CLI. The last member
        // names a special rule for the step; clients, products and stock each set their own, and
        // the other steps leave that member at its default.
        Add(m, {"/clientes", T::Clientes, "CLI", Upsert("CLI", c), c, "NOMERAZAO", false,
                Textos({"Verificando última sincronização de clientes...",
                        "Consultando dados de clientes mais recentes no servidor...",
                        "Não foi possível pesquisar por atualizações de clientes...", "Lendo atualização de clientes...",
                        "Salvando atualização de clientes...", "Salvando cliente [%s]...",
                        "Gravando lote de clientes no banco de dados...", "Clientes sincronizados com sucesso!",
                        "Atualização de clientes falhou: "}),
                TRegraPasso::Clientes});
    }
    {
        // PRECOPROMOCAOFUTURO has no field of its own: it is read from PRECOPROMOCAO, so both
        // columns receive their value from one field of the same record. The two names must stay
        // distinct as columns, because they become two parameters of one statement.
        auto c = Colunas("CODIGO:i PRO_FABCODIGO:i PRO_GRPSCODIGO:i PRO_GRPSDESCRICAO:t PRO_FAB:t PRO_DES:t PRO_UNI:t "
                         "PRO_EMBE:f PRO_EMB:f PRO_MAR:t PRO_PVN:f PRO_PACOTE:f PRO_DTC:d PRECO_LIQ_AVISTA:f "
                         "PRECO_LIQ_APRAZO:f PRECO_PCT_LIQ_AVISTA:f PRECO_PCT_LIQ_APRAZO:f ULT_ATU:d PRO_NBM:t PRO_SIT:t "
                         "PRO_ALIQUOTA_INTERNA:f TIPOPROMOCAO:t QTDEPROMOCAO:f INICIOPROMOCAO:d FINALPROMOCAO:d "
                         "PRECOPROMOCAO:f PRECOPROMOCAOFUTURO=PRECOPROMOCAO:f PROPREMAXP:f PROPREMAXV:f PRODESC:t "
                         "SAIUDELINHA:t STATUS:t");
        // The row in PRO is found by primary key. The /produtosAplicacao step writes to the same
        // table, but PRO_APL is not in this list, so updating an existing product here leaves its
        // PRO_APL as it was.
        Add(m, {"/produtos", T::Produtos, "PRO", Upsert("PRO", c), c, "PRO_FAB", true,
                Textos({"Verificando última sincronização de produtos...",
                        "Consultando dados de produtos mais recentes no servidor...",
                        "Não foi possível pesquisar por atualizações de produto...", "Lendo atualização de produtos...",
                        "Salvando atualização de produtos...", "Salvando produto [%s]...",
                        "Gravando lote de produtos no banco de dados...", "Produtos sincronizados com sucesso!",
                        "Atualização de produtos falhou: "}),
                TRegraPasso::Produtos});
    }
    // The column ESTOQUE is filled from the field ESTOQUEDISPONIVEL and handled as text. MATCHING
    // (PROCODIGO) keeps one row per product: a second balance for the same product overwrites the
    // first instead of adding a row. The parameter is :ESTOQUE, after the column, as in the
    // generated statements.
    Add(m, {"/saldoEstoque", T::EstoqueProdutos, "ESTOQUESALDO",
            Linhas({"UPDATE OR INSERT INTO ESTOQUESALDO (", "PROCODIGO,ESTOQUE", ") VALUES (", ":PROCODIGO, :ESTOQUE", ")",
                    "MATCHING (PROCODIGO)"}),
            Colunas("PROCODIGO:i ESTOQUE=ESTOQUEDISPONIVEL:t"), "PROCODIGO", true,
            Textos({"Verificando última sincronização estoque dos produtos...",
                    "Consultando estoque dos produtos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações estoque dos produtos...",
                    "Lendo atualização estoque dos produtos...", "Salvando atualização estoque dos produtos...",
                    "Salvando estoque dos produto [%s]...", "Gravando lote estoque dos produtos no banco de dados...",
                    "Estoque sincronizados com sucesso!", "Atualização de estoque dos produtos falhou: "}),
            TRegraPasso::Estoque});
    // Shares the table PRO with the /produtos step but has its own key in the map. On an existing
    // product the statement changes PRO_APL and nothing else. For a CODIGO that is not there yet
    // it inserts a row with just these two columns supplied, so any other mandatory column of PRO
    // would need a default. PRO_APL is read as a memo.
    Add(m, {"/produtosAplicacao", T::ProdutosAplicacao, "PRO",
            Linhas({"UPDATE OR INSERT INTO PRO(", "CODIGO, PRO_APL", ") VALUES (", ":CODIGO, :PRO_APL", ")"}),
            Colunas("CODIGO:i PRO_APL:m"), "PRO_FAB", true,
            Textos({"Verificando última sincronização de aplicações dos produtos...",
                    "Consultando dados de aplicações dos produtos mais recentes no servidor. Este processo poderá levar vários minutos.",
                    "Não foi possível pesquisar por atualizações aplicações dos produto...",
                    "Lendo atualização das aplicações dos produtos...", "Salvando atualização aplicações dos produtos...",
                    "Salvando as aplicações do produto [%s]...",
                    "Gravando lote aplicações de produtos no banco de dados...",
                    "Aplicacao de produtos sincronizados com sucesso!", "Atualização aplicações de produtos falhou: "})});
    // Both columns are in MATCHING, so the pair identifies the row. Receiving (10, "A") twice
    // leaves one row, while (10, "A") and (10, "B") leave two, which lets a product have several
    // original codes.
    Add(m, {"/produtosCodigosOriginais", T::ProdutosCodigosOriginais, "PROCO",
            Linhas({"UPDATE OR INSERT INTO PROCO(PROCODIGO, CODIGOORIGINAL) VALUES (:PROCODIGO, :CODIGOORIGINAL) "
                    "MATCHING (PROCODIGO, CODIGOORIGINAL)"}),
            Colunas("PROCODIGO:i CODIGOORIGINAL:t"), "CODIGOORIGINAL", true,
            Textos({"Verificando última sincronização de códigos originais...",
                    "Consultando dados de códigos originais mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações de códigos originais...",
                    "Lendo atualização de códigos originais...", "Salvando atualização de códigos originais...",
                    "Salvando código original [%s]...", "Gravando lote de códigos originais no banco de dados...",
                    "Códigos originais sincronizados com sucesso!", "Atualização de códigos originais falhou: "})});
    // STATUS is written but is not part of MATCHING. If the pair (10, 20) arrives first with one
    // status and later with another, the single row for that pair takes the later status. Putting
    // STATUS into MATCHING would leave both rows side by side.
    Add(m, {"/produtosCodigosSimilares", T::ProdutosCodigosSimilares, "PROCS",
            Linhas({"UPDATE OR INSERT INTO PROCS(", "PROCODIGO, PROCODIGOSIM,STATUS)", "VALUES (",
                    ":PROCODIGO, :PROCODIGOSIM, :STATUS)", "MATCHING (PROCODIGO, PROCODIGOSIM)"}),
            Colunas("PROCODIGO:i PROCODIGOSIM:i STATUS:t"), "PROCODIGOSIM", true,
            Textos({"Verificando última sincronização de produtos similares...",
                    "Consultando dados de produtos similares mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações de códigos similares...",
                    "Lendo atualização de códigos similares...", "Salvando atualização de códigos similares...",
                    "Salvando código similar [%s]...", "Gravando lote de códigos similares no banco de dados...",
                    "Códigos similares sincronizados com sucesso!", "Atualização de códigos similares falhou: "})});
    // Matched on the whole pair, like PROCO. The statement inserts or updates but does not delete,
    // and this set has no STATUS column, so a pair that the server stops sending stays in PROPART
    // as far as this step goes.
    Add(m, {"/produtosCodigosPartidas", T::ProdutosCodigosPartida, "PROPART",
            Linhas({"UPDATE OR INSERT INTO PROPART(", "PROCODIGO, CODIGOPARTIDA)", "VALUES(",
                    ":PROCODIGO, :CODIGOPARTIDA)", "MATCHING (PROCODIGO, CODIGOPARTIDA)"}),
            Colunas("PROCODIGO:i CODIGOPARTIDA:t"), "CODIGOPARTIDA", true,
            Textos({"Verificando última sincronização de códigos de partida...",
                    "Consultando dados de códigos de partida mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações de códigos de partida...",
                    "Lendo atualização de produtos...", "Salvando atualização de códigos de partida...",
                    "Salvando código de partida [%s]...", "Gravando lote de códigos de partida no banco de dados...",
                    "Códigos de partida sincronizados com sucesso!", "Atualização de códigos de partida falhou: "})});
    // The two percentages use kind "n", while the amounts of CLI and PRO use "f". These map to
    // different values of the column kind, Numero and Flutuante, so they are not interchangeable
    // spellings. Without MATCHING the row is found by the primary key of TPP.
    Add(m, {"/tiposDePagamento", T::FormaPagamento, "TPP",
            Linhas({"UPDATE OR INSERT INTO TPP(",
                    "CODIGO, DESCRICAO, PERCDESCTARVONDOAVISTA, PERCDESCTARVONDOPRAZO, IDDESCONTOAVISTA, QTDEPARCELAS, STATUS",
                    ") VALUES (",
                    ":CODIGO, :DESCRICAO, :PERCDESCTARVONDOAVISTA, :PERCDESCTARVONDOPRAZO, :IDDESCONTOAVISTA, :QTDEPARCELAS, :STATUS",
                    ")"}),
            Colunas("CODIGO:i DESCRICAO:t PERCDESCTARVONDOAVISTA:n PERCDESCTARVONDOPRAZO:n IDDESCONTOAVISTA:t "
                    "QTDEPARCELAS:i STATUS:t"),
            "DESCRICAO", false,
            Textos({"Verificando última sincronização de formas de pagamento...",
                    "Consultando dados de formas de pagamento mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações de formas de pagamento...",
                    "Lendo atualização de formas de pagamento...", "Salvando atualização de formas de pagamento...",
                    "Salvando forma de pagamento [%s]...", "Gravando lote de formas de pagamento no banco de dados...",
                    "Formas de pagamento sincronizadas com sucesso!", "Atualização de formas de pagamento falhou: "})});
    {
        // WORKSPACE has to stay the first item, because the statement after this list edits the
        // first entry by position and not by name.
        auto c = Colunas("WORKSPACE:t CODIGO:i NOMERAZAO:t NOMEFANTASIA:t LOGRADOURO:t NUMERO:t COMPLEMENTO:t BAIRRO:t "
                         "CIDADE:t CIDCODIGO:i UF:t UFCOD:i PAIS:t PAISCOD:i CEP:t DDD:t TELEFONE1:t DDD2:t TELEFONE2:t "
                         "DDDFAX:t FAX:t EMAIL:t EMAILFINANCEIRO:t CNPJ:t IE:t IM:t CNAE:t CRT:t");
        // Only the field name is emptied; the column name stays, so WORKSPACE is still written to
        // EMP through the parameter :WORKSPACE. An empty Campo is thus the mark of a column whose
        // value does not come from the server's record.
        c.front().Campo.clear();  // the session's workspace, not a field
        // Upsert reads column names alone, so clearing the field above does not alter the
        // statement. The copy of c stored in the step does carry the empty field, which is why the
        // clearing must come before this call.
        Add(m, {"/empresas", T::Empresas, "EMP", Upsert("EMP", c), c, "NOMERAZAO", false,
                Textos({"Verificando última sincronização de empresas...",
                        "Consultando dados de empresas mais recentes no servidor...",
                        "Não foi possível pesquisar por atualizações de empresas...", "Lendo atualização de empresas...",
                        "Salvando atualização de empresas...", "Salvando empresa [%s]...",
                        "Gravando lote de empresas no banco de dados...", "Empresas sincronizadas com sucesso!",
                        "Atualização de empresas falhou: "})});
    }
    // From this step to the last one the texts are ten, with a separate message for the last batch
    // at index 7, so Textos inserts nothing. DATAHORA uses "dt", which keeps the time of day as
    // part of the kind; "d" is the date kind.
    Add(m, {"/variantes", T::Variantes, "TVAR",
            Linhas({"UPDATE OR INSERT INTO TVAR(CONTROLE, DESCRICAO, DATAHORA, STATUS ) VALUES (:CONTROLE, :DESCRICAO, "
                    ":DATAHORA, :STATUS) MATCHING (CONTROLE)"}),
            Colunas("CONTROLE:i DESCRICAO:t DATAHORA:dt STATUS:t"), "DESCRICAO", true,
            Textos({"Verificando última sincronização das variantes...",
                    "Consultando dados das variantes mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações das variantes...", "Lendo atualização das variantes...",
                    "Salvando atualização das variantes ...", "Salvando código variantes [%s]...",
                    "Gravando lote variantes no banco de dados...", "Gravando variantes no banco de dados...",
                    "Variantes sincronizados com sucesso!", "Atualização variantes falhou: "})});
    // The row is identified by CONTROLE alone. TVARCONTROLE is ordinary data here: if an item
    // arrives again with another TVARCONTROLE, its existing row is rewritten and no second one
    // appears.
    Add(m, {"/itensVariantes", T::VariantesI, "TVARI",
            Linhas({"UPDATE OR INSERT INTO TVARI(CONTROLE, TVARCONTROLE, DESCRICAO, DATAHORA, STATUS )",
                    "VALUES (:CONTROLE, :TVARCONTROLE, :DESCRICAO, :DATAHORA, :STATUS) MATCHING (CONTROLE)"}),
            Colunas("CONTROLE:i TVARCONTROLE:i DESCRICAO:t DATAHORA:dt STATUS:t"), "DESCRICAO", true,
            Textos({"Verificando última sincronização dos itens variantes...",
                    "Consultando dados dos itens das variantes mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações dos itens das variantes...",
                    "Lendo atualização dos itens das variantes...", "Salvando atualização dos itens das variantes ...",
                    "Salvando os itens das variantes [%s]...",
                    "Gravando lote dos itens das variantes no banco de dados...",
                    "Gravando os itens das variantes no banco de dados...",
                    "Itens das variantes sincronizados com sucesso!", "Atualização itens das variantes falhou: "})});
    // ID is the key, and TVARICONTROLE and FABCODIGO are plain values that an update may change.
    // Two records with the same TVARICONTROLE and FABCODIGO but different IDs are therefore kept
    // as two rows.
    Add(m, {"/itensFabricantesVariantes", T::VariantesIFab, "TVARIFAB",
            Linhas({"UPDATE OR INSERT INTO TVARIFAB(ID, TVARICONTROLE, FABCODIGO, DESCRICAO, DATAHORA, STATUS )",
                    "VALUES (:ID, :TVARICONTROLE, :FABCODIGO, :DESCRICAO, :DATAHORA, :STATUS) MATCHING (ID)"}),
            Colunas("ID:i TVARICONTROLE:i FABCODIGO:i DESCRICAO:t DATAHORA:dt STATUS:t"), "DESCRICAO", true,
            Textos({"Verificando última sincronização dos itens dos fabricantes das variantes...",
                    "Consultando dados dos itens fabricantes das variantes mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações dos itens fabricantes das variantes...",
                    "Lendo atualização dos itens fabricantes das variantes...",
                    "Salvando atualização dos itens fabricantes das variantes ...",
                    "Salvando os itens fabricantes das variantes [%s]...",
                    "Gravando lote dos itens fabricantes das variantes no banco de dados...",
                    "Gravando os itens fabricantes das variantes no banco de dados...",
                    "Itens fabricantes das variantes sincronizados com sucesso!",
                    "Atualização itens fabricantes das variantes falhou: "})});
    // This set has no DESCRICAO, and the entry names ID in the place where the neighbouring steps
    // name DESCRICAO. When copying a step as a pattern, check that this name suits the new set's
    // columns.
    Add(m, {"/itensSubGruposVariantes", T::VariantesIGrps, "TVARIGRPS",
            Linhas({"UPDATE OR INSERT INTO TVARIGRPS(ID, TVARIFABID, GRPSCODIGO, DATAHORA, STATUS )",
                    "VALUES (:ID, :TVARIFABID, :GRPSCODIGO, :DATAHORA, :STATUS) MATCHING (ID)"}),
            Colunas("ID:i TVARIFABID:i GRPSCODIGO:i DATAHORA:dt STATUS:t"), "ID", true,
            Textos({"Verificando última sincronização dos itens dos sub grupos das variantes...",
                    "Consultando dados dos itens sub grupos das variantes mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações dos itens sub grupos das variantes...",
                    "Lendo atualização dos itens sub grupos das variantes...",
                    "Salvando atualização dos itens sub grupos das variantes ...",
                    "Salvando os itens sub grupos das variantes [%s]...",
                    "Gravando lote dos itens sub grupos das variantes no banco de dados...",
                    "Gravando os itens sub grupos das variantes no banco de dados...",
                    "Itens sub grupos das variantes sincronizados com sucesso!",
                    "Atualização itens dos sub grupos variantes falhou: "})});
    // The literals split the lists in mid-line, for example after "CODIGOAUX, ". The compiler
    // joins the pieces, so the blank and the comma at each cut belong to the SQL. The one comma
    // between arguments comes after "STATUS )", which makes two lines in total.
    Add(m, {"/itensAplicacoesVariantes", T::VariantesIApl, "TVARIAPL",
            Linhas({"UPDATE OR INSERT INTO TVARIAPL(CONTROLE, TVARICONTROLE, TVARIFABID, PROCODIGO, CODIGOAUX, "
                    "COMPLEMENTO, DATAHORA, STATUS )",
                    "VALUES (:CONTROLE, :TVARICONTROLE, :TVARIFABID, :PROCODIGO, :CODIGOAUX, :COMPLEMENTO, :DATAHORA, "
                    ":STATUS) MATCHING (CONTROLE)"}),
            Colunas("CONTROLE:i TVARICONTROLE:i TVARIFABID:i PROCODIGO:i CODIGOAUX:t COMPLEMENTO:t DATAHORA:dt STATUS:t"),
            "CODIGOAUX", true,
            Textos({"Verificando última sincronização das aplicações nas variantes...",
                    "Consultando aplicações variantes mais recentes no servidor...",
                    "Não foi possível pesquisar atualizações das aplicações nas variantes...",
                    "Lendo atualização aplicações das variantes...", "Salvando atualização aplicações das variantes ...",
                    "Salvando aplicações nas variantes [%s]...",
                    "Gravando lote aplicações nas variantes no banco de dados...",
                    "Gravando aplicações nas variantes no banco de dados...",
                    "Aplicações das variantes sincronizados com sucesso!",
                    "Atualização aplicações das variantes falhou: "})});
    // Holds two date columns of different kinds: DATAATUCOMPL is "d", a date, and DATAHORA is
    // "dt", a date with time. Using "d" for DATAHORA would select the kind without the time.
    Add(m, {"/marcas", T::Marca, "MARCA",
            Linhas({"UPDATE OR INSERT INTO MARCA(ID, DESCRICAO, ORDEM, TIPOVEICULO, DATAATUCOMPL, DATAHORA ) VALUES (:ID, "
                    ":DESCRICAO, :ORDEM, :TIPOVEICULO, :DATAATUCOMPL, :DATAHORA) MATCHING (ID)"}),
            Colunas("ID:i DESCRICAO:t ORDEM:i TIPOVEICULO:t DATAATUCOMPL:d DATAHORA:dt"), "DESCRICAO", true,
            Textos({"Verificando última sincronização compatibilidade das marcas...",
                    "Consultando dados compatibilidade das marcas mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações compatibilidade das marcas...",
                    "Lendo atualização compatibilidade das marcas...", "Salvando atualização compatibilidade das marcas...",
                    "Salvando compatibilidade marca [%s]...",
                    "Gravando lote compatibilidade das marcas no banco de dados...",
                    "Gravando compatibilidade das marca no banco de dados...",
                    "Compatibilidade das marcas sincronizadas com sucesso!",
                    "Atualização compatibilidade das marcas falhou: "})});
    // Matched on ID, so a model that moves to another brand keeps its row and gets a new MARCAID.
    // Nothing in the step checks that the brand is already in MARCA; if the database enforces that
    // link, brands must be saved first.
    Add(m, {"/modelos", T::Modelo, "MODELO",
            Linhas({"UPDATE OR INSERT INTO MODELO(ID, DESCRICAO, MARCAID, DATAATUCOMPL, DATAHORA ) VALUES (:ID, "
                    ":DESCRICAO, :MARCAID, :DATAATUCOMPL, :DATAHORA) MATCHING (ID)"}),
            Colunas("ID:i DESCRICAO:t MARCAID:i DATAATUCOMPL:d DATAHORA:dt"), "DESCRICAO", true,
            Textos({"Verificando última sincronização compatibilidade dos modelos...",
                    "Consultando compatibilidade dos modelos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações compatibilidadedos modelos...",
                    "Lendo atualização compatibilidade dos modelos...",
                    "Salvando atualização compatibilidade dos modelos...", "Salvando compatibilidade modelo [%s]...",
                    "Gravando lote compatibilidade dos modelos no banco de dados...",
                    "Gravando compatibilidade dos modelos no banco de dados...",
                    "Compatibilidade dos modelos sincronizados com sucesso!",
                    "Atualização compatibilidade dos modelo falhou: "})});
    // VALOR is read as text in spite of its name, so it goes to the statement with kind Texto,
    // unlike the prices of PRO, which are read as "f".
    Add(m, {"/anoModelos", T::AnoMod, "ANOMOD",
            Linhas({"UPDATE OR INSERT INTO ANOMOD(ID, DESCRICAO, VALOR, MODELOID, DATAHORA ) VALUES (:ID, :DESCRICAO, "
                    ":VALOR, :MODELOID, :DATAHORA) MATCHING (ID)"}),
            Colunas("ID:i DESCRICAO:t VALOR:t MODELOID:i DATAHORA:dt"), "DESCRICAO", true,
            Textos({"Verificando última sincronização compatibilidade anos e modelos...",
                    "Consultando compatibilidade anos e modelos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações dos anos e modelos...",
                    "Lendo atualização dos anos e modelos...", "Salvando atualização dos anos e modelos...",
                    "Salvando código ano e modelos [%s]...", "Gravando lote ano e modelo no banco de dados...",
                    "Gravando ano e modelo no banco de dados...", "Ano e modelo sincronizadas com sucesso!",
                    "Atualização compatibilidade ano e modelo falhou: "})});
    // CONTROLE decides which row is meant. The same PROCODIGO and MODELOID under two values of
    // CONTROLE stay two rows, so this step does not remove duplicate pairs.
    Add(m, {"/aplicacaoProdutos", T::ProApl, "PROAPL",
            Linhas({"UPDATE OR INSERT INTO PROAPL(CONTROLE, PROCODIGO, MODELOID, DATAHORA ) VALUES (:CONTROLE, "
                    ":PROCODIGO, :MODELOID, :DATAHORA) MATCHING (CONTROLE)"}),
            Colunas("CONTROLE:i PROCODIGO:i MODELOID:i DATAHORA:dt"), "PROCODIGO", true,
            Textos({"Verificando última sincronização das compatibilidade aplicações dos produtos...",
                    "Consultando compatibilidade aplicações dos produtos mais recentes no servidor...",
                    "Não foi possível pesquisar por compatibilidade atualizações aplicações do produtos...",
                    "Lendo compatibilidade atualização aplicações produtos...",
                    "Salvando compatibilidade atualização aplicações dos produtos...",
                    "Salvando compatibilidade aplicações dos produtos [%s]...",
                    "Gravando lote compatibilidade aplicações produtos no banco de dados...",
                    "Gravando compatibilidade aplicações produtos no banco de dados...",
                    "Compatibilidade aplicações produtos sincronizadas com sucesso!",
                    "Compatibilidade atualização aplicações do produtos falhou: "})});
    // ANOMODID and MODELOID both come from the record; the step does not derive the model from the
    // ANOMOD row, so agreement between the two depends on the data received.
    Add(m, {"/produtosAplicacaoAnoModelo", T::ProAplAnoMod, "PROAPLANOMOD",
            Linhas({"UPDATE OR INSERT INTO PROAPLANOMOD(ID, PROCODIGO, ANOMODID, MODELOID, DATAHORA ) VALUES (:ID, "
                    ":PROCODIGO, :ANOMODID, :MODELOID, :DATAHORA) MATCHING (ID)"}),
            Colunas("ID:i PROCODIGO:i ANOMODID:i MODELOID:i DATAHORA:dt"), "PROCODIGO", true,
            Textos({"Verificando última sincronização das compatibilidade ano e modelo aplicação dos produtos...",
                    "Consultando compatibilidade ano e modelo aplicação dos produtos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações compatibilidade ano e modelo aplicação dos produtos...",
                    "Lendo atualização das compatibilidade ano e modelo aplicação dos produtos...",
                    "Salvando atualização compatibilidade ano e modelo aplicação dos produtos...",
                    "Salvando compatibilidade ano e modelo aplicação dos produtos [%s]...",
                    "Gravando lote compatibilidade ano e modelo aplicação dos produtos no banco de dados...",
                    "Gravando compatibilidade ano e modelo aplicação dos produtos no banco de dados...",
                    "Compatibilidade ano e modelo aplicação dos produtos sincronizadas com sucesso!",
                    "Atualização compatibilidade ano e modelo aplicação dos produtos falhou: "})});
    // Groups are matched on CODIGO, named outright in the statement and so independent of how the
    // primary key of GRP is defined.
    Add(m, {"/grupoProdutos", T::Grp, "GRP",
            Linhas({"UPDATE OR INSERT INTO GRP(CODIGO, DESCRICAO, DESCRICAOABR, DATAHORA, STATUS ) VALUES (:CODIGO, "
                    ":DESCRICAO, :DESCRICAOABR, :DATAHORA, :STATUS) MATCHING (CODIGO)"}),
            Colunas("CODIGO:i DESCRICAO:t DESCRICAOABR:t DATAHORA:dt STATUS:t"), "DESCRICAO", true,
            Textos({"Verificando última sincronização grupos de produtos...",
                    "Consultando dados grupos de produtos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações grupos de produtos...",
                    "Lendo atualização grupos de produtos...", "Salvando atualização grupos de produtos...",
                    "Salvando grupos de produtos [%s]...", "Gravando lote grupos de produtos no banco de dados...",
                    "Gravando grupos de produtos no banco de dados...", "Grupos de produtos sincronizadas com sucesso!",
                    "Atualização grupos de produtos falhou: "})});
    // Like GRP but without DATAHORA, which is absent from the names, the parameters and the column
    // list alike. Adding it to the statement alone would leave the parameter :DATAHORA with no
    // column in the step to supply it.
    Add(m, {"/subGrupoProdutos", T::Grps, "GRPS",
            Linhas({"UPDATE OR INSERT INTO GRPS(CODIGO, DESCRICAO, DESCRICAOABR, STATUS ) VALUES (:CODIGO, :DESCRICAO, "
                    ":DESCRICAOABR, :STATUS) MATCHING (CODIGO)"}),
            Colunas("CODIGO:i DESCRICAO:t DESCRICAOABR:t STATUS:t"), "DESCRICAO", true,
            Textos({"Verificando última sincronização sub grupos de produtos...",
                    "Consultando dados sub grupos de produtos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações sub grupos de produtos...",
                    "Lendo atualização sub grupos de produtos...", "Salvando atualização sub grupos de produtos...",
                    "Salvando sub grupos de produtos [%s]...",
                    "Gravando lote sub grupos de produtos no banco de dados...",
                    "Gravando sub grupos de produtos no banco de dados...",
                    "Sub grupos de produtos sincronizadas com sucesso!",
                    "Atualização sub grupos de produtos falhou: "})});
    // There is no MATCHING, so the reservation is found by the primary key of REP, unlike most
    // handwritten statements here, which name their key. The column list is closed by the bracket
    // that opens the second line, so the two lines depend on each other. The quantity is read as
    // "f" and DATA as a plain date.
    Add(m, {"/reservaProdutos", T::Rep, "REP",
            Linhas({"UPDATE OR INSERT INTO REP(CONTROLE, VENCODIGO, CADCODIGO, PROCODIGO, PROECONTROLE, QTDERESERVADA, "
                    "DATA, TIPO, STATUS ",
                    ") VALUES (:CONTROLE,:VENCODIGO,:CADCODIGO,:PROCODIGO,:PROECONTROLE,:QTDERESERVADA,:DATA,:TIPO,:STATUS)"}),
            Colunas("CONTROLE:i VENCODIGO:i CADCODIGO:i PROCODIGO:i PROECONTROLE:i QTDERESERVADA:f DATA:d TIPO:t STATUS:t"),
            "PROCODIGO", true,
            Textos({"Verificando última sincronização reserva dos produtos...",
                    "Consultando dados reservas dos produtos mais recentes no servidor...",
                    "Não foi possível pesquisar por atualizações reservas dos produtos...",
                    "Lendo atualização reservas dos produtos...", "Salvando atualização reservas dos produtos...",
                    "Salvando reserva dos produtos [%s]...", "Gravando lote reserva dos produtos no banco de dados...",
                    "Gravando reserva dos produtos no banco de dados...", "Reserva dos produtos sincronizadas com sucesso!",
                    "Atualização reserva dos produtos produtos falhou: "})});
    return m;
}

}  // namespace

// Gives every caller the same table, by reference, so nothing is copied and the entries stay valid
// until the program ends.
const std::map<TTabelaSincronismo, TPassoDownload> &PassosDownload()
{
    // Built on the first call; C++ makes that initialisation happen once even when several threads
    // arrive together, and tries again on the next call if Montar throws. A loop over the map goes
    // by the order of the enum values, not by the order of the Add calls, so moving a step inside
    // Montar does not change when it is visited.
    static const std::map<TTabelaSincronismo, TPassoDownload> passos = Montar();
    return passos;
}

// Looks up the step of one table. The reference points into the shared map, so it may be kept.
const TPassoDownload &PassoDownload(TTabelaSincronismo aTabela)
{
    const auto &p = PassosDownload();
    const auto it = p.find(aTabela);
    // Parametros and LimitesTipoPagamento are values of the enum for which Montar adds no step, so
    // asking for them ends here instead of reading past the map's end. The message shows the
    // numeric value of the enum.
    if (it == p.end()) throw Exception(QStringLiteral("Nenhum passo de download para a tabela %1").arg(int(aTabela)));
    return it->second;
}
