// Reading the authorisation answer: kept apart from the sending so that the fuzzer can take it alone.
#include "Tarvondo.EnvioDaDevolucao.h"

#include "Http.Json.h"
#include "Tarvondo.Devolucao.Model.h"

#include <limits>

namespace {

// Passed to the HttpJson readers and put into each error text here, so a bad answer can be traced
// to its resource.
const QString Recurso = QStringLiteral("/rma/autorizacao");

// Reads 64 bits and checks the range before narrowing: 2147483648 raises an error instead of
// wrapping round to a negative number. The name is converted with its size because a string_view
// need not end in a zero byte.
int Inteiro(const nlohmann::json &aObjeto, std::string_view aNome)
{
    const int64_t v = HttpJson::Integer(aObjeto, aNome, Recurso);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("Resposta inesperada de %1: o membro \"%2\" está fora da faixa")
                            .arg(Recurso, QString::fromUtf8(aNome.data(), static_cast<qsizetype>(aNome.size()))));
    return static_cast<int>(v);
}

// A missing key keeps the member's initial value; a present one must have the member's type.
template <typename Set>
void SeInteiro(const nlohmann::json &o, std::string_view k, Set set)
{
    // A key whose value is null counts as present and goes on to the typed read.
    if (o.contains(k)) set(Inteiro(o, k));
}
template <typename Set>
void SeNumero(const nlohmann::json &o, std::string_view k, Set set)
{
    if (o.contains(k)) set(HttpJson::Number(o, k, Recurso));
}
template <typename Set>
void SeTexto(const nlohmann::json &o, std::string_view k, Set set)
{
    if (o.contains(k)) set(HttpJson::Text(o, k, Recurso));
}

// The wire carries identifiers ("AutorizadaParcialmente"); the labels are what is shown and stored.
template <typename T, typename Set>
void SeEnumeracao(const nlohmann::json &o, std::string_view k, Set set)
{
    // An absent key leaves the member as it was; a present one must be an object holding its
    // identifier under "enum".
    if (!o.contains(k)) return;
    const nlohmann::json &v = o.at(k);
    const QString nome = QString::fromUtf8(k.data(), static_cast<qsizetype>(k.size()));
    if (!v.is_object())
        throw Exception(QStringLiteral("Resposta inesperada de %1: o membro \"%2\" não é um objeto").arg(Recurso, nome));
    const QString id = HttpJson::Text(v, "enum", Recurso);
    // The position in Identifiers is taken as the ordinal, so that list must keep the order of the
    // enumeration: the third identifier gives 2. An unknown one gives -1 and is refused below
    // before FromOrdinal sees it.
    const int ordinal = static_cast<int>(EnumTypeInfo<T>().Identifiers.indexOf(id));
    if (ordinal < 0)
        throw Exception(QStringLiteral("Resposta inesperada de %1: \"%2\" não é um valor de \"%3\"").arg(Recurso, id, nome));
    set(TLabelledEnum<T>::FromOrdinal(ordinal));
}

// Reads an ISO date and time and stores it in local time. With a local offset of -03:00,
// "2024-03-05T01:00:00Z" becomes 22:00 on 4 March, so the day can change too. A text without an
// offset is already taken as local. An empty text is not a valid date and raises, unlike a missing
// key.
void LerData(const nlohmann::json &o, std::string_view k, TItemDevolucaoAut &d)
{
    if (!o.contains(k)) return;
    const QString texto = HttpJson::Text(o, k, Recurso);
    const QDateTime dt = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!dt.isValid())
        throw Exception(QStringLiteral("Resposta inesperada de %1: \"%2\" não é uma data").arg(Recurso, texto));
    d.SetDataDocFiscal(Rtl::FromQDateTime(dt.toLocalTime()));
}

