#include "uCriacaoBancos.h"

#include "Os.Entradas.h"
#include "U_FUNCOES.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Assinatura = QStringLiteral("Ostravelkin: bancos de dados criados e não concluídos");
const QString PrefixoLocal = QStringLiteral("LOCAL ");
const QString PrefixoBanco = QStringLiteral("BANCO ");
const QString PrefixoFalha = QStringLiteral("FALHA ");
const QString Fim = QStringLiteral("FIM");
// Three names and a location of at most a few hundred characters: anything bigger is not ours.
constexpr qint64 TamanhoMaximo = 4096;

// A rename or a removal survives a power cut only once the folder itself is on the disk.
void SincronizaPasta(const QString &arquivo)
{
    const QByteArray pasta = QFile::encodeName(Os::PastaDoCaminho(arquivo));
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

QString Motivo(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

const QString NaoEArquivoComum = QStringLiteral("não é um arquivo comum");

// What stands at the name, never followed; `motivo`, for anything but nothing or a plain file, why
// it is refused: what it is, or why it cannot be looked at.
Os::TEntrada Entrada(const QString &arquivo, QString &motivo)
{
    errno = 0;
    const Os::TEntrada e = Os::Entrada(arquivo);
    if (e == Os::TEntrada::Outra && errno != 0)
        motivo = Motivo(errno);
    else if (e != Os::TEntrada::Nada && e != Os::TEntrada::Arquivo)
        motivo = NaoEArquivoComum;
    return e;
}

QByteArray SufixoAleatorio()
{
    static const char simbolos[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray s;
    auto *r = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i)
        s += simbolos[r->bounded(int(sizeof simbolos - 1))];
    return s;
}

}  // namespace

QString ArquivoCriacaoBancos(const QString &pasta, const QString &bancoDados)
{
    QString p = pasta;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p + NomeBancoDerivado(bancoDados, QStringLiteral("CRIACAO.TXT"));
}

namespace {

// A host that names this machine by its loopback: "localhost", 127.x.x.x, ::1.
bool Loopback(const QString &servidor)
{
    if (servidor.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray h = servidor.toLatin1();
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, h.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    return ::inet_pton(AF_INET6, h.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The location written names the same server and folder as this start's, whatever text of the host
// each has (CONFIG.INI's "localhost/" where another start had "127.0.0.1/", say): the same port and
// folder, and the same host, or the loopback in both.
bool MesmoLocal(const QString &escrito, const QString &local)
{
    if (escrito == local)
        return true;
    const TLocalBanco a = DerivaLocalBanco(escrito), b = DerivaLocalBanco(local);
    if (!a.TemServidor || !b.TemServidor || a.Porta != b.Porta || a.Pasta != b.Pasta || a.Pasta.isEmpty())
        return false;
    return a.Servidor.compare(b.Servidor, Qt::CaseInsensitive) == 0 || (Loopback(a.Servidor) && Loopback(b.Servidor));
}

// The file's databases and failed creations; false for a missing, damaged or foreign file. A failed
// creation ("FALHA <device> <inode> <name>") follows the databases and names one of them.
bool Le(const QString &arquivo, const QString &local, const QStringList &nomes, QStringList &bancos, QList<TCriacaoFalha> &falhas,
        const TMesmoLocal &mesmoLocal)
{
    bancos.clear();
    falhas.clear();
    if (Os::Entrada(arquivo) != Os::TEntrada::Arquivo || QFileInfo(arquivo).size() > TamanhoMaximo)
        return false;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.read(TamanhoMaximo + 1);
    if (bytes.size() > TamanhoMaximo || !bytes.endsWith('\n'))
        return false;
    const QString texto = QString::fromUtf8(bytes);
    if (texto.contains(QChar::ReplacementCharacter))
        return false;
    QStringList linhas = texto.split(QLatin1Char('\n'));
    linhas.removeLast();  // after the last line break
    if (linhas.size() < 4 || linhas.first() != Assinatura || !linhas.at(1).startsWith(PrefixoLocal) || linhas.last() != Fim)
        return false;
    for (qsizetype i = 2; i < linhas.size() - 1; ++i) {
        const QString &l = linhas.at(i);
        if (l.startsWith(PrefixoFalha)) {
            const QStringList partes = l.mid(PrefixoFalha.size()).split(QLatin1Char(' '));
            bool okDispositivo = false, okInode = false;
            TCriacaoFalha falha;
            if (partes.size() >= 3) {
                falha.Dispositivo = partes.at(0).toULongLong(&okDispositivo);
                falha.Inode = partes.at(1).toULongLong(&okInode);
                falha.Nome = l.mid(PrefixoFalha.size() + partes.at(0).size() + partes.at(1).size() + 2);
            }
            if (!okDispositivo || !okInode || !bancos.contains(falha.Nome))
                return false;
            for (const TCriacaoFalha &outra : falhas)
                if (outra.Nome == falha.Nome)
                    return false;
            falhas << falha;
            continue;
        }
        if (!l.startsWith(PrefixoBanco) || !falhas.isEmpty())
            return false;
        const QString nome = l.mid(PrefixoBanco.size());
        if (!nomes.contains(nome) || bancos.contains(nome))
            return false;
        bancos << nome;
    }
    // The same location by its text, or where that does not tell, by what the server says of it.
    const QString escrito = linhas.at(1).mid(PrefixoLocal.size());
    return !bancos.isEmpty() && (MesmoLocal(escrito, local) || (mesmoLocal && mesmoLocal(escrito)));
}

bool Grava(const QString &arquivo, const QString &local, const QStringList &bancos, const QList<TCriacaoFalha> &falhas,
           QString &erro);

}  // namespace

QStringList LeCriacaoBancos(const QString &arquivo, const QString &local, const QStringList &nomes, const TMesmoLocal &mesmoLocal)
{
    QStringList bancos;
    QList<TCriacaoFalha> falhas;
    if (!Le(arquivo, local, nomes, bancos, falhas, mesmoLocal))
        return {};
    return bancos;
}

QList<TCriacaoFalha> LeCriacoesFalhas(const QString &arquivo, const QString &local, const QStringList &nomes,
                                      const TMesmoLocal &mesmoLocal)
{
    QStringList bancos;
    QList<TCriacaoFalha> falhas;
    if (!Le(arquivo, local, nomes, bancos, falhas, mesmoLocal))
        return {};
    return falhas;
}

bool AnotaCriacaoFalha(const QString &arquivo, const QString &local, const QStringList &nomes, const TCriacaoFalha &falha,
                       QString &erro, const TMesmoLocal &mesmoLocal)
{
    QStringList bancos;
    QList<TCriacaoFalha> falhas;
    if (!Le(arquivo, local, nomes, bancos, falhas, mesmoLocal)) {
        bancos.clear();
        falhas.clear();
    }
    if (!bancos.contains(falha.Nome))
        bancos << falha.Nome;
    for (qsizetype i = falhas.size() - 1; i >= 0; --i)
        if (falhas.at(i).Nome == falha.Nome)
            falhas.removeAt(i);
    falhas << falha;
    return Grava(arquivo, local, bancos, falhas, erro);
}

bool GravaCriacaoBancos(const QString &arquivo, const QString &local, const QStringList &bancos, QString &erro)
{
    return Grava(arquivo, local, bancos, {}, erro);
}

namespace {

bool Grava(const QString &arquivo, const QString &local, const QStringList &bancos, const QList<TCriacaoFalha> &falhas,
           QString &erro)
{
    QString texto = Assinatura + QLatin1Char('\n') + PrefixoLocal + local + QLatin1Char('\n');
    for (const QString &b : bancos)
        texto += PrefixoBanco + b + QLatin1Char('\n');
    for (const TCriacaoFalha &f : falhas)
        texto += PrefixoFalha + QString::number(f.Dispositivo) + QLatin1Char(' ') + QString::number(f.Inode) + QLatin1Char(' ') +
                 f.Nome + QLatin1Char('\n');
    texto += Fim + QLatin1Char('\n');
    const QByteArray bytes = texto.toUtf8();

    // The folder is shared with the database server and its users: whatever stands at the name is
    // never written through. A link or anything but a plain file is refused as it is.
    const QByteArray nome = QFile::encodeName(arquivo);
    QString motivo;
    if (const Os::TEntrada e = Entrada(arquivo, motivo); e != Os::TEntrada::Nada && e != Os::TEntrada::Arquivo) {
        erro = motivo;
        return false;
    }

    // A new file beside it, under a name nobody can guess beforehand, created here and now (never
    // through a link), filled, on the disk, and only then put in place of the name.
    QByteArray temporario;
    int fd = -1;
    for (int tentativa = 0; fd < 0 && tentativa < 16; ++tentativa) {
        temporario = nome + '.' + SufixoAleatorio();
        fd = Os::AbrirNovo(QFile::decodeName(temporario), 0640);
        if (fd < 0 && errno != EEXIST) {
            erro = Motivo(errno);
            return false;
        }
    }
    if (fd < 0) {
        erro = Motivo(EEXIST);
        return false;
    }
    // Read by the next start, whoever of the ERP's accounts it is: the folder's group's to read, as
    // the lock file is, whatever the umask and wherever the folder lacks the setgid bit (a start
    // writes it anew beside it, never into it).
    ::fchmod(fd, 0640);
    Os::GrupoDaPasta(fd, Os::PastaDoCaminho(arquivo));
    const auto desiste = [&](int e) {
        erro = Motivo(e);
        ::close(fd);
        ::unlink(temporario.constData());
        return false;
    };
    for (qsizetype feito = 0; feito < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + feito, size_t(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return desiste(n < 0 ? errno : EIO);
        feito += n;
    }
    // The contents reach the disk before the rename makes them the file.
    if (::fsync(fd) != 0)
        return desiste(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporario.constData());
        erro = Motivo(e);
        return false;
    }
    // The rename replaces whatever is at the name by the new file: it never writes into it.
    if (::rename(temporario.constData(), nome.constData()) != 0) {
        const int e = errno;
        ::unlink(temporario.constData());
        erro = Motivo(e);
        return false;
    }
    SincronizaPasta(arquivo);
    return true;
}

}  // namespace

bool CriacaoBancosLegivel(const QString &arquivo, QString &erro)
{
    if (Os::Entrada(arquivo) != Os::TEntrada::Arquivo)
        return true;
    const int fd = ::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        erro = Motivo(errno);
        return errno == ENOENT;
    }
    ::close(fd);
    return true;
}

bool RemoveCriacaoBancos(const QString &arquivo, QString &erro)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    QString motivo;
    const Os::TEntrada e = Entrada(arquivo, motivo);
    if (e == Os::TEntrada::Nada)
        return true;
    // Only the plain file this program writes goes; a link put in its place stays, as it is.
    if (e != Os::TEntrada::Arquivo) {
        erro = motivo;
        return false;
    }
    if (::unlink(nome.constData()) != 0 && errno != ENOENT) {
        erro = Motivo(errno);
        return false;
    }
    SincronizaPasta(arquivo);
    return true;
}
