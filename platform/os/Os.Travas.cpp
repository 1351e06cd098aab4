#include "Os.Travas.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace Os {

bool TravaFaixa(int fd, short tipo, off_t inicio, off_t tamanho)
{
    struct flock l{};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = inicio;
    l.l_len = tamanho;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0) return true;
        if (errno != EINTR) return false;
    }
}

std::optional<TTravaVista> TravaNoCaminho(int fd, short tipo, off_t inicio, off_t tamanho)
{
    struct flock l{};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    l.l_start = inicio;
    l.l_len = tamanho;
    int r;
    do
        r = ::fcntl(fd, F_OFD_GETLK, &l);
    while (r != 0 && errno == EINTR);
    if (r != 0 || l.l_type == F_UNLCK) return std::nullopt;
    return TTravaVista{l.l_type, l.l_start, l.l_len, l.l_pid};
}

namespace {

std::function<void(const QByteArray &)> &EntreLeituras()
{
    static std::function<void(const QByteArray &)> f;
    return f;
}

// A line's number ("12: ..." or "12: -> ..."), and where its text begins; 0 where it has none.
qint64 NumeroDaLinha(QByteArrayView linha, qsizetype *texto = nullptr)
{
    const qsizetype dois = linha.indexOf(':');
    if (dois <= 0 || dois > 20)
        return 0;
    bool ok = false;
    const qint64 n = linha.first(dois).toLongLong(&ok);
    if (!ok || n <= 0)
        return 0;
    if (texto)
        *texto = dois + 1;
    return n;
}

// Blank as simplified() takes it (a table: looked up for every byte of every read).
constexpr std::array<bool, 256> Brancos = [] {
    std::array<bool, 256> b{};
    for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        b[c] = true;
    return b;
}();

// The words of a line, as simplified() and a split at its spaces give them, one at a time from `i`;
// an empty one past the last.
QByteArrayView Palavra(QByteArrayView linha, qsizetype &i)
{
    const unsigned char *d = reinterpret_cast<const unsigned char *>(linha.data());
    const qsizetype n = linha.size();
    while (i < n && Brancos[d[i]])
        ++i;
    const qsizetype inicio = i;
    while (i < n && !Brancos[d[i]])
        ++i;
    return QByteArrayView(linha.data() + inicio, i - inicio);
}

// Two lines that read alike, blanks aside (their simplified texts are equal).
bool MesmasPalavras(QByteArrayView a, QByteArrayView b)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        const QByteArrayView x = Palavra(a, i), y = Palavra(b, j);
        if (x != y)
            return false;
        if (x.isEmpty())
            return true;
    }
}

size_t ChaveDasPalavras(QByteArrayView linha)
{
    size_t h = 1469598103934665603ULL;
    qsizetype i = 0;
    for (QByteArrayView w = Palavra(linha, i); !w.isEmpty(); w = Palavra(linha, i)) {
        const unsigned char *c = reinterpret_cast<const unsigned char *>(w.data());
        for (const unsigned char *fim = c + w.size(); c != fim; ++c)
            h = (h ^ *c) * 1099511628211ULL;
        h = (h ^ quint8(' ')) * 1099511628211ULL;
    }
    return h;
}

// One record of the list: a lock's line and, after it, a line for each request waiting on it, all
// with the lock's number ("12: FLOCK ...", "12: -> FLOCK ..."); kept as places in its read's bytes.
struct TRegistro {
    qint64 Numero = 0;
    qsizetype Inicio = 0, Fim = 0;      // its lines (and only those of them with its number count)
    qsizetype Texto = 0, FimTexto = 0;  // the lock's line past the number
    qsizetype Bytes = 0;                // as the kernel wrote it, number and all
    size_t Chave = 0;                   // of the lock's line, blanks aside
};

