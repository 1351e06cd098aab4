#include "Tarvondo.MotivoRecusa.h"

#include <QStringDecoder>
#include <optional>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace {

struct TMotivo {
    QString Texto;
    bool Inteiro = true;  // false: the reason goes on past what was read of it
};

// The "error" text of a JSON object, found while the body is read as a stream: no document is built,
// so reading costs no more memory than the longest text in it.
class TBuscaErro final : public nlohmann::json::json_sax_t {
public:
    bool null() override { return Valor(); }
    bool boolean(bool) override { return Valor(); }
    bool number_integer(number_integer_t) override { return Valor(); }
    bool number_unsigned(number_unsigned_t) override { return Valor(); }
    bool number_float(number_float_t, const string_t &) override { return Valor(); }
    bool binary(binary_t &) override { return Valor(); }
    bool string(string_t &s) override
    {
        if (FProfundidade == 1 && ValorDoErro) {
            Erro = std::move(s);
            ValorDoErro = false;
            return true;
        }
        return Valor();
    }
    bool start_object(std::size_t) override
    {
        Valor();
        ++FProfundidade;
        return true;
    }
    bool end_object() override
    {
        --FProfundidade;
        return true;
    }
    bool start_array(std::size_t) override { return start_object(0); }
    bool end_array() override { return end_object(); }
    bool key(string_t &k) override
    {
        ValorDoErro = FProfundidade == 1 && k == "error";
        return true;
    }
    bool parse_error(std::size_t posicao, const std::string &, const nlohmann::detail::exception &) override
    {
        Posicao = posicao;
        return false;
    }

    std::optional<std::string> Erro;
    bool ValorDoErro = false;  // the member "error" of the object was named and its value not read yet
    std::size_t Posicao = 0;   // where the text stopped being JSON

private:
    // The last "error" counts, as in a parsed document: one of another kind takes the text away.
    bool Valor()
    {
        if (FProfundidade == 1 && ValorDoErro) Erro.reset();
        if (FProfundidade == 1) ValorDoErro = false;
        return true;
    }
    int FProfundidade = 0;
};

unsigned Hex4(const char *p)
{
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

void Utf8(std::string &s, unsigned u)
{
    if (u < 0x80) {
        s.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (u >> 6)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (u >> 12)));
        s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (u >> 18)));
        s.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// The start of a JSON text that the end of the read cut, from after its opening quote; the parser
// has already found it valid up to the cut, so only an escape or a character cut there is left out.
QString InicioDoTexto(const char *p, const char *fim)
{
    std::string s;
    while (p < fim) {
        if (*p != '\\') {
            s.push_back(*p++);
            continue;
        }
        if (fim - p < 2) break;
        if (p[1] != 'u') {
            static const std::string de = "\"\\/bfnrt", para = "\"\\/\b\f\n\r\t";
            const auto i = de.find(p[1]);
            if (i != std::string::npos) s.push_back(para[i]);
            p += 2;
            continue;
        }
        if (fim - p < 6) break;
        unsigned u = Hex4(p + 2);
        p += 6;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (fim - p < 6) break;  // the second half of the pair was cut
            u = 0x10000 + ((u - 0xD800) << 10) + (Hex4(p + 2) - 0xDC00);
            p += 6;
        }
        Utf8(s, u);
    }
    // Stateful: a character cut at the end stays out instead of becoming a replacement character.
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

// The opening quote of the text that runs to the end of the read, when it is a member's value: the
// last quote that no backslash escapes, behind a colon (a key's closing quote is not).
const char *AberturaDoValor(const char *inicio, const char *fim)
{
    for (const char *q = fim; q-- > inicio;) {
        if (*q != '"') continue;
        qsizetype barras = 0;
        for (const char *b = q; b > inicio && b[-1] == '\\'; --b) ++barras;
        if (barras % 2) continue;
        const char *a = q;
        while (a > inicio && (a[-1] == ' ' || a[-1] == '\t' || a[-1] == '\n' || a[-1] == '\r')) --a;
        return a > inicio && a[-1] == ':' ? q : nullptr;
    }
    return nullptr;
}

struct TLeitura {
    bool Json = false;  // the body reads as JSON, as far as it was read
    std::optional<TMotivo> Erro;
};

TLeitura LerCorpo(const QByteArray &aCorpo)
{
    const qsizetype lidos = std::min(aCorpo.size(), MaximoCorpoRecusa);
    const char *inicio = aCorpo.constData();
    const char *fim = inicio + lidos;
    TBuscaErro busca;
    const bool valido = nlohmann::json::sax_parse(inicio, fim, &busca);
    // A body longer than the read, valid up to where the read ends, counts as JSON.
    const bool cortado = !valido && lidos < aCorpo.size() && busca.Posicao >= static_cast<std::size_t>(lidos);
    TLeitura r;
    r.Json = valido || cortado;
    if (!r.Json) return r;
    if (busca.Erro) {
        r.Erro = TMotivo{QString::fromStdString(*busca.Erro), true};
    } else if (cortado && busca.ValorDoErro) {
        if (const char *abertura = AberturaDoValor(inicio, fim)) r.Erro = TMotivo{InicioDoTexto(abertura + 1, fim), false};
    }
    return r;
}

