/*
 * Turns the collected order and its items into the lines of the import file and delivers them as a
 * list, bytes, a file or a stream. Each of these outputs renders again from the current fields,
 * the file and the stream by way of Bytes. Header values and items must therefore be set before
 * the output is asked for, and a later change shows only after another call.
 */
#include "Ecommerce.ArquivoPedidoWeb.h"

#include "Rtl.Cp1252.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"

#include <QFile>

namespace {

constexpr int LarguraChave = 11;
constexpr int LarguraNumero = 6;

QString Data(TDateTime v) { return Rtl::FormatDateTime(QStringLiteral("dd/mm/yyyy"), v); }
// In this format nn is minutes; mm would be the month.
QString Hora(TDateTime v) { return Rtl::FormatDateTime(QStringLiteral("hh:nn:ss"), v); }
// For item flags only: PED_CANC writes SIM or NAO instead.
QString Logico(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }

// A CR or LF inside a value would start a line the backend reads as a key of its own.
QString SemControles(QString v)
{
    // Replaces one character by one space, so the length is kept: "A", CR, LF, "B" becomes "A",
    // two spaces, "B". Tabs are replaced too.
    for (QChar &c : v)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return v;
}

}  // namespace

TArquivoPedidoWeb::TArquivoPedidoWeb(const QString &aFilePath, const QString &aFilePrefix)
    : FFilePath(aFilePath), FFilePrefix(aFilePrefix)
{
}

IArquivoPedidoWebPtr TArquivoPedidoWeb::New(const QString &aFilePath, const QString &aFilePrefix)
{
    return std::make_shared<TArquivoPedidoWeb>(aFilePath, aFilePrefix);
}

IArquivoPedidoWeb &TArquivoPedidoWeb::AdicionarItem()
{
    // Items are held by pointer, so a reference to an earlier item survives the growth of the
    // vector.
    FItems.push_back(std::make_unique<TItemPedidoWeb>());
    return *this;
}