// The records whole in some bytes (lines, each ending in a newline but perhaps the last), in order,
// over a copy of those bytes; the same object serves read after read without allocating again.
struct TRegistros {
    QByteArray Dados;
    std::vector<TRegistro> Lista;
    std::vector<std::pair<size_t, int>> PorChave;  // sorted
    qsizetype Bytes = 0;

    void Limpa()
    {
        Dados.resize(0);
        Lista.clear();
        PorChave.clear();
        Bytes = 0;
    }
    void Le(QByteArrayView dados)
    {
        Limpa();
        Dados.resize(dados.size());
        if (!dados.isEmpty())
            std::memcpy(Dados.data(), dados.data(), size_t(dados.size()));
        const QByteArrayView d(Dados);
        for (qsizetype i = 0; i < d.size();) {
            const qsizetype nl = d.indexOf('\n', i);
            const qsizetype fim = nl < 0 ? d.size() : nl + 1;
            qsizetype texto = 0;
            const qint64 n = NumeroDaLinha(d.sliced(i, fim - i), &texto);
            if (n != 0) {
                if (Lista.empty() || Lista.back().Numero != n) {
                    TRegistro r;
                    r.Numero = n;
                    r.Inicio = i;
                    r.Texto = i + texto;
                    r.FimTexto = fim;
                    r.Chave = ChaveDasPalavras(d.sliced(r.Texto, r.FimTexto - r.Texto));
                    Lista.push_back(r);
                }
                Lista.back().Fim = fim;
                Lista.back().Bytes += fim - i;
                Bytes += fim - i;
            }
            i = fim;
        }
        PorChave.reserve(Lista.size());
        for (int j = 0; j < int(Lista.size()); ++j)
            PorChave.emplace_back(Lista[size_t(j)].Chave, j);
        std::sort(PorChave.begin(), PorChave.end());
    }
    bool isEmpty() const { return Lista.empty(); }
    QByteArrayView Trava(const TRegistro &r) const { return QByteArrayView(Dados).sliced(r.Texto, r.FimTexto - r.Texto); }
    QByteArrayView Linhas(const TRegistro &r) const { return QByteArrayView(Dados).sliced(r.Inicio, r.Fim - r.Inicio); }
    // How many of its records have a lock's line that reads as `r`'s of `outros`.
    int Vezes(const TRegistros &outros, const TRegistro &r) const
    {
        const QByteArrayView t = outros.Trava(r);
        int n = 0;
        for (auto it = std::lower_bound(PorChave.cbegin(), PorChave.cend(), std::pair<size_t, int>(r.Chave, -1));
             it != PorChave.cend() && it->first == r.Chave; ++it)
            n += int(MesmasPalavras(Trava(Lista[size_t(it->second)]), t));
        return n;
    }
};

// One reading of /proc/locks, each read going on at the byte where the one before it ended, so that
// the kernel goes on at the record after the last one it listed (or began), in a listing of the
// read's own moment; or at the list's start (byte 0). A read from any other byte costs the kernel a
// listing of every record up to it (in one moment, all discarded but the one holding that byte, whose
// rest comes first). The kernel keeps, for a read that asked for less than it wrote, the rest of its
// last record for the next read, which gives that first.
struct TCursor {
    int Fd = -1;
    off_t Byte = 0;         // where its next read begins
    qint64 Proximo = 1;     // the number of the record its next read begins with, as the list stood
    bool Conhecido = true;  // false where that number is not known
    bool Saltou = false;    // its next read begins within a record of another moment
    bool Crescido = false;  // the kernel's buffer for it holds the longest record the list had then
    QByteArray Cortado;     // the last record of its last read where its rest may still come
    qint64 NumeroCortado = 0;

    TCursor() = default;
    TCursor(const TCursor &) = delete;
    TCursor &operator=(const TCursor &) = delete;
    ~TCursor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    bool Volta()
    {
        if (Fd < 0)
            Fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
        Byte = 0;
        Proximo = 1;
        Conhecido = true;
        Saltou = false;
        Cortado.clear();
        NumeroCortado = 0;
        return Fd >= 0;
    }
};

