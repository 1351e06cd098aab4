// The order text file, byte for byte.
#include "Ecommerce.ArquivoPedidoWeb.h"
#include "Rtl.Cp1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A header line as the backend reads it: key to 11, number to 6, " : ", value, CR LF.
std::string L(const std::string &chave, const std::string &numero, const std::string &valor)
{
    // Works on a copy of the key: resize pads a short key with spaces and would cut one longer
    // than 11. IPED_KITCOD fills the width exactly, so its number follows with no space between.
    std::string k = chave;
    k.resize(11, ' ');
    return k + numero + " : " + valor + "\r\n";
}

// The 27 header lines in file order, as Preencher's values must come out; only the number,
// customer name and first note vary. Fields Preencher leaves alone show their defaults, such as
// NAO for PED_CANC and 30/12/1899 for PED_PMD. Accented letters are single CP1252 bytes, for
// example \xE3 for ã. A hex escape swallows each hex digit that follows it, so a letter from A to
// F right after one needs a split literal.
std::string Cabecalho(const std::string &n, const std::string &cliente, const std::string &obs1)
{
    return L("PED_NUM", n, "12") + L("PED_WRKSP", n, "001") + L("PED_MVSCTR", n, "0") + L("PED_PACKID", n, "")
           + L("PED_ACRES", n, "77") + L("PED_DAT", n, "12/12/2026") + L("PED_HOR", n, "00:00:00")
           + L("PED_TIP", n, "PedidoTarvondo") + L("PED_OREST", n, "Sem Estoque") + L("PED_CANC", n, "NAO")
           + L("PED_VEN", n, "005") + L("PED_CLI", n, "345") + L("PED_CLIN", n, cliente) + L("PED_PDC", n, "7,5")
           + L("PED_PER", n, "N\xE3o definido") + L("PED_STATUS", n, "") + L("PED_P01", n, "3")
           + L("PED_CONDP", n, "\xC0 vista") + L("PED_P04", n, "0") + L("PED_MODFRE", n, "")
           + L("PED_VFRCIF", n, "12,3456") + L("PED_VFRFOB", n, "0") + L("PED_PMD", n, "30/12/1899")
           + L("PED_OBS1", n, obs1) + L("PED_OBS2", n, "") + L("PED_OBS3", n, "") + L("PED_PFE", n, "0");
}

// Sets the values Cabecalho expects, so the two must change together. The freight is given in raw
// Currency units of 1/10000: 123456 is 12.3456 and is written as 12,3456. The date carries no
// time, hence 00:00:00 in PED_HOR.
void Preencher(IArquivoPedidoWeb &a)
{
    a.Workspace(QStringLiteral("001"))
        .IdPedido(QStringLiteral("12"))
        .NumeroPedido(QStringLiteral("12"))
        .PedidoAcrescimoControle(77)
        .DataPedido(Rtl::EncodeDate(2026, 12, 12))
        .TipoPedido(TTipoPedido::Tarvondo)
        .CodigoVendedor(QStringLiteral("005"))
        .CodigoCliente(QStringLiteral("345"))
        .NomeCliente(QStringLiteral("OFICINA SÃO JOÃO"))
        .PercDesconto(7.5)
        .CodigoTipoPagamento(QStringLiteral("3"))
        .CondicaoPagamento(QStringLiteral("À vista"))
        .CodigoTransportadora(QStringLiteral("0"))
        .ValorFreteCIF(Currency::FromRaw(123456))
        .ObsLinha1(QStringLiteral("entregar até 12:00"));
}

// Reads from the device's current position to its end, so a stream that was not rewound would give
// fewer bytes.
std::string Bytes(QIODevice &d)
{
    const QByteArray b = d.readAll();
    return b.toStdString();
}

}  // namespace