void TArquivoPedidoWeb::Renderizar()
{
    // Built from FIdPedido, not from FNumeroPedido, which goes to PED_NUM and the file name. "42"
    // gives "000042", "1234567" keeps its left part "123456", and an empty id gives "000000".
    const QString numero =
        FIdPedido.size() >= LarguraNumero ? FIdPedido.left(LarguraNumero)
                                          : QString(LarguraNumero - FIdPedido.size(), QLatin1Char('0')) + FIdPedido;
    // Without this, a second output call would repeat the whole order after the first.
    FFile.clear();
    // With id 42 and number 15 the first line is "PED_NUM", four spaces, "000042 : 15". An
    // 11-character key such as IPED_KITCOD touches the number; a longer one would not be cut and
    // would shift the columns.
    const auto linha = [&](const char *chave, const QString &valor) {
        FFile << QString::fromLatin1(chave).leftJustified(LarguraChave, QLatin1Char(' ')) + SemControles(numero)
                     + QStringLiteral(" : ") + SemControles(valor);
    };
    linha("PED_NUM", FNumeroPedido);
    linha("PED_WRKSP", FWorkspace);
    linha("PED_MVSCTR", QString::number(FMvsControle));
    linha("PED_PACKID", FPackID);
    linha("PED_ACRES", QString::number(FPedidoAcrescimoControle));
    linha("PED_DAT", Data(FDataPedido));
    linha("PED_HOR", Hora(FHoraPedido));
    linha("PED_TIP", FTipoPedido.Label());
    linha("PED_OREST", FOrigemEstoque.Label());
    linha("PED_CANC", FCancelado ? QStringLiteral("SIM") : QStringLiteral("NAO"));
    linha("PED_VEN", FCodigoVendedor);
    linha("PED_CLI", FCodigoCliente);
    linha("PED_CLIN", FNomeCliente);
    linha("PED_PDC", Rtl::FloatToStr(FPercDesconto));
    linha("PED_PER", FPrioridade.Label());
    // The key is written with an empty value.
    linha("PED_STATUS", QString());
    linha("PED_P01", FCodigoTipoPagamento);
    linha("PED_CONDP", FCondicaoPagamento);
    linha("PED_P04", FCodigoTransportadora);
    linha("PED_MODFRE", FModalidadeFrete);
    linha("PED_VFRCIF", Rtl::CurrToStr(FValorFreteCIF));
    linha("PED_VFRFOB", Rtl::CurrToStr(FValorFreteFOB));
    linha("PED_PMD", Data(FPrazoMaximoDespacho));
    linha("PED_OBS1", FObsLinha1);
    linha("PED_OBS2", FObsLinha2);
    linha("PED_OBS3", FObsLinha3);
    linha("PED_PFE", QString::number(FIdPlataforma));
    // Items go out in the order they were added, with no count or separator; each group starts at
    // IPED_KITCOD.
    for (const std::unique_ptr<TItemPedidoWeb> &item : FItems) {
        linha("IPED_KITCOD", item->KitCodigo);
        linha("IPED_EH_KIT", Logico(item->EhItemDoKit));
        linha("IPED_COD", item->ProCodigo);
        linha("IPED_FAB", item->ProCodigoFab);
        linha("IPED_QTD", Rtl::FloatToStr(item->QuantidadeEstoque));
        linha("IPED_QTD_RE", Rtl::FloatToStr(item->QuantidadeReserva));
        linha("IPED_QTD_VE", Rtl::FloatToStr(item->QuantidadeVendidaEcommerce));
        linha("IPED_PVN", Rtl::FloatToStr(item->PrecoTabela));
        linha("IPED_PDI", Rtl::FloatToStr(item->PrecoUnitario));
        linha("IPED_NUM", item->NumeroPedido);
        linha("IPED_PFEPED", QString::number(item->PfePedidoId));
        linha("IPED_OREST", item->OrigemEstoque.Label());
        linha("IPED_ACS", item->AceitaSimilar);
    }
    FFile << QStringLiteral("*");
}

const QStringList &TArquivoPedidoWeb::TextoArquivo()
{
    Renderizar();
    return FFile;
}

QByteArray TArquivoPedidoWeb::Bytes()
{
    Renderizar();
    QString texto;
    // as_const keeps the loop from detaching the shared list. The final "*" gets its CR LF as
    // well.
    for (const QString &l : std::as_const(FFile)) texto += l + QStringLiteral("\r\n");
    return Rtl::ToCp1252(texto);
}

QString TArquivoPedidoWeb::NomeArquivo() const
{
    // An empty folder stays empty, giving a relative name. "/saida" with prefix "web" and number
    // "15" gives "/saida/web15.PED".
    QString pasta = Rtl::Trim(FFilePath);
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')) && !pasta.endsWith(QLatin1Char('\\')))
        pasta += QLatin1Char('/');
    return pasta + FFilePrefix + FNumeroPedido + QStringLiteral(".PED");
}

IArquivoPedidoWeb &TArquivoPedidoWeb::SalvarArquivo()
{
    const QByteArray bytes = Bytes();
    QFile arquivo(NomeArquivo());
    // QFile buffers its writes, so a full disk may show only at the flush; a short write counts as
    // a failure too.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(bytes) != bytes.size()
        || !arquivo.flush())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(NomeArquivo(), arquivo.errorString()));
    return *this;
}

QIODevice &TArquivoPedidoWeb::StreamArquivo()
{
    if (!FFileStream) FFileStream = std::make_unique<QBuffer>();
    // QBuffer ignores setData while it is open, so it must be closed first. The same buffer is
    // reused, so a new call replaces the content behind a reference returned earlier.
    FFileStream->close();
    FFileStream->setData(Bytes());
    FFileStream->open(QIODevice::ReadOnly);
    return *FFileStream;
}