enum class TLista {
    Inteira,  // every lock held all along was shown
    Parada,   // the caller had what it looked for
    Incerta,  // it could not be read, or not told whole
};

// Reads the kernel's list of locks through, handing each record that a read shows whole to `visto`
// (its lines, and its lock's line past the number; it answers true to stop), some more than once.
//
// Each read lists what the kernel's buffer holds (a page, or more after a record longer than that),
// under the list's locks; the next read of the same opening goes on by position, at a moment of its
// own: a lock let go meanwhile before that position moves every later record back, and the one that
// came to it is never listed. Reading again from an earlier byte costs the kernel a listing of every
// record up to it. So two openings take turns, each read beginning within the last read that went
// further (the frontier), where the other one stopped. A read that lists again a lock of the frontier
// (one whose line no other lock of the frontier has) is tied to it: locks held all along never change
// order, so each one after that lock in the frontier comes after it in this read too, and is in it or
// after it; each one before it was listed already. A tied read that goes past the frontier's end is
// the new frontier; a read tied to none (the list moved by more than it lists again) starts over.
// Where a read stops short of a page (the list's end, or a record too long to follow what came before
// it), a third opening, whose kernel buffer a listing of the whole list first made hold the longest
// record, reads from a few records before the frontier's end: the long record comes within it, or
// nothing follows in the room it left and its next read lists nothing: the end.
// Limits: two locks whose lines read alike are one to a tie. A record no longer than a page, yet too
// long to be listed beside the one before it (near fifty requests waiting on one lock), ties nothing:
// what follows it is still looked at, but the whole is not told (nothing). Such a record, or one
// longer than the room the last read left, last in the list and moved back between the two reads
// that find the end, would be missed. A lock not held all along may or may not be shown.
TLista LeLista(const std::function<bool(QByteArrayView linhas, QByteArrayView trava)> &visto)
{
    const qsizetype pagina = std::max<qsizetype>(::sysconf(_SC_PAGESIZE), 4096);
    qsizetype tamanho = 256 * 1024;  // a read asked for all it can give: the kernel never fills it
    QByteArray buf;
    std::array<TCursor, 3> c;
    int leituras = 0;
    enum class TPasso { Lida, Parada, Erro, Cheia };
    // One read of at most `u` bytes by `x`: in `novos`, the records of its own moment.
    TRegistros cortado, lidos;  // read after read, kept for their room
    const auto le = [&](TCursor &x, qsizetype u, TRegistros &novos) {
        novos.Limpa();
        if (++leituras > 20000)
            return TPasso::Erro;
        if (buf.size() < u)
            buf.resize(u);
        ssize_t n;
        do
            n = ::pread(x.Fd, buf.data(), size_t(u), x.Byte);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return TPasso::Erro;
        x.Byte += n;
        const QByteArrayView dados(buf.constData(), n);
        if (EntreLeituras())
            EntreLeituras()(dados.toByteArray());
        qsizetype i = 0;
        if (x.Saltou) {
            // The rest of the record that held the byte it began at, of another moment: its line,
            // and the lines of the requests waiting on it.
            x.Saltou = false;
            const qsizetype nl = dados.indexOf('\n');
            i = nl < 0 ? n : nl + 1;
            while (i < n) {
                const qsizetype fim = dados.indexOf('\n', i);
                const QByteArrayView linha = dados.sliced(i, (fim < 0 ? n : fim + 1) - i);
                qsizetype texto = 0;
                if (NumeroDaLinha(linha, &texto) != 0 && !linha.sliced(texto).trimmed().startsWith("->"))
                    break;
                i += linha.size();
            }
        } else if (!x.Cortado.isEmpty()) {
            // The rest of the record the read before cut: the rest of its line, then its lines.
            if (!x.Cortado.endsWith('\n')) {
                const qsizetype nl = dados.indexOf('\n');
                i = nl < 0 ? n : nl + 1;
                x.Cortado += dados.first(i);
            }
            while (i < n) {
                const qsizetype nl = dados.indexOf('\n', i);
                const qsizetype fim = nl < 0 ? n : nl + 1;
                if (NumeroDaLinha(dados.sliced(i, fim - i)) != x.NumeroCortado)
                    break;
                x.Cortado += dados.sliced(i, fim - i);
                i = fim;
            }
            if (x.NumeroCortado <= 0 && (x.NumeroCortado = NumeroDaLinha(x.Cortado)) > 0) {
                x.Proximo = x.NumeroCortado + 1;
                x.Conhecido = true;
            }
            if (i < n || n < u) {
                cortado.Le(x.Cortado);
                for (const TRegistro &r : cortado.Lista)
                    if (visto(cortado.Linhas(r), cortado.Trava(r)))
                        return TPasso::Parada;
                x.Cortado.clear();
                x.NumeroCortado = 0;
            }
        }
        QByteArrayView proprios = dados.sliced(i);
        if (n == u && !proprios.isEmpty()) {
            // Its last record may go on in the next read: kept until then.
            qsizetype inicio = 0;
            qint64 numero = -1;
            for (qsizetype j = 0; j < proprios.size();) {
                const qsizetype nl = proprios.indexOf('\n', j);
                const qsizetype fim = nl < 0 ? proprios.size() : nl + 1;
                const qint64 m = NumeroDaLinha(proprios.sliced(j, fim - j));
                if (m == 0 || m != numero) {
                    inicio = j;
                    numero = m;
                }
                j = fim;
            }
            x.Cortado = proprios.sliced(inicio).toByteArray();
            x.NumeroCortado = numero;
            proprios = proprios.first(inicio);
            x.Conhecido = numero > 0;
            if (numero > 0)
                x.Proximo = numero + 1;
        }
        novos.Le(proprios);
        for (const TRegistro &r : novos.Lista)
            if (visto(novos.Linhas(r), novos.Trava(r)))
                return TPasso::Parada;
        if (!novos.isEmpty() && x.Cortado.isEmpty()) {
            x.Proximo = novos.Lista.back().Numero + 1;
            x.Conhecido = true;
        }
        if (n == u && u == tamanho)
            return TPasso::Cheia;
        return TPasso::Lida;
    };
    const auto usados = [](const TRegistros &l) { return l.Bytes; };
    for (int vez = 0; vez < 8; ++vez) {
        for (TCursor &x : c)
            if (!x.Volta())
                return TLista::Incerta;
        TRegistros f;  // the frontier
        TRegistros l;
        // The first read begins at the list's start: nothing comes before it.
        TPasso p = le(c[0], tamanho, f);
        if (p == TPasso::Lida && f.isEmpty())
            return TLista::Inteira;
        // The bytes of the frontier from where `x`'s next read begins.
        const auto aFrente = [&](const TCursor &x) {
            qsizetype n = 0;
            for (const TRegistro &r : f.Lista)
                if (r.Numero >= x.Proximo)
                    n += r.Bytes;
            return n;
        };
        // Sets `x` where its next read begins at the frontier's record after which no more than
        // `resto` bytes of it follow (at its last record, with 0), with a read that ends there.
        const auto posiciona = [&](TCursor &x, qsizetype resto) {
            const std::vector<TRegistro> &v = f.Lista;
            qsizetype depois = 0, antes = 0;
            for (qsizetype j = qsizetype(v.size()) - 1; j >= 0 && v[size_t(j)].Numero >= x.Proximo; --j)
                if (antes == 0 && (j == qsizetype(v.size()) - 1 || depois + v[size_t(j)].Bytes <= resto))
                    depois += v[size_t(j)].Bytes;
                else
                    antes += v[size_t(j)].Bytes;
            return antes == 0 ? TPasso::Lida : le(x, antes, lidos);
        };
        const auto dentro = [&](const TCursor &x) {
            return x.Conhecido && x.Proximo >= f.Lista.front().Numero && x.Proximo <= f.Lista.back().Numero;
        };
        // Whether `l` is tied to the frontier, and goes past its end.
        const auto amarra = [&](bool &adiante) {
            qsizetype ultimo = -1;
            for (qsizetype j = 0; j < qsizetype(l.Lista.size()); ++j)
                if (f.Vezes(l, l.Lista[size_t(j)]) == 1)
                    ultimo = j;
            adiante = ultimo >= 0 && std::any_of(l.Lista.cbegin() + ultimo + 1, l.Lista.cend(),
                                                 [&](const TRegistro &r) { return f.Vezes(l, r) == 0; });
            return ultimo >= 0;
        };
        int par[2] = {0, 1}, reserva = 2, lider = 0;
        if (p == TPasso::Lida)
            p = posiciona(c[1], pagina / 2);
        bool solta = false;  // a read tied to nothing, or no opening to read with: start over
        while (p == TPasso::Lida && !solta) {
            TCursor &x = c[par[1 - lider]];
            bool adiante = false;
            // A frontier that stopped with room left: the list's end, or a long record next.
            if (pagina - usados(f) < 256 && dentro(x)) {
                if (aFrente(x) > pagina * 3 / 4)
                    p = posiciona(x, pagina / 2);
                if (p == TPasso::Lida)
                    p = le(x, tamanho, l);
                if (p != TPasso::Lida)
                    break;
                if (!amarra(adiante)) {
                    solta = true;
                    break;
                }
                if (adiante) {
                    std::swap(f, l);
                    lider = 1 - lider;
                    continue;
                }
            }
            // The third opening, able to hold the longest record, at the frontier's last record.
            TCursor &r = c[reserva];
            for (int tentativa = 0; p == TPasso::Lida && !adiante; ++tentativa) {
                if (tentativa > 3) {
                    solta = true;
                    break;
                }
                if (!r.Crescido) {
                    r.Byte = off_t(1) << 40;
                    r.Saltou = true;
                    p = le(r, 1, lidos);
                    r.Crescido = true;
                    r.Volta();
                }
                if (p == TPasso::Lida && !dentro(r)) {
                    // To a page or two before the frontier, where the leader's last read ended
                    // less the frontier (one listing up to there), then within it.
                    const off_t destino = std::max<off_t>(0, c[par[lider]].Byte - off_t(usados(f)) - off_t(pagina) * (1 + tentativa));
                    r.Volta();
                    r.Byte = destino;
                    r.Saltou = destino > 0;
                    r.Conhecido = destino == 0;
                    if (destino > 0)
                        p = le(r, pagina / 4, lidos);
                    for (int passo = 0; p == TPasso::Lida && (!r.Conhecido || r.Proximo < f.Lista.front().Numero) && passo < 64; ++passo)
                        p = le(r, std::max<qsizetype>(usados(f) / 2, 1), lidos);
                    if (p == TPasso::Lida && !dentro(r))
                        continue;
                }
                if (p == TPasso::Lida)
                    p = posiciona(r, pagina / 16);
                if (p == TPasso::Lida)
                    p = le(r, tamanho, l);
                // Tied, and past the frontier's end; else, where it began a few records before that
                // end and nothing followed in the room it left, the list ended there, unless a record
                // too long for that room came next: then the next reads list nothing (or, where the
                // records before moved on, that end again).
                bool amarrada = p == TPasso::Lida && amarra(adiante);
                for (int volta = 0; amarrada && !adiante && pagina - usados(l) >= pagina * 3 / 4 && volta < 4; ++volta) {
                    p = le(r, tamanho, l);
                    if (p == TPasso::Lida && l.isEmpty() && r.Cortado.isEmpty())
                        return TLista::Inteira;
                    amarrada = p == TPasso::Lida && amarra(adiante);
                }
                // Past a record that no read can list beside the one before it (no longer than a
                // page, yet too long for what room any read leaves): what follows is looked at all
                // the same, to the list's end, though it is no longer told whole.
                for (int passo = 0; p == TPasso::Lida && !amarrada && !l.isEmpty() && passo < 4096; ++passo)
                    p = le(r, tamanho, l);
                if (p != TPasso::Lida)
                    break;
                if (adiante) {
                    std::swap(f, l);
                    // the third leads; the one that stopped short waits
                    std::swap(par[1 - lider], reserva);
                    lider = 1 - lider;
                }
            }
        }
        if (p == TPasso::Parada)
            return TLista::Parada;
        if (p == TPasso::Erro)
            return TLista::Incerta;
        if (p == TPasso::Cheia && tamanho < 16 * 1024 * 1024)
            tamanho *= 4;
    }
    return TLista::Incerta;
}

