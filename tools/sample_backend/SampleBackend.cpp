// A backend of sample data on 127.0.0.1, for trying the sales program without the distributor's
// services: the login, the user's identification, the terms of use, a small made-up catalogue in
// our data-set stream (every table of the download), the stock look-up, reservations, orders and
// accounts kept while it runs, and the public IP answer.
//
//   sample-backend <e-mail> <password>
//
// Prints its base address ("http://127.0.0.1:<port>") as the first line of standard output and runs
// until SIGTERM, SIGINT or SIGHUP, or until the process that started it ends. The stock values are
// scrambled with the key in TV_SAMPLE_KEY, as the program reads them with the key of its settings.
// Mail the services would send (recovery codes, confirmation links) goes to standard error.
#include "SampleBackend.h"

#include "Ds.DataSet.h"
#include "Ds.Stream.h"
#include "Erp.Crypto.h"
#include "Rtl.DateTime.h"
#include "Rtl.Hash.h"
#include "Tarvondo.Database.Update.h"

#include <QDateTime>
#include <QVariant>

#include <QUrlQuery>

#include <csignal>
#include <mutex>
#include <cstdio>
#include <map>
#include <pthread.h>
#include <sys/prctl.h>

namespace {

using TLinha = std::map<QString, QVariant>;  // field -> value; a field left out is null
using TTabela = std::vector<TLinha>;

// Catalogo scrambles the stock with this key, and main unscrambles it with the same key for the
// orders and the stock look-up, so the variable must not change while the process runs.
QString Chave() { return qEnvironmentVariable("TV_SAMPLE_KEY"); }

TDateTime Dia(int ano, int mes, int dia) { return Rtl::EncodeDate(ano, mes, dia); }

// The customer workshops of the sample; the registration service knows them too.
std::vector<Amostra::TEmpresa> Oficinas()
{
    // The code becomes CODIGO of the customer row and the key of the name map in main, so two
    // workshops must not share one.
    return {{501, QStringLiteral("11.444.777/0001-61"), QStringLiteral("OFICINA EXEMPLO UM LTDA"), QStringLiteral("CIDADE EXEMPLO")},
            {502, QStringLiteral("22.333.444/0001-81"), QStringLiteral("AUTO CENTRO MODELO LTDA"), QStringLiteral("VILA AMOSTRA")},
            {503, QStringLiteral("33.555.666/0001-65"), QStringLiteral("MECANICA FICTICIA ME"), QStringLiteral("CIDADE EXEMPLO")}};
}

// Only the code, CNPJ, name and city come from the company; the other fields are the same for
// everyone. Sign-ups go through here too, so a new customer has the same fields as the sample
// ones.
TLinha Cliente(const Amostra::TEmpresa &o)
{
    return {{QStringLiteral("CODIGO"), o.Codigo},
            {QStringLiteral("CNPJ"), o.Cnpj},
            {QStringLiteral("NOMERAZAO"), o.Nome},
            {QStringLiteral("ENDERECO_COMPLETO"), QStringLiteral("RUA EXEMPLO, 100")},
            {QStringLiteral("BAIRRO"), QStringLiteral("CENTRO")},
            {QStringLiteral("CIDADE"), o.Cidade},
            {QStringLiteral("UF"), QStringLiteral("SP")},
            {QStringLiteral("CEP"), QStringLiteral("01000-000")},
            {QStringLiteral("TELEFONE1"), QStringLiteral("(11) 3000-0000")},
            {QStringLiteral("IDREPRESENTANTE"), QStringLiteral("34")},
            {QStringLiteral("DESCRICAO_GRUPO"), QStringLiteral("OFICINAS")},
            {QStringLiteral("CARTEIRA"), QStringLiteral("SIM")},
            {QStringLiteral("STATUS"), QStringLiteral("ATIVO")},
            {QStringLiteral("DESCSUGERIDO"), 2.0},
            {QStringLiteral("DESCSUGERIDOAVISTA"), 3.0},
            {QStringLiteral("DESCLIMITE"), 5.0},
            {QStringLiteral("DESCLIMITEAVISTA"), 6.0},
            {QStringLiteral("PERMITIRVENDAVAREJOTARVONDO"), QStringLiteral("NAO")},
            {QStringLiteral("TPPCODIGOVIACLI"), 1},
            {QStringLiteral("TPPCODIGOVIAREP"), 2}};
}

// The catalogue: a few made-up parts, customers and payment terms, every name invented.
std::map<TTabelaSincronismo, TTabela> Catalogo()
{
    using T = TTabelaSincronismo;
    // Tables that get no rows below are simply absent from the map; main sends those as empty data
    // sets.
    std::map<T, TTabela> c;
    const QString ativo = QStringLiteral("ATIVO");
    const TDateTime cadastro = Dia(2026, 1, 5);
    // A TDateTime counts days, with the time of day as the fraction, so trunc leaves midnight
    // today.
    const TDateTime hoje = std::trunc(Rtl::Now());

    // Plain values for one part. The stock is kept readable here and scrambled only when its row
    // is written.
    struct TPeca {
        int Codigo;
        const char *Fab, *Descricao, *Grupo;
        int CodigoGrupo;
        double Preco;
        int Estoque;
    };
    static const TPeca pecas[] = {
        {1001, "EX-1001", "PASTILHA DE FREIO DIANTEIRA", "FREIOS", 10, 89.90, 40},
        {1002, "EX-1002", "DISCO DE FREIO VENTILADO", "FREIOS", 10, 154.50, 12},
        {1003, "EX-1003", "FILTRO DE OLEO", "FILTROS", 20, 24.75, 120},
        {1004, "EX-1004", "FILTRO DE AR", "FILTROS", 20, 31.20, 65},
        {1005, "EX-1005", "AMORTECEDOR TRASEIRO", "SUSPENSAO", 30, 212.00, 8},
        {1006, "EX-1006", "BIELETA DA BARRA ESTABILIZADORA", "SUSPENSAO", 30, 47.30, 0},
        {1007, "EX-1007", "CORREIA DENTADA", "MOTOR", 40, 68.40, 25},
        {1008, "EX-1008", "BOMBA D'AGUA", "MOTOR", 40, 139.99, 5},
    };
    // One pass fills six tables for each part, so a row in any of them refers to a product that
    // exists. A part added to the list above needs nothing more here, as long as its group code is
    // one of those at the end of this function.
    for (const TPeca &p : pecas) {
        // The two cash prices are 5% below the list price and are not rounded: part 1002 at 154.50
        // gives 146.775.
        TLinha pro{{QStringLiteral("CODIGO"), p.Codigo},
                   {QStringLiteral("PRO_FABCODIGO"), 1},
                   {QStringLiteral("PRO_GRPSCODIGO"), p.CodigoGrupo},
                   {QStringLiteral("PRO_GRPSDESCRICAO"), QString::fromUtf8(p.Grupo)},
                   {QStringLiteral("PRO_FAB"), QString::fromUtf8(p.Fab)},
                   {QStringLiteral("PRO_DES"), QString::fromUtf8(p.Descricao)},
                   {QStringLiteral("PRO_UNI"), QStringLiteral("PC")},
                   {QStringLiteral("PRO_EMBE"), 1.0},
                   {QStringLiteral("PRO_EMB"), 1.0},
                   {QStringLiteral("PRO_MAR"), QStringLiteral("MARCA EXEMPLO")},
                   {QStringLiteral("PRO_PVN"), p.Preco},
                   {QStringLiteral("PRO_PACOTE"), p.Preco},
                   {QStringLiteral("PRO_DTC"), cadastro},
                   {QStringLiteral("PRECO_LIQ_AVISTA"), p.Preco * 0.95},
                   {QStringLiteral("PRECO_LIQ_APRAZO"), p.Preco},
                   {QStringLiteral("PRECO_PCT_LIQ_AVISTA"), p.Preco * 0.95},
                   {QStringLiteral("PRECO_PCT_LIQ_APRAZO"), p.Preco},
                   {QStringLiteral("ULT_ATU"), hoje},
                   {QStringLiteral("PRO_NBM"), QStringLiteral("87083090")},
                   {QStringLiteral("PRO_SIT"), QStringLiteral("0")},
                   {QStringLiteral("PRO_ALIQUOTA_INTERNA"), 18.0},
                   {QStringLiteral("SAIUDELINHA"), QStringLiteral("NAO")},
                   {QStringLiteral("STATUS"), ativo}};
        // The other parts leave these five fields out, which makes them null in the stream.
        if (p.Codigo == 1003) {
            // One part on offer this month.
            pro[QStringLiteral("TIPOPROMOCAO")] = QStringLiteral("PRECO");
            pro[QStringLiteral("QTDEPROMOCAO")] = 1.0;
            // Counted from the day the backend starts, so the offer is running on that day
            // whatever the date.
            pro[QStringLiteral("INICIOPROMOCAO")] = hoje - 5;
            pro[QStringLiteral("FINALPROMOCAO")] = hoje + 25;
            pro[QStringLiteral("PRECOPROMOCAO")] = 19.90;
        }
        c[T::Produtos].push_back(pro);
        c[T::EstoqueProdutos].push_back(
            {{QStringLiteral("PROCODIGO"), p.Codigo},
             {QStringLiteral("ESTOQUEDISPONIVEL"), Erp::Criptografar(QString::number(p.Estoque), Chave())}});
        // This table names the part by CODIGO, where the stock and code tables around it use
        // PROCODIGO.
        c[T::ProdutosAplicacao].push_back({{QStringLiteral("CODIGO"), p.Codigo},
                                           {QStringLiteral("PRO_FAB"), QString::fromUtf8(p.Fab)},
                                           {QStringLiteral("PRO_APL"), QStringLiteral("MODELO EXEMPLO 1.0 2018 EM DIANTE")}});
        // Both codes are built from the part's code, so they differ for every part: 1001 gives
        // ORI-1001 here and PT1001 in the next table.
        c[T::ProdutosCodigosOriginais].push_back(
            {{QStringLiteral("PROCODIGO"), p.Codigo}, {QStringLiteral("CODIGOORIGINAL"), QStringLiteral("ORI-%1").arg(p.Codigo)}});
        c[T::ProdutosCodigosPartida].push_back(
            {{QStringLiteral("PROCODIGO"), p.Codigo}, {QStringLiteral("CODIGOPARTIDA"), QStringLiteral("PT%1").arg(p.Codigo)}});
        // With one row per part, the part's code can serve as the row's own number. MODELOID 1 is
        // the single row of Modelo below.
        c[T::ProApl].push_back({{QStringLiteral("CONTROLE"), p.Codigo},
                                {QStringLiteral("PROCODIGO"), p.Codigo},
                                {QStringLiteral("MODELOID"), 1},
                                {QStringLiteral("DATAHORA"), hoje}});
    }
    // One pair in one direction: 1003 names 1004, and no row names 1003 in return.
    c[T::ProdutosCodigosSimilares] = {{{QStringLiteral("PROCODIGO"), 1003}, {QStringLiteral("PROCODIGOSIM"), 1004},
                                       {QStringLiteral("STATUS"), ativo}}};

    for (const Amostra::TEmpresa &o : Oficinas()) c[T::Clientes].push_back(Cliente(o));

    // The codes 1 and 2 also appear as tppCodigo in Limites; a term added here needs an entry
    // there to have limits as well.
    c[T::FormaPagamento] = {
        {{QStringLiteral("CODIGO"), 1}, {QStringLiteral("DESCRICAO"), QStringLiteral("A VISTA")},
         {QStringLiteral("PERCDESCTARVONDOAVISTA"), 3.0}, {QStringLiteral("PERCDESCTARVONDOPRAZO"), 0.0},
         {QStringLiteral("IDDESCONTOAVISTA"), QStringLiteral("S")}, {QStringLiteral("QTDEPARCELAS"), 1},
         {QStringLiteral("STATUS"), ativo}},
        {{QStringLiteral("CODIGO"), 2}, {QStringLiteral("DESCRICAO"), QStringLiteral("30/60 DIAS")},
         {QStringLiteral("PERCDESCTARVONDOAVISTA"), 0.0}, {QStringLiteral("PERCDESCTARVONDOPRAZO"), 0.0},
         {QStringLiteral("IDDESCONTOAVISTA"), QStringLiteral("N")}, {QStringLiteral("QTDEPARCELAS"), 2},
         {QStringLiteral("STATUS"), ativo}}};
    c[T::Empresas] = {{{QStringLiteral("CODIGO"), 1},
                       {QStringLiteral("NOMERAZAO"), QStringLiteral("DISTRIBUIDORA EXEMPLO LTDA")},
                       {QStringLiteral("NOMEFANTASIA"), QStringLiteral("DISTRIBUIDORA EXEMPLO")},
                       {QStringLiteral("LOGRADOURO"), QStringLiteral("AVENIDA AMOSTRA")},
                       {QStringLiteral("NUMERO"), QStringLiteral("1000")},
                       {QStringLiteral("BAIRRO"), QStringLiteral("DISTRITO INDUSTRIAL")},
                       {QStringLiteral("CIDADE"), QStringLiteral("CIDADE EXEMPLO")},
                       {QStringLiteral("UF"), QStringLiteral("SP")},
                       {QStringLiteral("CEP"), QStringLiteral("01000-000")},
                       {QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81")}}};
    // Marca, Modelo and AnoMod form a chain through their ids: the year points at model 1, which
    // points at make 1, and the ProApl rows above point at the same model.
    c[T::Marca] = {{{QStringLiteral("ID"), 1}, {QStringLiteral("DESCRICAO"), QStringLiteral("MONTADORA EXEMPLO")},
                    {QStringLiteral("ORDEM"), 1}, {QStringLiteral("TIPOVEICULO"), QStringLiteral("LEVE")},
                    {QStringLiteral("DATAHORA"), hoje}}};
    c[T::Modelo] = {{{QStringLiteral("ID"), 1}, {QStringLiteral("DESCRICAO"), QStringLiteral("MODELO EXEMPLO 1.0")},
                     {QStringLiteral("MARCAID"), 1}, {QStringLiteral("DATAHORA"), hoje}}};
    c[T::AnoMod] = {{{QStringLiteral("ID"), 1}, {QStringLiteral("DESCRICAO"), QStringLiteral("2018")},
                     {QStringLiteral("VALOR"), QStringLiteral("2018")}, {QStringLiteral("MODELOID"), 1},
                     {QStringLiteral("DATAHORA"), hoje}}};
    // The loop value is the CODIGO in Grps and matches CodigoGrupo of the parts, while Grp gets a
    // tenth of it: 30 is SUSPENSAO in Grps and 3 in Grp. The names must match those in the parts
    // list, since products carry the group name too.
    for (int g : {10, 20, 30, 40}) {
        const QString nome = g == 10 ? QStringLiteral("FREIOS") : g == 20 ? QStringLiteral("FILTROS")
                             : g == 30 ? QStringLiteral("SUSPENSAO") : QStringLiteral("MOTOR");
        c[T::Grp].push_back({{QStringLiteral("CODIGO"), g / 10}, {QStringLiteral("DESCRICAO"), nome},
                             {QStringLiteral("DESCRICAOABR"), nome.left(4)}, {QStringLiteral("DATAHORA"), hoje},
                             {QStringLiteral("STATUS"), ativo}});
        c[T::Grps].push_back({{QStringLiteral("CODIGO"), g}, {QStringLiteral("DESCRICAO"), nome},
                              {QStringLiteral("DESCRICAOABR"), nome.left(4)}, {QStringLiteral("STATUS"), ativo}});
    }
    return c;
}

// Turns a step's column kind into a data-set field type. The two number kinds share ftFloat. There
// is no default label, so a compiler can warn when a new kind is added; until it is handled, such
// a kind would go out as a string.
TFieldType Tipo(TTipoCampoPasso k)
{
    switch (k) {
    case TTipoCampoPasso::Inteiro: return TFieldType::ftInteger;
    case TTipoCampoPasso::Flutuante:
    case TTipoCampoPasso::Numero: return TFieldType::ftFloat;
    case TTipoCampoPasso::Data: return TFieldType::ftDate;
    case TTipoCampoPasso::DataHora: return TFieldType::ftDateTime;
    case TTipoCampoPasso::Memo: return TFieldType::ftMemo;
    case TTipoCampoPasso::Texto: break;
    }
    return TFieldType::ftString;
}

// The step's table as the download reads it: one field per field the step names, in its order, and
// the field that names a row in the progress window.
QByteArray Fluxo(const TPassoDownload &passo, const TTabela &linhas)
{
    std::vector<std::pair<QString, TFieldType>> campos;
    // Skips empty names and names already taken, so the first mention decides both the position
    // and the type.
    const auto acrescentar = [&campos](const QString &nome, TFieldType tipo) {
        if (!nome.isEmpty() && std::none_of(campos.begin(), campos.end(), [&](const auto &f) { return f.first == nome; }))
            campos.emplace_back(nome, tipo);
    };
    for (const TColunaPasso &c : passo.Colunas) acrescentar(c.Campo, Tipo(c.Tipo));
    // Comes after the columns on purpose: when the row's naming field is also a column, it keeps
    // the column's type, and only a field not listed yet is added as a string.
    acrescentar(passo.CampoLinha, TFieldType::ftString);
    TDataSet ds;
    // Fields are defined in the order of campos before the data set is created; the writer below
    // relies on that when it uses the position in campos as the field index.
    for (const auto &[nome, tipo] : campos) ds.AddFieldDef(nome, tipo);
    ds.CreateDataSet();
    ds.AppendRows([&](TRowWriter &w) {
        for (const TLinha &linha : linhas) {
            // Walks the step's fields, not the row's: a field the row lacks becomes null, and one
            // the step does not name is left out. Rows may therefore hold more than a step sends.
            for (size_t i = 0; i < campos.size(); ++i) {
                const int f = static_cast<int>(i);
                const auto it = linha.find(campos[i].first);
                if (it == linha.end()) {
                    w.SetNull(f);
                    continue;
                }
                // Dates are stored in the rows as day numbers, so they are written as doubles just
                // like the float fields.
                switch (campos[i].second) {
                case TFieldType::ftInteger: w.SetInt(f, it->second.toLongLong()); break;
                case TFieldType::ftFloat:
                case TFieldType::ftDate:
                case TFieldType::ftDateTime: w.SetDouble(f, it->second.toDouble()); break;
                default: w.SetString(f, it->second.toString()); break;
                }
            }
            w.Post();
        }
    });
    return TCborDataSetEncoder::Encode(ds);
}

// The time is taken when the reply is built. Replies built once at start-up keep that moment for
// as long as they are served, while handlers that call this for each request give the current
// time.
std::pair<std::string, std::string> Sincronismo()
{
    return {"X-DataHora-Sincronismo",
            QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString()};
}

// For successful answers only: the status is fixed at 200 and the synchronisation header is added
// to each.
HttpReply Json(const nlohmann::json &corpo) { return {200, corpo.dump(), "application/json", {Sincronismo()}}; }

nlohmann::json Parametros()
{
    // The value types are part of the answer: percentages and amounts are numbers, switches are
    // the texts SIM and NAO, and saldo_produto_habilitar_reserva is a text although it holds a
    // digit. coluna_preco_cliente names PRO_PVN, a column Catalogo fills for every product.
    nlohmann::json p = {{"perc_desc_avista", 3.0},
                        {"perc_desc_aprazo", 0.0},
                        {"perc_desc_avista_varejo", 0.0},
                        {"perc_desc_aprazo_varejo", 0.0},
                        {"dif_max_perc_per", 5.0},
                        {"vlr_min_faturamento", 150.0},
                        {"vlr_min_desc_atacado", 0.0},
                        {"vlr_min_desc_men_atacado", 0.0},
                        {"vlr_maximo_cupom", 0.0},
                        {"vlr_alerta_cupom", 0.0},
                        {"qtde_maxima_item_cupom", 0},
                        {"mensagem_orcamento", "Orçamento de exemplo: preços sujeitos a alteração."},
                        {"msg_primeiro_cliente", ""},
                        {"msg_cliente_preco_fora_estado", ""},
                        {"msg_sobre_frete_cliente", ""},
                        {"msg_requisitos_sistema", ""},
                        {"coluna_preco_cliente", "PRO_PVN"},
                        {"envio_ped_tarvondo_assinc", "NAO"},
                        {"liberar_garantia_cliente", "NAO"},
                        {"liberar_devolucao_cliente", "NAO"},
                        {"liberar_garantia_representante", "SIM"},
                        {"liberar_devolucao_representante", "SIM"},
                        {"saldo_produto_habilitar_reserva", "0"}};
    return p;
}

nlohmann::json Limites()
{
    // The brace depth matters: the library makes an object only when every item of a list is a
    // pair that begins with a string, and an array otherwise. The extra pair of braces is what
    // makes limiteValores an array with one object in it.
    return {{"limiteValores",
             {{{"id", 1}, {"cadCodigo", 0}, {"valorInicial", 0.0}, {"valorFinal", 999999.0}, {"valorMinParcela", 50.0},
               {"tipoOperacao", "VENDA"}, {"aplicarPara", "TODOS"}, {"status", "ATIVO"},
               {"formasPagamento", {{{"id", 1}, {"tppCodigo", 1}, {"status", "ATIVO"}},
                                    {{"id", 2}, {"tppCodigo", 2}, {"status", "ATIVO"}}}}}}}};
}

// main hashes exactly these bytes and puts the hash in the address for accepting the terms, so
// editing the text changes both by itself.
const std::string Termo =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\f0\\fs20 "
    "TERMO DE USO DE EXEMPLO\\par\\par "
    "Este termo acompanha os dados de exemplo do programa de pedidos. Nenhum pedido feito com estes "
    "dados chega a um distribuidor.\\par}";

}  // namespace

// Works in a fixed order: block the signals, build the backend and its data, register the
// addresses, print the base address, then wait. Everything the handlers use by reference is a
// local of this function, and stays alive because main does not return before a stop signal.
int main(int argc, char **argv)
{
    // Usage goes to standard error, so a script reading the first line of standard output does not
    // take it for an address.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <e-mail> <password>\n", argv[0]);
        return 2;
    }
    // Ends with the script that started it, however that one ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // SIGTERM is also the signal asked for above when the parent ends, so that case leaves through
    // the same sigwait as a stop by hand.
    sigset_t sinais;
    sigemptyset(&sinais);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&sinais, s);
    // Blocked before the server's threads start, so that they inherit it and only sigwait takes them.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    BackendPeer backend;
    BackendPeer::Usuario u = BackendPeer::Vendedor(argv[1], argv[2]);
    // Filled in before AddUsuario is called; the same record is given to ServirContas further
    // down.
    u.Identificacao["nomeVendedor"] = "Vendedor de Exemplo";
    u.Identificacao["nome"] = "Vendedor";
    u.Identificacao["razaoSocial"] = "Distribuidora Exemplo Ltda";
    backend.AddUsuario(u);
    HttpPeer &peer = backend.Peer();

    // Shared, because the sign-up callback and the stock look-up hold on to it after this set-up
    // code has run.
    const auto catalogo = std::make_shared<std::map<TTabelaSincronismo, TTabela>>(Catalogo());
    // Built from the finished tables and not from the parts list, so that orders work with the
    // same codes and stock as the download. The stock is unscrambled on the way: part 1001 goes
    // into its row as a scrambled "40" and comes out here as 40.0. The map is then moved into
    // ServirPedidos, separate from the catalogue that the stock look-up reads.
    std::map<int, Amostra::TProduto> produtos;
    for (const TLinha &l : catalogo->at(TTabelaSincronismo::Produtos))
        produtos[l.at(QStringLiteral("CODIGO")).toInt()].Fab = l.at(QStringLiteral("PRO_FAB")).toString();
    for (const TLinha &l : catalogo->at(TTabelaSincronismo::EstoqueProdutos))
        produtos[l.at(QStringLiteral("PROCODIGO")).toInt()].Estoque =
            Erp::Descriptografar(l.at(QStringLiteral("ESTOQUEDISPONIVEL")).toString(), Chave()).toDouble();
    std::map<int, QString> clientes;
    for (const Amostra::TEmpresa &o : Oficinas()) clientes[o.Codigo] = o.Nome;
    Amostra::ServirPedidos(peer, std::move(produtos), std::move(clientes));
    // A company that signs up is a customer from the next download on.
    const auto travaClientes = std::make_shared<std::mutex>();
    Amostra::ServirContas(backend, u, Oficinas(), [catalogo, travaClientes, &peer](const Amostra::TEmpresa &e) {
        std::lock_guard trava(*travaClientes);
        // Clientes is filled by Catalogo, so this finds the table and does not add a key to a map
        // that the stock look-up reads without this lock.
        TTabela &linhas = (*catalogo)[TTabelaSincronismo::Clientes];
        linhas.push_back(Cliente(e));
        // The whole table is encoded and scripted again, because the reply registered at start-up
        // holds finished bytes and would not show the new row.
        const TPassoDownload &passo = PassoDownload(TTabelaSincronismo::Clientes);
        peer.Script("GET", "/tarvondo" + passo.Caminho.toStdString(),
                    {HttpReply{200, Fluxo(passo, linhas).toStdString(), "application/cbor", {Sincronismo()}}});
    });
    for (const auto &[tabela, passo] : PassosDownload()) {
        // A step whose table has no sample rows still gets an answer: a data set with its fields
        // and no rows. The bodies are encoded once here, so a later change to the catalogue shows
        // in a download only if its reply is scripted again, as the sign-up above does.
        const auto it = catalogo->find(tabela);
        const QByteArray corpo = Fluxo(passo, it == catalogo->end() ? TTabela{} : it->second);
        peer.Script("GET", "/tarvondo" + passo.Caminho.toStdString(),
                    {HttpReply{200, corpo.toStdString(), "application/cbor", {Sincronismo()}}});
    }
    // Handle runs the function for each request, while Script is given a finished reply; here that
    // keeps the synchronisation time current.
    peer.Handle("GET", "/tarvondo/parametros", [](const HttpRecordedRequest &) { return Json(Parametros()); });
    peer.Handle("GET", "/tarvondo/limitesTipoDePagamento", [](const HttpRecordedRequest &) { return Json(Limites()); });
    // One hash feeds both the answer about the terms and the address that accepts them, so a
    // client that sends back the hash it was given reaches the route below.
    const std::string md5 = Rtl::Md5Hex(QByteArray::fromStdString(Termo)).toStdString();
    peer.Script("GET", "/tarvondo/termosDeUso/hashMD5", {HttpReply{200, nlohmann::json{{"hashMD5", md5}}.dump(), "application/json", {}}});
    peer.Script("GET", "/tarvondo/termosDeUso", {HttpReply{200, Termo, "application/rtf", {}}});
    peer.Script("POST", "/tarvondo/aceitarTermoDeUso/" + md5, {HttpReply{200, "", "text/plain", {}}});

    // Stock of a part, as the item window asks it.
    peer.Handle("GET", "/tarvondo/consultaSaldoEstoque/consultar", [catalogo](const HttpRecordedRequest &r) {
        // A missing or non-numeric code becomes 0, which no part has, so the answer is an empty
        // list and not an error.
        const int codigo = QUrlQuery(QString::fromStdString(r.Query)).queryItemValue(QStringLiteral("proCodigo")).toInt();
        // Made an array explicitly: a default json value would be sent as null when nothing
        // matches.
        nlohmann::json lista = nlohmann::json::array();
        // Unlike the download, this answer carries the stock as a plain number: part 1002 gives
        // 12.0.
        for (const TLinha &l : catalogo->at(TTabelaSincronismo::EstoqueProdutos))
            if (l.at(QStringLiteral("PROCODIGO")).toInt() == codigo)
                lista.push_back({{"proCodigo", codigo},
                                 {"estoquedisponivel",
                                  Erp::Descriptografar(l.at(QStringLiteral("ESTOQUEDISPONIVEL")).toString(), Chave()).toDouble()}});
        return Json(lista);
    });

    // Reservations live while the backend runs: booked, listed, written off.
    struct TReservas {
        std::mutex Trava;
        TTabela Linhas;
        int Ultima = 0;
    };
    const auto reservas = std::make_shared<TReservas>();
    const TPassoDownload &passoReservas = PassoDownload(TTabelaSincronismo::Rep);
    // One address with two answers. Without a query it sends every reservation, written-off ones
    // included, as a data set; with a query it sends JSON with only those still reserved for that
    // part, seller and customer.
    peer.Handle("GET", "/tarvondo/reservaProduto/consultar", [reservas, &passoReservas](const HttpRecordedRequest &r) {
        std::lock_guard trava(reservas->Trava);
        if (r.Query.empty()) {
            // The seller's reservations as a data set.
            return HttpReply{200, Fluxo(passoReservas, reservas->Linhas).toStdString(), "application/cbor", {Sincronismo()}};
        }
        const QUrlQuery q(QString::fromStdString(r.Query));
        // A missing parameter counts as 0. That matches reservations booked without that code,
        // since they are stored with 0 as well.
        const auto valor = [&q](const char *nome) { return q.queryItemValue(QString::fromLatin1(nome)).toInt(); };
        nlohmann::json lista = nlohmann::json::array();
        for (const TLinha &l : reservas->Linhas)
            if (l.at(QStringLiteral("PROCODIGO")).toInt() == valor("proCodigo") &&
                l.at(QStringLiteral("VENCODIGO")).toInt() == valor("venCodigo") &&
                l.at(QStringLiteral("CADCODIGO")).toInt() == valor("cliCodigo") &&
                l.at(QStringLiteral("STATUS")).toString() == QLatin1String("RESERVADO"))
                lista.push_back({{"controle", l.at(QStringLiteral("CONTROLE")).toInt()},
                                 {"qtdereservada", l.at(QStringLiteral("QTDERESERVADA")).toDouble()},
                                 {"tipo", "EXTERNO"}});
        return Json(lista);
    });
    peer.Handle("POST", "/tarvondo/reservaProduto/reservar", [reservas, &passoReservas](const HttpRecordedRequest &r) {
        // The last argument turns parse exceptions off: a broken body gives a discarded value,
        // which is not an object.
        const nlohmann::json corpo = nlohmann::json::parse(r.Body, nullptr, false);
        // A field that is absent or not a number reads as 0, and so does each field of a broken
        // body, which sends all of those cases to the 400 below.
        const auto numero = [&corpo](const char *nome) {
            return corpo.is_object() && corpo.contains(nome) && corpo[nome].is_number() ? corpo[nome].get<double>() : 0.0;
        };
        // Only the part and the quantity are required; a missing seller or customer is stored as
        // 0. The check comes before the counter moves, so a refused request uses up no number.
        if (numero("proCodigo") <= 0 || numero("qtdeReserva") <= 0)
            return HttpReply{400, "Reserva sem produto ou quantidade", "text/plain", {}};
        std::lock_guard trava(reservas->Trava);
        // The number is taken under the lock, so two bookings at once cannot get the same one.
        // Every field the listing reads with at() must be set here, because at() throws on a
        // missing key.
        const TLinha linha{{QStringLiteral("CONTROLE"), ++reservas->Ultima},
                           {QStringLiteral("VENCODIGO"), static_cast<int>(numero("venCodigo"))},
                           {QStringLiteral("CADCODIGO"), static_cast<int>(numero("cliCodigo"))},
                           {QStringLiteral("PROCODIGO"), static_cast<int>(numero("proCodigo"))},
                           {QStringLiteral("PROECONTROLE"), 1},
                           {QStringLiteral("QTDERESERVADA"), numero("qtdeReserva")},
                           {QStringLiteral("DATA"), std::trunc(Rtl::Now())},
                           {QStringLiteral("TIPO"), QStringLiteral("EXTERNO")},
                           {QStringLiteral("STATUS"), QStringLiteral("RESERVADO")}};
        reservas->Linhas.push_back(linha);
        // Returns only the new row, in the same columns as the full listing, so the caller learns
        // its CONTROLE.
        return HttpReply{201, Fluxo(passoReservas, {linha}).toStdString(), "application/cbor", {}};
    });
    peer.Handle("POST", "/tarvondo/reservaProduto/baixar", [reservas](const HttpRecordedRequest &r) {
        const nlohmann::json corpo = nlohmann::json::parse(r.Body, nullptr, false);
        // Anything but a whole number becomes 0. Numbering starts at 1, so 0 matches no row and
        // ends in the 404.
        const int controle = corpo.is_object() && corpo.contains("controle") && corpo["controle"].is_number_integer()
                                 ? corpo["controle"].get<int>()
                                 : 0;
        std::lock_guard trava(reservas->Trava);
        for (TLinha &l : reservas->Linhas)
            if (l.at(QStringLiteral("CONTROLE")).toInt() == controle) {
                // The row is kept and only its status changes: the JSON listing stops showing it,
                // the data set still does. Writing off the same number again finds the row and
                // answers 200 as before.
                l[QStringLiteral("STATUS")] = QStringLiteral("BAIXADO");
                return HttpReply{200, "", "text/plain", {}};
            }
        return HttpReply{404, "Reserva não encontrada", "text/plain", {}};
    });

    // Printed only after every address is registered, so whoever waits for this line can send
    // requests at once.
    std::printf("%s\n", backend.BaseUrl().c_str());
    // Standard output to a pipe is buffered in blocks; without the flush the line would stay in
    // the buffer while main sleeps, and the starting script would wait for it.
    std::fflush(stdout);
    int sinal = 0;
    // Returns when one of the three blocked signals is pending, even one that came during set-up,
    // since blocked signals are kept until taken. No signal handler runs, so the code below is
    // ordinary code and may use printf and locks.
    sigwait(&sinais, &sinal);
    // Goes to standard error, so that standard output holds nothing but the base address.
    std::fprintf(stderr, "sample-backend: stopped (%d requests answered)\n", static_cast<int>(peer.Requests().size()));
    return 0;
}