// The reason phrases of the codes that HTTP defines; a server may send none (HTTP/2 has no place
// for one).
QString MotivoPadrao(int aCodigo)
{
    static const std::pair<int, const char *> frases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {511, "Network Authentication Required"},
    };
    for (const auto &[codigo, frase] : frases)
        if (codigo == aCodigo) return QString::fromLatin1(frase);
    return {};
}

TMotivo DoStatus(const IResponse &aResposta)
{
    const QString texto = TextoStatus(aResposta);
    return {texto.isEmpty() ? QString::number(aResposta.StatusCode()) : texto, true};
}

// At most n characters of the text, a character outside the basic plane not split in two.
qsizetype Corte(const QString &aTexto, qsizetype n)
{
    if (aTexto.size() <= n) return aTexto.size();
    return n > 0 && aTexto.at(n - 1).isHighSurrogate() ? n - 1 : n;
}

// A box draws any other control character as a missing glyph: a space there; the log keeps it escaped.
QString ParaCaixa(QString aTexto)
{
    for (QChar &c : aTexto)
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\r')) c = QLatin1Char(' ');
    return aTexto;
}

QString Resumir(const TMotivo &aMotivo, const IResponse &aResposta)
{
    const QString &texto = aMotivo.Texto;
    qsizetype corte = texto.size();
    // A line break past the last line shown ends the text there, unless only blanks follow it: CR LF,
    // LF or CR alone, and the line and paragraph separators, at which a message box breaks too.
    qsizetype linhas = 1;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar::LineSeparator && c != QChar::ParagraphSeparator) continue;
        const qsizetype quebra = i;
        if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n')) ++i;
        if (++linhas > MaximoLinhasMotivo) {
            corte = quebra;
            break;
        }
    }
    bool marca = !aMotivo.Inteiro;
    if (corte < texto.size())
        marca = marca || std::any_of(texto.cbegin() + corte, texto.cend(), [](QChar c) { return !c.isSpace(); });
    if (corte > MaximoMotivo) {
        corte = Corte(texto, MaximoMotivo);
        marca = true;
    }
    if (!marca) return ParaCaixa(texto.left(corte));
    spdlog::warn("Recusa de {} (status {}, motivo de {}{} caracteres): {}", aResposta.Url().toStdString(), aResposta.StatusCode(),
                 aMotivo.Inteiro ? "" : "mais de ", texto.size(), texto.left(Corte(texto, MaximoMotivoLog)).toStdString());
    return ParaCaixa(texto.left(corte)) + QStringLiteral("…");
}

}  // namespace

QString ResumirMotivo(const QString &aMotivo, const IResponse &aResposta) { return Resumir({aMotivo, true}, aResposta); }

QString MotivoRecusa(const IResponse &aResposta)
{
    const TLeitura lido = LerCorpo(aResposta.RawBytes());
    return Resumir(lido.Erro && !lido.Erro->Texto.isEmpty() ? *lido.Erro : DoStatus(aResposta), aResposta);
}

QString MotivoDaPlataforma(const IResponse &aResposta)
{
    const TLeitura lido = LerCorpo(aResposta.RawBytes());
    if (lido.Json) return Resumir(lido.Erro && !lido.Erro->Texto.isEmpty() ? *lido.Erro : DoStatus(aResposta), aResposta);
    const QString texto = aResposta.ContentStart(MaximoCorpoRecusa).trimmed();
    if (texto.isEmpty()) return Resumir(DoStatus(aResposta), aResposta);
    return Resumir({texto, aResposta.RawBytes().size() <= MaximoCorpoRecusa}, aResposta);
}

QString MotivoStatus(const IResponse &aResposta) { return Resumir(DoStatus(aResposta), aResposta); }

QString TextoStatus(const IResponse &aResposta)
{
    const QString texto = aResposta.StatusText();
    return texto.isEmpty() ? MotivoPadrao(aResposta.StatusCode()) : texto;
}

QString CodigoEMotivoStatus(const IResponse &aResposta, const QString &aSeparador)
{
    const QString codigo = QString::number(aResposta.StatusCode());
    const QString texto = TextoStatus(aResposta);
    return texto.isEmpty() ? codigo : codigo + aSeparador + Resumir({texto, true}, aResposta);
}
