/*
 * Turns RTF bytes into a QTextDocument in one forward pass. LerRtf loads input without the RTF
 * start as plain text; otherwise a TLeitor cuts the bytes into braces, control words and plain
 * runs. The format in force lives in one TEstado, copied to a stack at '{' and restored at '}', so
 * what a group sets ends with it. Text gathers in a pending string and must be flushed before the
 * character format changes, because it is inserted with the format in force at that moment. Font
 * and colour tables fill up on the way and are looked up when text is inserted.
 */
#include "Rtf.Reader.h"

#include "Rtl.Cp1252.h"
#include <QColor>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cstring>
#include <vector>

namespace Rtf {

namespace {

// Where the text of a group goes.
enum class TDestino { Texto, TabelaFontes, TabelaCores, Ignorado };

// What a group inherits and gives back: '{' saves a copy and leaves the values in force, so a
// nested group starts with its parent's, Destino included. That is how groups inside an ignored
// one stay ignored. A setting that must outlast its group, such as the \deff font, cannot live
// here.
struct TEstado {
    TDestino Destino = TDestino::Texto;
    int Fonte = -1;         // index into the font table; -1: the default font
    int Tamanho = 24;       // half-points
    int Cor = 0;            // index into the colour table; 0: automatic
    bool Negrito = false;
    bool Italico = false;
    bool Sublinhado = false;
    Qt::Alignment Alinhamento = Qt::AlignLeft;
    int Uc = 1;             // characters that stand in for each \uN
};

bool Letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digito(char c) { return c >= '0' && c <= '9'; }

// Value of one hex digit in either case; -1 lets the \'hh case notice a broken or cut-off escape.
int Hexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Destinations whose text is never shown.
bool DestinoIgnorado(const QByteArray &w)
{
    static const char *const nomes[] = {
        "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "object", "listtable", "listoverridetable", "rsidtbl",
        "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "fldinst",
        "generator", "filetbl", "revtbl", "pgdsctbl", "nonshppict", "author", "operator", "title",
        "subject", "keywords", "comment", "doccomm", "bkmkstart", "bkmkend", "xe", "tc", "txe"};
    for (const char *n : nomes)
        if (w == n)
            return true;
    return false;
}

// Good for one Ler call: the tables, the stack and the counters start from their member defaults
// and Ler does not reset them. It keeps references to the bytes and the document, so both must
// outlive it.
class TLeitor {
public:
    TLeitor(const QByteArray &dados, QTextDocument &doc, const TLimites &limites)
        : D(dados), Doc(doc), Lim(limites), Cursor(&doc)
    {
    }