TEST(ArquivoPedidoWebTest, TwoItemsGoldenBytes)
{
    TArquivoPedidoWeb a(QString(), QStringLiteral("r0050000123"));
    Preencher(a);
    a.AdicionarItem();
    // The item just added is the last one, so it is fetched from the back and filled in place.
    // Fields left unset here, such as the origin of the stock, must appear with their defaults,
    // "Sem Estoque" for that one.
    TItemPedidoWeb &i1 = *a.Itens().back();
    i1.ProCodigo = QStringLiteral("10");
    i1.ProCodigoFab = QStringLiteral("F-10");
    i1.QuantidadeEstoque = 2;
    i1.QuantidadeReserva = 1.5;
    i1.PrecoTabela = 33.33;
    i1.PrecoUnitario = 30.83;
    i1.AceitaSimilar = QStringLiteral("S");
    a.AdicionarItem();
    TItemPedidoWeb &i2 = *a.Itens().back();
    i2.KitCodigo = QStringLiteral("K1");
    i2.EhItemDoKit = true;
    i2.ProCodigo = QStringLiteral("20");
    i2.ProCodigoFab = QStringLiteral("Ç-20");
    i2.QuantidadeEstoque = 10;
    i2.PrecoTabela = 0.1;
    // Shows that large prices get a decimal comma, no thousands separator and keep the third
    // decimal: 1234567,125.
    i2.PrecoUnitario = 1234567.125;
    i2.AceitaSimilar = QStringLiteral("N");
    i2.NumeroPedido = QStringLiteral("EXT-9");
    i2.PfePedidoId = 42;
    i2.OrigemEstoque = TOrigemEstoque::Proprio;

    // The id "12" filled with zeros on the left to six characters.
    const std::string n = "000012";
    const std::string esperado =
        Cabecalho(n, "OFICINA S\xC3O JO\xC3O", "entregar at\xE9 12:00")
        + L("IPED_KITCOD", n, "") + L("IPED_EH_KIT", n, "False") + L("IPED_COD", n, "10") + L("IPED_FAB", n, "F-10")
        + L("IPED_QTD", n, "2") + L("IPED_QTD_RE", n, "1,5") + L("IPED_QTD_VE", n, "0") + L("IPED_PVN", n, "33,33")
        + L("IPED_PDI", n, "30,83") + L("IPED_NUM", n, "") + L("IPED_PFEPED", n, "0")
        + L("IPED_OREST", n, "Sem Estoque") + L("IPED_ACS", n, "S")
        + L("IPED_KITCOD", n, "K1") + L("IPED_EH_KIT", n, "True") + L("IPED_COD", n, "20")
        + L("IPED_FAB", n, "\xC7-20") + L("IPED_QTD", n, "10") + L("IPED_QTD_RE", n, "0") + L("IPED_QTD_VE", n, "0")
        + L("IPED_PVN", n, "0,1") + L("IPED_PDI", n, "1234567,125") + L("IPED_NUM", n, "EXT-9")
        + L("IPED_PFEPED", n, "42") + L("IPED_OREST", n, "Pr\xF3prio") + L("IPED_ACS", n, "N") + "*\r\n";
    EXPECT_EQ(Bytes(a.StreamArquivo()), esperado);
    // 27 header lines, 13 lines for each of the two items, and the closing asterisk.
    EXPECT_EQ(a.TextoArquivo().size(), 27 + 26 + 1);
    // Two renderings are the same text; a stream taken twice holds it once.
    const QStringList primeira = a.TextoArquivo();
    EXPECT_EQ(a.TextoArquivo(), primeira);
    // The result is dropped on purpose: the next call must start the content afresh and rewind it,
    // not append a second copy.
    a.StreamArquivo();
    QIODevice &s = a.StreamArquivo();
    EXPECT_EQ(s.pos(), 0);
    EXPECT_EQ(Bytes(s), esperado);
}

TEST(ArquivoPedidoWebTest, NoItemsRendersTheHeaderAndTheAsterisk)
{
    TArquivoPedidoWeb a{QString(), QString()};
    Preencher(a);
    const QStringList linhas = a.TextoArquivo();
    // The 27 header lines and the asterisk; without items no IPED_ line appears.
    ASSERT_EQ(linhas.size(), 28);
    EXPECT_EQ(linhas.last(), QStringLiteral("*"));
    EXPECT_EQ(Bytes(a.StreamArquivo()), Cabecalho("000012", "OFICINA S\xC3O JO\xC3O", "entregar at\xE9 12:00") + "*\r\n");
}