// One line of a record: "FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF", a waiting request with "->"
// before it, the device as major:minor in hexadecimal; taken word by word, blanks aside.
std::optional<TTravaListada> Linha(QByteArrayView linha)
{
    std::array<QByteArrayView, 8> p;
    int n = 0;
    qsizetype i = 0;
    for (QByteArrayView w = Palavra(linha, i); !w.isEmpty() && n < int(p.size()); w = Palavra(linha, i))
        p[size_t(n++)] = w;
    TTravaListada t;
    int k = 0;
    if (n > 0 && p[0] == "->") {
        t.Esperando = true;
        k = 1;
    }
    if (n - k < 7)
        return std::nullopt;
    const auto campo = [&](int j) { return p[size_t(k + j)]; };
    t.DeArquivoAberto = campo(0) == "OFDLCK";
    t.Posix = campo(0) == "POSIX";
    t.Escrita = campo(2) == "WRITE";
    bool ok = false;
    t.Pid = campo(3).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // major:minor:inode, three parts exactly
    const QByteArrayView id = campo(4);
    const qsizetype a = id.indexOf(':');
    const qsizetype b = a < 0 ? -1 : id.indexOf(':', a + 1);
    if (a < 0 || b < 0 || id.indexOf(':', b + 1) >= 0)
        return std::nullopt;
    bool maior = false, menor = false;
    t.Maior = id.first(a).toUInt(&maior, 16);
    t.Menor = id.sliced(a + 1, b - a - 1).toUInt(&menor, 16);
    t.Inode = id.sliced(b + 1).toULongLong(&ok);
    if (!ok || !maior || !menor)
        return std::nullopt;
    t.Inicio = campo(5).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (campo(6) != "EOF") {
        t.Fim = campo(6).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    return t;
}

std::optional<QByteArray> Le(const char *arquivo)
{
    const int fd = ::open(arquivo, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray tudo;
    char pedaco[16384];
    for (;;) {
        const ssize_t n = ::read(fd, pedaco, sizeof pedaco);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        tudo.append(pedaco, n);
    }
    ::close(fd);
    return tudo;
}

// The mount the file open as `fd` is reached through: statx's, or where the kernel has it not, the
// descriptor's own account of itself.
std::optional<quint64> Montagem(int fd)
{
    struct statx sx{};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id;
    const std::optional<QByteArray> info = Le(QByteArray("/proc/self/fdinfo/" + QByteArray::number(fd)).constData());
    if (!info)
        return std::nullopt;
    for (const QByteArray &l : info->split('\n'))
        if (l.startsWith("mnt_id:")) {
            bool ok = false;
            const quint64 id = l.mid(7).trimmed().toULongLong(&ok);
            if (ok)
                return id;
        }
    return std::nullopt;
}

}  // namespace

std::optional<QList<TTravaListada>> TravasListadas()
{
    QList<TTravaListada> travas;
    QSet<QByteArray> vistas;  // each line simplified, without its number
    QByteArray l;
    const TLista r = LeLista([&](QByteArrayView linhas, QByteArrayView) {
        for (qsizetype i = 0; i < linhas.size();) {
            const qsizetype nl = linhas.indexOf('\n', i);
            const qsizetype fim = nl < 0 ? linhas.size() : nl + 1;
            const QByteArrayView linha = linhas.sliced(i, fim - i);
            i = fim;
            qsizetype texto = 0;
            if (NumeroDaLinha(linha, &texto) == 0)
                continue;
            l.resize(0);
            qsizetype j = 0;
            for (QByteArrayView w = Palavra(linha.sliced(texto), j); !w.isEmpty(); w = Palavra(linha.sliced(texto), j))
                (l.isEmpty() ? l : l.append(' ')).append(w);
            if (vistas.contains(l))
                continue;
            if (const auto t = Linha(l)) {
                vistas.insert(l);
                travas << *t;
            }
        }
        return false;
    });
    if (r != TLista::Inteira)
        return std::nullopt;
    return travas;
}

std::optional<TDispositivoTravas> DispositivoDasTravas(const QByteArray &caminho, const struct stat &st)
{
    const int fd = ::open(caminho.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat aberto{};
    std::optional<quint64> id;
    if (::fstat(fd, &aberto) == 0 && aberto.st_dev == st.st_dev && aberto.st_ino == st.st_ino)
        id = Montagem(fd);
    ::close(fd);
    if (!id)
        return std::nullopt;
    // "36 35 98:0 /raiz /ponto ...": the mount's number, its parent's, and its file system's device.
    const std::optional<QByteArray> montagens = Le("/proc/self/mountinfo");
    if (!montagens)
        return std::nullopt;
    const QByteArray numero = QByteArray::number(*id) + ' ';
    for (const QByteArray &l : montagens->split('\n')) {
        if (!l.startsWith(numero))
            continue;
        const QList<QByteArray> campos = l.split(' ');
        const QList<QByteArray> dispositivo = campos.size() > 2 ? campos[2].split(':') : QList<QByteArray>();
        bool maior = false, menor = false;
        TDispositivoTravas d;
        if (dispositivo.size() == 2) {
            d.Maior = dispositivo[0].toUInt(&maior);
            d.Menor = dispositivo[1].toUInt(&menor);
        }
        if (maior && menor)
            return d;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> TravadoNaLista(std::optional<TDispositivoTravas> dispositivo, quint64 inode)
{
    // The lock's line alone: a waiting request's is of a file that a lock already holds. One whose
    // text has not the inode's digits is not of it (however its number were written).
    const QByteArray digitos = QByteArray::number(inode);
    const TLista r = LeLista([&](QByteArrayView, QByteArrayView trava) {
        if (!trava.contains(digitos))
            return false;
        const std::optional<TTravaListada> t = Linha(trava);
        return t && !t->Esperando && t->Inode == inode &&
               (!dispositivo || (t->Maior == dispositivo->Maior && t->Menor == dispositivo->Menor));
    });
    if (r == TLista::Incerta)
        return std::nullopt;
    return r == TLista::Parada;
}

std::optional<bool> TravadoNaLista(const QByteArray &caminho, const struct stat &st)
{
    return TravadoNaLista(DispositivoDasTravas(caminho, st), quint64(st.st_ino));
}

bool ListaDeTravasLegivel()
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char c;
    ssize_t n;
    do
        n = ::read(fd, &c, 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n >= 0;
}

void DefineEntreLeiturasDeTravas(std::function<void(const QByteArray &leitura)> f) { EntreLeituras() = std::move(f); }

QString NomeDoProcesso(qint64 pid)
{
    if (pid <= 0) return {};
    const std::optional<QByteArray> nome = Le(QByteArray("/proc/" + QByteArray::number(pid) + "/comm").constData());
    return nome ? QString::fromLocal8Bit(nome->trimmed()) : QString();
}

}  // namespace Os