// Builds one detail from its JSON object. The setters run at once inside each helper, so capturing
// d by reference is sound. An error in a member discards the whole detail, as d is still owned
// here.
std::unique_ptr<TItemDevolucaoAut> LerDetalhe(const nlohmann::json &o)
{
    // Needed first: contains() answers false on anything but an object, so a number or a text
    // would otherwise pass as a detail with no members set.
    if (!o.is_object()) throw Exception(QStringLiteral("Resposta inesperada de %1: um detalhe não é um objeto").arg(Recurso));
    auto d = std::make_unique<TItemDevolucaoAut>();
    SeInteiro(o, "id", [&](int v) { d->SetId(v); });
    SeInteiro(o, "itemAutorizacaoID", [&](int v) { d->SetItemAutorizacaoID(v); });
    LerData(o, "dataDocFiscal", *d);
    SeInteiro(o, "numeroDocFiscal", [&](int v) { d->SetNumeroDocFiscal(v); });
    SeTexto(o, "modeloDocFiscal", [&](const QString &v) { d->SetModeloDocFiscal(v); });
    SeTexto(o, "serieDocFiscal", [&](const QString &v) { d->SetSerieDocFiscal(v); });
    SeInteiro(o, "controleSaida", [&](int v) { d->SetControleSaida(v); });
    SeInteiro(o, "numeroItemSaida", [&](int v) { d->SetNumeroItemSaida(v); });
    SeInteiro(o, "controleItemSaida", [&](int v) { d->SetControleItemSaida(v); });
    SeNumero(o, "quantidadeAutorizada", [&](double v) { d->SetQuantidadeAutorizada(v); });
    SeNumero(o, "quantidadeNaoAtendida", [&](double v) { d->SetQuantidadeNaoAtendida(v); });
    SeNumero(o, "valorUnitario", [&](double v) { d->SetValorUnitario(v); });
    SeTexto(o, "icmsCST", [&](const QString &v) { d->SetIcmsCST(v); });
    SeNumero(o, "icmsBase", [&](double v) { d->SetIcmsBase(v); });
    SeNumero(o, "icmsAliquota", [&](double v) { d->SetIcmsAliquota(v); });
    SeNumero(o, "icmsValor", [&](double v) { d->SetIcmsValor(v); });
    SeNumero(o, "icmsSTBase", [&](double v) { d->SetIcmsSTBase(v); });
    SeNumero(o, "icmsSTAliquota", [&](double v) { d->SetIcmsSTAliquota(v); });
    SeNumero(o, "icmsSTValor", [&](double v) { d->SetIcmsSTValor(v); });
    SeTexto(o, "cfop", [&](const QString &v) { d->SetCFOP(v); });
    SeNumero(o, "valorFrete", [&](double v) { d->SetValorFrete(v); });
    SeEnumeracao<TRmaStatusAutorizacao>(o, "statusAutorizacao", [&](const auto &v) { d->SetStatusAutorizacao(v); });
    SeEnumeracao<TRmaMotivoAutorizacao>(o, "motivo", [&](const auto &v) { d->SetMotivo(v); });
    SeTexto(o, "observacao", [&](const QString &v) { d->SetObservacao(v); });
    // "controle" is the local row key: taken from the wire, a value of 1 or more would make the store skip
    // the detail. It stays 0, so every answered detail is stored. "csdi_Controle" is checked for its type;
    // the line's key replaces it.
    SeInteiro(o, "csdi_Controle", [&](int v) { d->SetCsdi_Controle(v); });
    return d;
}

}  // namespace

// Puts the answer into the return in memory; storing it is left to the caller. Each entry is
// matched to a line by product code, and its details are added to that line.
void TEnvioDaDevolucao::ParseRespostaProcessamento(const nlohmann::json &aResposta, TDevolucao &aDevolucao,
                                                   TDateTime aDataEnvio)
{
    // Only the first date is kept: a return that already has one, or a call with 0, leaves
    // DataEnvio unchanged.
    if (aDataEnvio > 0 && aDevolucao.DataEnvio() == 0) aDevolucao.SetDataEnvio(aDataEnvio);

    const nlohmann::json &itens = HttpJson::Member(aResposta, "itensAutorizacao", Recurso);
    if (!itens.is_array())
        throw Exception(QStringLiteral("Resposta inesperada de %1: o membro \"itensAutorizacao\" não é uma lista").arg(Recurso));
    for (const nlohmann::json &item : itens) {
        const int produto = Inteiro(item, "produtoCodigoInterno");
        // Read for its check alone; the value is dropped, and the quantities kept are those of the
        // details.
        HttpJson::Number(item, "quantidadeAutorizada", Recurso);
        TItemDevolucao *linha = aDevolucao.ProcurarItemPorCodigoProduto(produto);
        const nlohmann::json &detalhes = HttpJson::Member(item, "detalheItemAutorizacao", Recurso);
        if (!detalhes.is_array())
            throw Exception(QStringLiteral("Resposta inesperada de %1: o membro \"detalheItemAutorizacao\" não é uma lista").arg(Recurso));
        // Comes after the checks above, so an entry for a product the return does not have must
        // still be well formed, though its details are not read.
        if (!linha) continue;
        for (const nlohmann::json &o : detalhes) {
            std::unique_ptr<TItemDevolucaoAut> d = LerDetalhe(o);
            // Must follow LerDetalhe, which may have set the wire's value, and precede the move,
            // which empties d.
            d->SetCsdi_Controle(linha->Controle());
            linha->Detalhes().push_back(std::move(d));
        }
    }
}