    void Ler()
    {
        Doc.clear();
        Cursor = QTextCursor(&Doc);
        // One change for the whole text, so that nothing lays it out run by run.
        struct TBloco {
            QTextCursor &C;
            explicit TBloco(QTextCursor &c) : C(c) { C.beginEditBlock(); }
            // Runs on a throw as well, so the edit block is closed before LerRtf's handler clears
            // the document.
            ~TBloco() { C.endEditBlock(); }
        } bloco(Cursor);
        qsizetype i = 0;
        const qsizetype n = D.size();
        while (i < n && (D[i] == ' ' || D[i] == '\r' || D[i] == '\n' || D[i] == '\t'))
            ++i;
        Pilha.reserve(32);
        // Set when the outermost group closes. Bytes after that are not read, and leaving the loop
        // without it means the input ended too early.
        bool raizFechada = false;
        while (i < n && !raizFechada) {
            const char c = D[i];
            if (c == '{') {
                ++i;
                // Checked before the push: with the default limit the 200th nested level still
                // opens and the 201st is refused, which bounds the stack for input made of braces.
                if (static_cast<int>(Pilha.size()) >= Lim.ProfundidadeMaxima)
                    throw ERtfError(QStringLiteral("RTF inválido: grupos aninhados além de %1 níveis.").arg(Lim.ProfundidadeMaxima));
                Descarrega();
                Pilha.push_back(Atual);
                GrupoNovo = true;
                continue;
            }
            if (c == '}') {
                ++i;
                if (Pilha.empty())
                    break;
                // Both calls need Atual as the closing group left it: the flush for its character
                // format, FimDeGrupo for its destination. Restoring first would give the group's
                // last text the outer format.
                Descarrega();
                FimDeGrupo();
                Atual = Pilha.back();
                Pilha.pop_back();
                GrupoNovo = false;
                if (Pilha.empty())
                    raizFechada = true;
                continue;
            }
            if (c == '\\') {
                i = PalavraDeControle(i + 1);
                continue;
            }
            GrupoNovo = false;
            if (c == '\r' || c == '\n') {
                ++i;
                continue;
            }
            // A run of plain bytes.
            qsizetype j = i;
            while (j < n && D[j] != '{' && D[j] != '}' && D[j] != '\\' && D[j] != '\r' && D[j] != '\n')
                ++j;
            TextoBytes(D.constData() + i, j - i);
            i = j;
        }
        if (!raizFechada)
            throw ERtfError(QStringLiteral("RTF inválido: grupo não fechado."));
        // A block's length counts its separator, so 1 means an empty block. "a\par b\par" leaves
        // the cursor in an empty third block, which is removed again, giving two paragraphs.
        Descarrega();
        // The paragraph mark that ends the text is the document's own last one.
        if (ParNoFim && Cursor.block().length() <= 1)
            Cursor.deletePreviousChar();
        else
            Cursor.setBlockFormat(FormatoBloco());
    }

private:
    // Returns the position after the control word or symbol that starts at i.
    qsizetype PalavraDeControle(qsizetype i)
    {
        const qsizetype n = D.size();
        if (i >= n)
            return i;
        const char c = D[i];
        if (!Letra(c)) {
            // Saved before it is cleared, because \* only has an effect directly after '{'.
            const bool primeiro = GrupoNovo;
            GrupoNovo = false;
            switch (c) {
            case '\\': case '{': case '}':
                TextoChar(QLatin1Char(c));
                return i + 1;
            case '~':
                TextoChar(QChar(0x00A0));
                return i + 1;
            case '_':
                TextoChar(QChar(0x2011));
                return i + 1;
            case '*':
                if (primeiro)
                    Atual.Destino = TDestino::Ignorado;
                return i + 1;
            case '\'': {
                // A missing or invalid digit gives -1; then just the \' is dropped and what
                // follows is read as text. For \'e9 the byte is 14 * 16 + 9 = 233, an e with acute
                // accent.
                const int a = i + 1 < n ? Hexa(D[i + 1]) : -1;
                const int b = i + 2 < n ? Hexa(D[i + 2]) : -1;
                if (a < 0 || b < 0)
                    return i + 1;
                const char byte = static_cast<char>(a * 16 + b);
                if (Pular > 0)
                    --Pular;
                else
                    TextoCp1252(&byte, 1);
                return i + 3;
            }
            case '\r': case '\n':
                Paragrafo();
                return i + 1;
            default:  // \- \: \| and the like show nothing
                return i + 1;
            }
        }
        qsizetype j = i;
        while (j < n && Letra(D[j]) && j - i < 32)
            ++j;
        const QByteArray palavra = D.mid(i, j - i);
        bool temParametro = false;
        bool negativo = false;
        long long parametro = 0;
        // The '-' is a sign only with a digit behind it; in "\b-x" it is text.
        if (j < n && D[j] == '-' && j + 1 < n && Digito(D[j + 1])) {
            negativo = true;
            ++j;
        }
        qsizetype digitos = 0;
        while (j < n && Digito(D[j])) {
            // Ten digits cannot overflow a long long. Further digits are still consumed, so they
            // do not turn up as text.
            if (digitos < 10)
                parametro = parametro * 10 + (D[j] - '0');
            ++digitos;
            ++j;
        }
        temParametro = digitos > 0;
        if (negativo)
            parametro = -parametro;
        // One space ends the word and belongs to it; a second one is text.
        if (j < n && D[j] == ' ')
            ++j;
        const bool primeiro = GrupoNovo;
        GrupoNovo = false;
        // Handled here and not in Palavra, because the data must be jumped over in ignored groups
        // too: its bytes may hold braces or backslashes that would upset the group count.
        if (palavra == "bin") {
            // Compared with what is left of the budget, which adds up over the whole input: after
            // 10 MiB of the default 16, a further 7 MiB is refused. A negative length would move
            // the position backwards.
            if (parametro < 0 || parametro > Lim.BinarioMaximo - Binario)
                throw ERtfError(QStringLiteral("RTF inválido: dados binários além do limite."));
            if (parametro > n - j)
                throw ERtfError(QStringLiteral("RTF inválido: dados binários incompletos."));
            Binario += parametro;
            return j + static_cast<qsizetype>(parametro);
        }
        Palavra(palavra, temParametro, static_cast<int>(parametro), primeiro);
        return j;
    }

