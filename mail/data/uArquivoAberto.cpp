#include "uArquivoAberto.h"

#include "Fb.Connection.h"
#include "Os.Entradas.h"
#include <QFile>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The name as octets: no character set has to write it (a real path may hold any letter). The
// creation moment as the two numbers the header keeps.
const char *const SqlArquivoAberto =
    "SELECT CAST(MON$DATABASE_NAME AS VARCHAR(1024) CHARACTER SET OCTETS), "
    "CAST(CAST(MON$CREATION_DATE AS DATE) - DATE '1858-11-17' AS INTEGER), "
    "CAST(EXTRACT(HOUR FROM MON$CREATION_DATE) * 36000000 + EXTRACT(MINUTE FROM MON$CREATION_DATE) * 600000 + "
    "EXTRACT(SECOND FROM MON$CREATION_DATE) * 10000 AS INTEGER) FROM MON$DATABASE";

TArquivoAberto LeArquivoAberto(Fb::TFbConnection &c)
{
    const Fb::TFbResult r = c.OpenQuery(QString::fromLatin1(SqlArquivoAberto));
    TArquivoAberto a;
    if (r.Rows.empty() || r.Rows[0].size() < 3)
        return a;
    a.Nome = r.Rows[0][0].AsBytes();
    a.Dia = r.Rows[0][1].AsInt64();
    a.Hora = r.Rows[0][2].AsInt64();
    return a;
}

namespace {

// A database file's first page is its header: page type 1, and the creation moment at bytes 44 to 51.
constexpr int TipoCabecalho = 1;
constexpr off_t PosicaoCriacao = 44;

bool Mesmo(const struct stat &st, const TArquivoDaPasta &id)
{
    return st.st_dev == id.Dispositivo && st.st_ino == id.Inode;
}

}  // namespace

bool IdentificaArquivoDaPasta(const QString &pasta, const QString &nome, TArquivoDaPasta &id)
{
    id = {};
    QString p = pasta;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString caminho = p + nome;
    if (!Os::ArquivoComumDaPasta(p, caminho))
        return false;
    const QByteArray local = QFile::encodeName(caminho);
    const int fd = ::open(local.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{}, agora{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::lstat(local.constData(), &agora) == 0 && S_ISREG(agora.st_mode) &&
              agora.st_dev == st.st_dev && agora.st_ino == st.st_ino;
    if (ok) {
        id.Dispositivo = st.st_dev;
        id.Inode = st.st_ino;
        unsigned char tipo = 0;
        qint32 criacao[2] = {0, 0};
        if (::pread(fd, &tipo, 1, 0) == 1 && tipo == TipoCabecalho &&
            ::pread(fd, criacao, sizeof criacao, PosicaoCriacao) == ssize_t(sizeof criacao)) {
            id.TemCabecalho = true;
            id.Dia = criacao[0];
            id.Hora = criacao[1];
        }
    }
    ::close(fd);
    return ok;
}

bool MesmoArquivo(const QString &pasta, const QString &nome, const TArquivoDaPasta &esperado, const TArquivoAberto &aberto)
{
    // A file too short for a header is no database: whatever the server opened is another.
    if (!esperado.TemCabecalho || aberto.Nome.isEmpty() || aberto.Dia != esperado.Dia || aberto.Hora != esperado.Hora)
        return false;
    struct stat st{};
    if (::lstat(aberto.Nome.constData(), &st) != 0 || !S_ISREG(st.st_mode) || !Mesmo(st, esperado))
        return false;
    TArquivoDaPasta agora;
    return IdentificaArquivoDaPasta(pasta, nome, agora) && agora.Dispositivo == esperado.Dispositivo &&
           agora.Inode == esperado.Inode;
}

EArquivoTrocado::EArquivoTrocado(const QString &aberto)
    : Exception(QStringLiteral("o servidor abriu o arquivo ") + aberto + QStringLiteral(", e não o da pasta")), FAberto(aberto)
{
}

namespace {

std::function<void(const QString &, const TArquivoAberto &)> &Conferencia()
{
    static std::function<void(const QString &, const TArquivoAberto &)> f;
    return f;
}

std::function<void(const QString &)> &Antes()
{
    static std::function<void(const QString &)> f;
    return f;
}

}  // namespace

std::function<void(const QString &, const TArquivoAberto &)>
DefineConfereAnexo(std::function<void(const QString &arquivo, const TArquivoAberto &aberto)> f)
{
    return std::exchange(Conferencia(), std::move(f));
}

void ConfereAnexo(const QString &arquivo, const TArquivoAberto &aberto)
{
    if (Conferencia())
        Conferencia()(arquivo, aberto);
}

bool ConfereAnexoDefinido() { return bool(Conferencia()); }

void DefineAntesDeAnexar(std::function<void(const QString &arquivo)> f) { Antes() = std::move(f); }

void AntesDeAnexar(const QString &arquivo)
{
    if (Antes())
        Antes()(arquivo);
}