TEST(ArquivoPedidoWebTest, OrderNumberOnEveryLineIsSixCharacters)
{
    struct Caso {
        QString Id;
        std::string Prefixo;
    };
    // A seven-digit id keeps its first six characters, an empty one becomes six zeros and one of
    // exactly six stays as it is.
    for (const Caso &c : {Caso{QStringLiteral("1234567"), "PED_NUM    123456 : "}, Caso{QString(), "PED_NUM    000000 : "},
                          Caso{QStringLiteral("123456"), "PED_NUM    123456 : "}}) {
        TArquivoPedidoWeb a{QString(), QString()};
        a.IdPedido(c.Id).AdicionarItem();
        const QStringList linhas = a.TextoArquivo();
        // NumeroPedido is not set here, so the value is empty and the whole line equals the
        // prefix.
        EXPECT_EQ(linhas.first().toStdString(), c.Prefixo) << c.Prefixo;
        // The last line is left out because the asterisk carries no number. On the others, the 9
        // characters from position 11 are the six digits and " : ".
        for (qsizetype i = 0; i + 1 < linhas.size(); ++i)
            EXPECT_EQ(linhas[i].mid(11, 9).toStdString(), c.Prefixo.substr(11, 9)) << linhas[i].toStdString();
    }
}

TEST(ArquivoPedidoWebTest, ValuesAreWrittenAsTheyAreButControlCharactersBecomeSpaces)
{
    TArquivoPedidoWeb a{QString(), QString()};
    a.IdPedido(QStringLiteral("5"))
        .NomeCliente(QStringLiteral("A : B"))
        .ObsLinha1(QStringLiteral("linha 1\r\nPED_CANC   000005 : SIM"))
        .ObsLinha2(QStringLiteral("tab\there"));
    const std::string texto = Bytes(a.StreamArquivo());
    EXPECT_NE(texto.find("PED_CLIN   000005 : A : B\r\n"), std::string::npos);
    // CR and LF each become one space, hence the two spaces. The text that looks like a PED_CANC
    // line stays inside the note, and the real PED_CANC line still says NAO.
    EXPECT_NE(texto.find("PED_OBS1   000005 : linha 1  PED_CANC   000005 : SIM\r\n"), std::string::npos);
    EXPECT_NE(texto.find("PED_OBS2   000005 : tab here\r\n"), std::string::npos);
    EXPECT_NE(texto.find("PED_CANC   000005 : NAO\r\n"), std::string::npos);
    EXPECT_EQ(a.TextoArquivo().size(), 28);  // the note added no line
    // Cancelling after the text was already rendered must show in the next stream, so the stream
    // has to be built again from the current fields.
    a.Cancelar();
    EXPECT_TRUE(a.Cancelado());
    EXPECT_NE(Bytes(a.StreamArquivo()).find("PED_CANC   000005 : SIM\r\n"), std::string::npos);
}

TEST(ArquivoPedidoWebTest, SavesTheSameBytesUnderItsName)
{
    QTemporaryDir pasta;
    // The spaces around the folder must be trimmed, or the expected name below would not match.
    TArquivoPedidoWeb a(QStringLiteral("  ") + pasta.path() + QStringLiteral("  "), QStringLiteral("r005"));
    Preencher(a);
    // Prefix "r005" followed by the order number "12" as given, without the zeros that the lines
    // inside the file use.
    EXPECT_EQ(a.NomeArquivo(), pasta.path() + QStringLiteral("/r00512.PED"));
    a.SalvarArquivo();
    // Opened without the Text flag, so CR LF reaches the comparison untranslated on every
    // platform.
    QFile f(a.NomeArquivo());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(Bytes(f), Cabecalho("000012", "OFICINA S\xC3O JO\xC3O", "entregar at\xE9 12:00") + "*\r\n");
    // With an empty folder the name comes out bare, with no leading slash.
    EXPECT_EQ(TArquivoPedidoWeb(QString(), QStringLiteral("p")).NumeroPedido(QStringLiteral("9")).NomeArquivo(),
              QStringLiteral("p9.PED"));
}
