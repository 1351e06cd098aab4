// Orders of the sample: the order file is read back, each item is served as far as the sample stock
// goes, and the order gets a control number whose status moves on one step each time it is asked.
#include "SampleBackend.h"

#include "Rtl.Cp1252.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>

namespace Amostra {
namespace {

HttpReply Json(int status, const nlohmann::json &corpo) { return {status, corpo.dump(), "application/json", {}}; }
// Takes a QString, since the reasons given for a bad order file are put together at run time.
HttpReply Erro(int status, const QString &texto) { return Json(status, {{"error", texto.toStdString()}}); }

// The zero defaults let Ler notice missing lines: an item without a code or quantity is refused,
// while one without a price line counts as priced 0 and passes.
struct TItem {
    int Codigo = 0;
    double Quantidade = 0;
    double Preco = 0;
};

struct TArquivo {
    QString Numero, Vendedor, Cliente;
    std::vector<TItem> Itens;
};

// Accepts a decimal comma or point: "12,50" gives 12.5. Thousands separators are not understood:
// "1.234,56" becomes "1.234.56", fails to convert and gives -1. That value marks an unreadable
// number, and the final checks of Ler refuse it for quantity and price alike.
double Numero(QString texto)
{
    bool ok = false;
    const double v = texto.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok ? v : -1;
}

// Lines "KEY........NNNNNN : value" with CR LF, the last one "*". Answers the reason it cannot be read.
QString Ler(const QByteArray &corpo, TArquivo &a)
{
    // A file with bare LF line ends stays one single line here and is refused for lacking the
    // final "*".
    QStringList linhas = Rtl::FromCp1252(corpo).split(QStringLiteral("\r\n"));
    // A CR LF after the "*" leaves an empty piece at the end of the split, dropped so that files
    // with and without it are both read.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    if (linhas.isEmpty() || linhas.last() != QLatin1String("*")) return QStringLiteral("o arquivo não termina em \"*\"");
    // The end mark goes away before the loop, since it would fail the column check.
    linhas.removeLast();
    for (const QString &linha : linhas) {
        // Counting from 0, the key fills columns 0 to 10, the number 11 to 16, the separator 17 to
        // 19, and the value starts at 20. A line of exactly 20 characters has an empty value; the
        // number is not looked at.
        if (linha.size() < 20 || linha.mid(17, 3) != QLatin1String(" : "))
            return QStringLiteral("linha fora do formato: %1").arg(linha.left(40));
        const QString chave = linha.left(11).trimmed();
        const QString valor = linha.mid(20);
        // The order of the tests matters. IPED_KITCOD opens a new item, and the test after it
        // stops any other item line that comes before one, so the later branches can use back() on
        // a list that is not empty. Unknown keys are skipped.
        if (chave == QLatin1String("PED_NUM")) a.Numero = valor;
        else if (chave == QLatin1String("PED_VEN")) a.Vendedor = valor;
        else if (chave == QLatin1String("PED_CLI")) a.Cliente = valor;
        else if (chave == QLatin1String("IPED_KITCOD")) a.Itens.emplace_back();
        else if (chave.startsWith(QLatin1String("IPED_")) && a.Itens.empty())
            return QStringLiteral("item sem a linha IPED_KITCOD");
        else if (chave == QLatin1String("IPED_COD")) a.Itens.back().Codigo = valor.toInt();
        else if (chave == QLatin1String("IPED_QTD")) a.Itens.back().Quantidade = Numero(valor);
        else if (chave == QLatin1String("IPED_PDI")) a.Itens.back().Preco = Numero(valor);
    }
    // The seller may be missing. So may the items: such a file is readable, and Processar turns it
    // down in its own answer instead of with a 400.
    if (a.Numero.isEmpty() || a.Cliente.isEmpty()) return QStringLiteral("sem PED_NUM ou PED_CLI");
    for (const TItem &i : a.Itens)
        if (i.Codigo <= 0 || i.Quantidade <= 0 || i.Preco < 0)
            return QStringLiteral("item sem produto, quantidade ou preço");
    // An empty reason means the file was read.
    return {};
}

// In the order an order goes through them. ServirStatus takes the last entry as the invoiced one,
// so a new step belongs before it.
const char *const Etapas[] = {"Criado", "EmSeparacao", "Conferido", "Faturado"};

// State of the order routes. The POST handlers hold Trava while they call Processar and
// ServirProtocolo, which therefore must not lock it themselves; the status handlers take it when a
// request comes.
struct TPedidos {
    explicit TPedidos(HttpPeer &p) : Peer(p) {}
    HttpPeer &Peer;
    std::mutex Trava;
    std::map<int, TProduto> Produtos;
    std::map<int, QString> Clientes;
    int UltimoControle = 9000;
    int UltimoProtocolo = 0;
    std::map<QString, nlohmann::json> Importados;  // seller/order number -> processing answer
    std::map<int, int> Etapa;                      // control number -> index in Etapas
    std::map<int, nlohmann::json> Protocolos;      // protocol -> processing answer