    void Palavra(const QByteArray &w, bool temParametro, int p, bool primeiroDoGrupo)
    {
        // \b and \b1 switch on, \b0 switches off.
        const bool liga = !temParametro || p != 0;
        if (Atual.Destino == TDestino::Ignorado)
            return;
        // \uN stands for one character, followed by \ucN characters for readers that do not know it.
        if (w == "u" && temParametro) {
            Pular = 0;
            TextoChar(QChar(static_cast<char16_t>(p < 0 ? p + 65536 : p)));
            Pular = Atual.Uc;
            return;
        }
        if (Pular > 0) {
            --Pular;
            return;
        }
        if (primeiroDoGrupo && DestinoIgnorado(w)) {
            Descarrega();
            Atual.Destino = TDestino::Ignorado;
            return;
        }
        if (w == "fonttbl") {
            Descarrega();
            Atual.Destino = TDestino::TabelaFontes;
            return;
        }
        if (w == "colortbl") {
            Descarrega();
            Atual.Destino = TDestino::TabelaCores;
            CorNova = {};
            return;
        }
        if (Atual.Destino == TDestino::TabelaFontes) {
            if (w == "f" && temParametro) {
                // The name follows as text and gathers in NomeFonte; other words of the entry,
                // such as \fnil or \fcharset0, are dropped.
                FonteNova = p;
                NomeFonte.clear();
            }
            return;
        }
        if (Atual.Destino == TDestino::TabelaCores) {
            if (w == "red") CorNova.R = p;
            else if (w == "green") CorNova.G = p;
            else if (w == "blue") CorNova.B = p;
            // One word is enough to make the entry a real colour; a bare ';' leaves it undefined,
            // which means automatic.
            CorNova.Definida = true;
            return;
        }
        if (w == "par" || w == "page" || w == "sect") {
            Paragrafo();
            return;
        }
        if (w == "line") { TextoChar(QChar::LineSeparator); return; }
        if (w == "tab") { TextoChar(QLatin1Char('\t')); return; }
        if (w == "emdash") { TextoChar(QChar(0x2014)); return; }
        if (w == "endash") { TextoChar(QChar(0x2013)); return; }
        if (w == "bullet") { TextoChar(QChar(0x2022)); return; }
        if (w == "lquote") { TextoChar(QChar(0x2018)); return; }
        if (w == "rquote") { TextoChar(QChar(0x2019)); return; }
        if (w == "ldblquote") { TextoChar(QChar(0x201C)); return; }
        if (w == "rdblquote") { TextoChar(QChar(0x201D)); return; }
        // Part of the group's state, so '}' brings back the outer count.
        if (w == "uc") { Atual.Uc = temParametro && p >= 0 ? p : 1; return; }

        // Formats: pending text keeps the format it was typed in.
        TEstado novo = Atual;
        if (w == "b") novo.Negrito = liga;
        else if (w == "i") novo.Italico = liga;
        else if (w == "ul") novo.Sublinhado = liga;
        else if (w == "ulnone") novo.Sublinhado = false;
        else if (w == "fs") novo.Tamanho = temParametro && p > 0 ? p : 24;
        else if (w == "cf") novo.Cor = temParametro ? p : 0;
        else if (w == "f") novo.Fonte = temParametro ? p : -1;
        else if (w == "plain") {
            // \plain resets the characters and leaves the alignment alone; \pard does the reverse.
            novo.Negrito = novo.Italico = novo.Sublinhado = false;
            novo.Tamanho = 24;
            novo.Cor = 0;
            novo.Fonte = Padrao;
        } else if (w == "ql") novo.Alinhamento = Qt::AlignLeft;
        else if (w == "qc") novo.Alinhamento = Qt::AlignHCenter;
        else if (w == "qr") novo.Alinhamento = Qt::AlignRight;
        else if (w == "qj") novo.Alinhamento = Qt::AlignJustify;
        else if (w == "pard") novo.Alinhamento = Qt::AlignLeft;
        else if (w == "deff") { Padrao = p; novo.Fonte = p; }
        else return;  // unknown words change nothing
        // Alignment is not compared: it belongs to the paragraph and is applied in Paragrafo, so
        // changing it needs no flush.
        if (novo.Negrito != Atual.Negrito || novo.Italico != Atual.Italico || novo.Sublinhado != Atual.Sublinhado ||
            novo.Tamanho != Atual.Tamanho || novo.Cor != Atual.Cor || novo.Fonte != Atual.Fonte)
            Descarrega();
        Atual = novo;
    }

