#include "uCriacaoBancos.h"

#include "U_FUNCOES.h"
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Assinatura = QStringLiteral("Ostravelkin: bancos de dados criados e não concluídos");
const QString PrefixoLocal = QStringLiteral("LOCAL ");
const QString PrefixoBanco = QStringLiteral("BANCO ");
const QString Fim = QStringLiteral("FIM");
// Three names and a location of at most a few hundred characters: anything bigger is not ours.
constexpr qint64 TamanhoMaximo = 4096;

// A rename or a removal survives a power cut only once the folder itself is on the disk.
void SincronizaPasta(const QString &arquivo)
{
    const QByteArray pasta = QFile::encodeName(QFileInfo(arquivo).absolutePath());
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString ArquivoCriacaoBancos(const QString &pasta, const QString &bancoDados)
{
    QString p = pasta;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p + NomeBancoDerivado(bancoDados, QStringLiteral("CRIACAO.TXT"));
}

QStringList LeCriacaoBancos(const QString &arquivo, const QString &local, const QStringList &nomes)
{
    const QFileInfo fi(arquivo);
    if (fi.isSymLink() || !fi.isFile() || fi.size() > TamanhoMaximo)
        return {};
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.read(TamanhoMaximo + 1);
    if (bytes.size() > TamanhoMaximo || !bytes.endsWith('\n'))
        return {};
    const QString texto = QString::fromUtf8(bytes);
    if (texto.contains(QChar::ReplacementCharacter))
        return {};
    QStringList linhas = texto.split(QLatin1Char('\n'));
    linhas.removeLast();  // after the last line break
    if (linhas.size() < 4 || linhas.first() != Assinatura || linhas.at(1) != PrefixoLocal + local ||
        linhas.last() != Fim)
        return {};
    QStringList bancos;
    for (qsizetype i = 2; i < linhas.size() - 1; ++i) {
        const QString &l = linhas.at(i);
        if (!l.startsWith(PrefixoBanco))
            return {};
        const QString nome = l.mid(PrefixoBanco.size());
        if (!nomes.contains(nome) || bancos.contains(nome))
            return {};
        bancos << nome;
    }
    return bancos;
}

bool GravaCriacaoBancos(const QString &arquivo, const QString &local, const QStringList &bancos, QString &erro)
{
    QString texto = Assinatura + QLatin1Char('\n') + PrefixoLocal + local + QLatin1Char('\n');
    for (const QString &b : bancos)
        texto += PrefixoBanco + b + QLatin1Char('\n');
    texto += Fim + QLatin1Char('\n');
    const QByteArray bytes = texto.toUtf8();
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        erro = f.errorString();
        f.cancelWriting();
        return false;
    }
    // The contents reach the disk before the rename makes them the file.
    if (::fsync(f.handle()) != 0) {
        erro = QString::fromLocal8Bit(std::strerror(errno));
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        erro = f.errorString();
        return false;
    }
    SincronizaPasta(arquivo);
    return true;
}

bool RemoveCriacaoBancos(const QString &arquivo, QString &erro)
{
    QFile f(arquivo);
    if (!f.exists())
        return true;
    if (!f.remove()) {
        erro = f.errorString();
        return false;
    }
    SincronizaPasta(arquivo);
    return true;
}