    // The processing answer of an order file.
    nlohmann::json Processar(const TArquivo &a)
    {
        nlohmann::json r = {{"mvscontrole", 0},
                            {"totalProdutos", 0.0},
                            {"totalICMSST", 0.0},
                            {"totalFrete", 0.0},
                            {"totalOperacao", 0.0},
                            {"clienteComBloqueio", false},
                            {"clienteComPendenciaFinanceira", false},
                            {"clienteComLimiteDeCreditoExcedido", false},
                            {"comErroNaImportacao", false},
                            {"jaImportadoAnteriormente", false},
                            {"importadoComSucesso", false},
                            {"mensagemSucesso", ""},
                            {"mensagensPendencias", ""},
                            {"itensAtendidos", nlohmann::json::array()}};
        // The seller is part of the key, so two sellers may use the same order number. The slash
        // keeps "1" with "23" apart from "12" with "3".
        const QString chave = a.Vendedor + QLatin1Char('/') + a.Numero;
        // A repeated order is not processed again: the first answer comes back with the same
        // control number and items, and only the two marks changed.
        if (const auto it = Importados.find(chave); it != Importados.end()) {
            nlohmann::json de_novo = it->second;
            de_novo["importadoComSucesso"] = false;
            de_novo["jaImportadoAnteriormente"] = true;
            return de_novo;
        }
        // Answers a refusal with control number 0. Refused orders are not put in Importados, so a
        // corrected file may come again under the same number.
        const auto falha = [&r](const QString &motivo) {
            r["comErroNaImportacao"] = true;
            r["mensagensPendencias"] = motivo.toStdString();
            return r;
        };
        if (!Clientes.count(a.Cliente.toInt()))
            return falha(QStringLiteral("Cliente %1 não cadastrado na distribuidora de exemplo.").arg(a.Cliente));
        if (a.Itens.empty()) return falha(QStringLiteral("Pedido %1 sem itens.").arg(a.Numero));
        QStringList pendencias;
        double total = 0;
        for (const TItem &i : a.Itens) {
            const auto p = Produtos.find(i.Codigo);
            // With 5 ordered and 3 in stock, 3 are served and a note says so. An unknown product
            // is served 0 and named by its code, as it has no Fab. Neither refuses the order.
            const double atendida = p == Produtos.end() ? 0 : std::min(i.Quantidade, p->second.Estoque);
            if (atendida < i.Quantidade)
                pendencias << QStringLiteral("Produto %1: atendidas %2 de %3 unidades.")
                                  .arg(p == Produtos.end() ? QString::number(i.Codigo) : p->second.Fab)
                                  .arg(atendida)
                                  .arg(i.Quantidade);
            r["itensAtendidos"].push_back({{"proCodigo", i.Codigo}, {"qtdeAtendida", atendida}});
            total += atendida * i.Preco;
        }
        // Rounds to cents, which also removes binary residue: three units at 0.1 add up to
        // 0.30000000000000004 and become 0.3.
        total = std::round(total * 100) / 100;
        const int controle = ++UltimoControle;
        r["mvscontrole"] = controle;
        r["totalProdutos"] = total;
        r["totalOperacao"] = total;
        r["importadoComSucesso"] = true;
        r["mensagemSucesso"] =
            QStringLiteral("Pedido %1 importado na distribuidora de exemplo com o número %2.").arg(a.Numero).arg(controle).toStdString();
        r["mensagensPendencias"] = pendencias.join(QStringLiteral("\r\n")).toStdString();
        // Stored once all fields are filled in, because this copy is what a repeated order gets
        // back.
        Importados[chave] = r;
        Etapa[controle] = 1;  // "Criado" came with the answer to the order
        ServirStatus(controle);
        std::fprintf(stderr, "sample-backend: order %s of customer %s imported as %d\n", qPrintable(a.Numero),
                     qPrintable(a.Cliente), controle);
        return r;
    }