    // An entry already closed by ';' has set FonteNova to -1 and is not stored twice. An ignored
    // group nested in an entry does not close it, as its own Destino is Ignorado.
    void FimDeGrupo()
    {
        // A font entry may end with its group instead of a ';'.
        if (Atual.Destino == TDestino::TabelaFontes && FonteNova >= 0 && !NomeFonte.trimmed().isEmpty())
            FechaFonte();
    }

    void FechaFonte()
    {
        // A name is text of one line, without the table's own separator.
        NomeFonte.removeIf([](QChar c) { return c.unicode() < 0x20; });
        const QString nome = NomeFonte.trimmed();
        if (FonteNova >= 0 && !nome.isEmpty()) {
            // Entries may come in any order: \f7 first grows the table to 8 names with 0 to 6
            // empty, which FormatoTexto takes as no family. Numbers from 4096 up never grow it, so
            // one huge index cannot claim the memory.
            if (FonteNova >= static_cast<int>(Fontes.size()) && FonteNova < 4096)
                Fontes.resize(FonteNova + 1);
            if (FonteNova < static_cast<int>(Fontes.size()))
                Fontes[FonteNova] = nome;
        }
        NomeFonte.clear();
        // Until the next \f there is no entry to fill, and a name closed meanwhile is discarded.
        FonteNova = -1;
    }

    void TextoBytes(const char *p, qsizetype n)
    {
        if (Atual.Destino == TDestino::Ignorado)
            return;
        while (Pular > 0 && n > 0) {
            --Pular;
            ++p;
            --n;
        }
        if (n > 0)
            TextoCp1252(p, n);
    }

    void TextoCp1252(const char *p, qsizetype n)
    {
        if (Atual.Destino == TDestino::Texto) {
            // Control characters are not text (a tab comes as \tab or as itself).
            qsizetype k = 0;
            // Each pass appends one stretch of text and steps over the control byte that ended it:
            // "ab", 0x01, "cd" gives "ab" and then "cd".
            while (k < n) {
                qsizetype j = k;
                while (j < n && (static_cast<unsigned char>(p[j]) >= 0x20 || p[j] == '\t'))
                    ++j;
                if (j > k)
                    Pendente += Rtl::FromCp1252(p + k, j - k);
                k = j + 1;
            }
            return;
        }
        for (const QChar c : Rtl::FromCp1252(p, n))
            TabelaChar(c);
    }

    // Takes characters that come from words and symbols. Palavra has already dealt with the skip
    // count for words, so here it is above zero only for symbols such as \~ or \{.
    void TextoChar(QChar c)
    {
        if (Pular > 0) {
            --Pular;
            return;
        }
        if (Atual.Destino == TDestino::Texto) {
            if (c.unicode() >= 0x20 || c == QLatin1Char('\t'))
                Pendente += c;
        }
        else if (Atual.Destino != TDestino::Ignorado)
            TabelaChar(c);
    }

    void TabelaChar(QChar c)
    {
        if (Atual.Destino == TDestino::TabelaFontes) {
            if (c == QLatin1Char(';'))
                FechaFonte();
            else
                NomeFonte += c;
        } else if (Atual.Destino == TDestino::TabelaCores && c == QLatin1Char(';')) {
            // In "{\colortbl ;\red255\green0\blue0;}" the first ';' stores an invalid colour at 0
            // and the second stores red at 1, where \cf1 finds it. The mask keeps each part in the
            // 0 to 255 that QColor accepts.
            Cores.push_back(CorNova.Definida ? QColor(CorNova.R & 255, CorNova.G & 255, CorNova.B & 255) : QColor());
            CorNova = {};
        }
    }