    // Each question about an order moves it one step on, up to "Faturado", which carries an invoice.
    void ServirStatus(int controle)
    {
        Peer.Handle("GET", "/tarvondo/pedido/" + std::to_string(controle) + "/status", [this, controle](const HttpRecordedRequest &) {
            std::lock_guard trava(Trava);
            int &etapa = Etapa[controle];
            // The answer shows the step before the move. Starting at index 1, the first question
            // gets "EmSeparacao", the second "Conferido", the third and later ones "Faturado",
            // where the index stops so that it never leaves the table.
            const int agora = etapa;
            if (etapa + 1 < static_cast<int>(std::size(Etapas))) ++etapa;
            const bool faturado = agora + 1 == static_cast<int>(std::size(Etapas));
            // The invoice number follows from the control number: order 9001 gets 59001 once
            // invoiced, and 0 until then.
            return Json(200, {{"mvscontrole", controle},
                              {"status", Etapas[agora]},
                              {"dataAtualizacaoStatus",
                               QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toStdString()},
                              {"notaFiscal", faturado ? 50000 + controle : 0}});
        });
    }

    // The processing answer of an asynchronous send, under its protocol.
    void ServirProtocolo(int protocolo)
    {
        Peer.Handle("GET", "/tarvondo/pedidoAssincrono/" + std::to_string(protocolo) + "/status",
                    [this, protocolo](const HttpRecordedRequest &) {
                        std::lock_guard trava(Trava);
                        return Json(200, Protocolos.at(protocolo));
                    });
    }
};

}  // namespace

void ServirPedidos(HttpPeer &peer, std::map<int, TProduto> produtos, std::map<int, QString> clientes)
{
    // The POST routes keep it alive; the status routes it adds point at it.
    const auto pedidos = std::make_shared<TPedidos>(peer);
    pedidos->Produtos = std::move(produtos);
    pedidos->Clientes = std::move(clientes);

    // Reads the file of a POST; an answer when it cannot.
    const auto ler = [](const HttpRecordedRequest &r, TArquivo &a) -> std::optional<HttpReply> {
        // Only the presence of the header is checked; its value is not used.
        if (r.Header("fileName").empty()) return Erro(400, QStringLiteral("Pedido sem o cabeçalho fileName."));
        const QString motivo = Ler(QByteArray::fromStdString(r.Body), a);
        if (!motivo.isEmpty()) return Erro(400, QStringLiteral("Arquivo de pedido inválido: ") + motivo);
        return std::nullopt;
    };
    peer.Handle("POST", "/tarvondo/pedido", [pedidos, ler](const HttpRecordedRequest &r) {
        TArquivo a;
        // Reading touches only the local file data, so a bad file is answered before the lock is
        // taken.
        if (auto erro = ler(r, a)) return *erro;
        std::lock_guard trava(pedidos->Trava);
        return Json(200, pedidos->Processar(a));
    });
    peer.Handle("POST", "/tarvondo/pedidoAssincrono", [pedidos, ler](const HttpRecordedRequest &r) {
        TArquivo a;
        if (auto erro = ler(r, a)) return *erro;
        std::lock_guard trava(pedidos->Trava);
        const int protocolo = ++pedidos->UltimoProtocolo;
        // The order is processed within the POST, and only its answer waits under the protocol. It
        // is stored before the route is served, since the route reads it with at(). A repeated
        // order gets a new protocol, whose answer says it was already imported.
        pedidos->Protocolos[protocolo] = pedidos->Processar(a);
        pedidos->ServirProtocolo(protocolo);
        return Json(200, {{"protocolo", protocolo}});
    });
}

}  // namespace Amostra