    QTextCharFormat FormatoTexto() const
    {
        QTextCharFormat f;
        f.setFontWeight(Atual.Negrito ? QFont::Bold : QFont::Normal);
        f.setFontItalic(Atual.Italico);
        f.setFontUnderline(Atual.Sublinhado);
        // The size is in half-points: 21 gives 10.5 points.
        f.setFontPointSize(Atual.Tamanho / 2.0);
        // Indexes are resolved only here because \deff and \f may name a font before the table
        // holds it. One outside the table, or without a name, leaves the family unset.
        const int fonte = Atual.Fonte >= 0 ? Atual.Fonte : Padrao;
        if (fonte >= 0 && fonte < static_cast<int>(Fontes.size()) && !Fontes[fonte].isEmpty())
            f.setFontFamilies(QStringList{Fontes[fonte]});
        if (Atual.Cor > 0 && Atual.Cor < static_cast<int>(Cores.size()) && Cores[Atual.Cor].isValid())
            f.setForeground(Cores[Atual.Cor]);
        return f;
    }

    QTextBlockFormat FormatoBloco() const
    {
        QTextBlockFormat b;
        b.setAlignment(Atual.Alinhamento);
        return b;
    }

    // Inserts the pending text in the format of Atual. Text after a paragraph mark clears
    // ParNoFim, so Ler keeps that mark.
    void Descarrega()
    {
        if (Pendente.isEmpty())
            return;
        Cursor.insertText(Pendente, FormatoTexto());
        Pendente.clear();
        ParNoFim = false;
    }

    void Paragrafo()
    {
        if (Atual.Destino != TDestino::Texto)
            return;
        Descarrega();
        // Alignment words may stand anywhere in a paragraph, so its block gets the format when it
        // ends. The next block starts with the same one, since alignment carries on until another
        // word changes it.
        Cursor.setBlockFormat(FormatoBloco());
        Cursor.insertBlock(FormatoBloco(), FormatoTexto());
        ParNoFim = true;
    }

    const QByteArray &D;
    QTextDocument &Doc;
    TLimites Lim;
    QTextCursor Cursor;
    // States of the enclosing groups, outermost first; empty before the first '{' and after its
    // '}'.
    std::vector<TEstado> Pilha;
    TEstado Atual;
    // True only between '{' and the next thing read other than a brace or that reads as a group's
    // first word.
    bool GrupoNovo = false;
    int Pular = 0;
    bool ParNoFim = false;
    qint64 Binario = 0;
    // Font given by \deff, -1 until then. Kept outside TEstado, so no '}' undoes it.
    int Padrao = -1;
    // Decoded text not yet in the document, still waiting for the format in Atual.
    QString Pendente;
    std::vector<QString> Fontes;
    int FonteNova = -1;
    QString NomeFonte;
    std::vector<QColor> Cores;
    struct {
        int R = 0, G = 0, B = 0;
        bool Definida = false;
    } CorNova;
};

}  // namespace

bool EhRtf(const QByteArray &dados)
{
    qsizetype i = 0;
    while (i < dados.size() && (dados[i] == ' ' || dados[i] == '\r' || dados[i] == '\n' || dados[i] == '\t'))
        ++i;
    // Near the end mid returns fewer bytes or none, so short or empty input is simply not RTF.
    return dados.mid(i, 5) == "{\\rtf";
}

void LerRtf(const QByteArray &dados, QTextDocument &documento, const TLimites &limites)
{
    if (!EhRtf(dados)) {
        // Lines end in CR LF, LF or CR; other control characters are not text.
        QString texto = Rtl::FromCp1252(dados);
        // CR LF goes first; replacing CR alone before it would turn each pair into two breaks.
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        texto.removeIf([](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'); });
        documento.setPlainText(texto);
        return;
    }
    // Reading is not an edit the user could undo, and the undo stack would double its cost.
    const bool desfazer = documento.isUndoRedoEnabled();
    documento.setUndoRedoEnabled(false);
    try {
        TLeitor(dados, documento, limites).Ler();
    } catch (...) {
        // Drops the half-read text and gives the caller's undo setting back on this path too
        // before passing the error on.
        documento.clear();
        documento.setUndoRedoEnabled(desfazer);
        throw;
    }
    documento.setUndoRedoEnabled(desfazer);
}

}  // namespace Rtf
