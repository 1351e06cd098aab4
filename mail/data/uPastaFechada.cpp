#include "uPastaFechada.h"

#include "uServicosUsuario.h"
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The database server's own account on this machine (the one its package makes), where there is one.
struct TContaServidor {
    bool Existe = false;
    uid_t Uid = 0;
    gid_t Gid = 0;
};

TContaServidor ContaServidor()
{
    struct passwd pw{};
    struct passwd *achada = nullptr;
    std::vector<char> buf(16384);
    if (::getpwnam_r("firebird", &pw, buf.data(), buf.size(), &achada) != 0 || !achada)
        return {};
    return {true, pw.pw_uid, pw.pw_gid};
}

QString CaminhoReal(const QString &caminho)
{
    char *real = ::realpath(QFile::encodeName(caminho).constData(), nullptr);
    if (!real)
        return {};
    const QString r = QFile::decodeName(real);
    ::free(real);
    return r;
}

QString Parent(const QString &real)
{
    const qsizetype barra = real.lastIndexOf(QLatin1Char('/'));
    return barra <= 0 ? QStringLiteral("/") : real.left(barra);
}

// A path as one word of the shell, whatever it holds.
QString Palavra(QString caminho)
{
    caminho.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + caminho + QLatin1Char('\'');
}

}  // namespace

QStringList PastasAbertas(const QString &pasta)
{
    QString local = pasta;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    local = QFileInfo(local).absoluteFilePath();
    const QString real = CaminhoReal(local);
    struct stat propria{};
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &propria) != 0 || !S_ISDIR(propria.st_mode))
        return {};
    // The folder and every one above it, and where a link on the way leads elsewhere, the folders the
    // path goes through there (each holds the name of the next step).
    QStringList pastas{real};
    for (QString p = real; p != QLatin1String("/");) {
        p = Parent(p);
        pastas << p;
    }
    QString prefixo;
    for (const QString &parte : local.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefixo += QLatin1Char('/') + parte;
        const QString r = CaminhoReal(prefixo);
        if (!r.isEmpty() && !pastas.contains(r))
            pastas << r;
    }
    const TContaServidor servidor = ContaServidor();
    const auto contaPermitida = [&](uid_t uid) {
        return uid == 0 || uid == propria.st_uid || uid == ::geteuid() || (servidor.Existe && uid == servidor.Uid);
    };
    const auto grupoPermitido = [&](gid_t gid) { return gid == propria.st_gid || (servidor.Existe && gid == servidor.Gid); };
    QStringList comandos;
    for (const QString &p : pastas) {
        struct stat st{};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (p == real) {
            // Its owner and its group are the ones it is for; a sticky bit does not keep others from
            // putting a link at a name still free.
            if (st.st_mode & S_IWOTH)
                comandos << QStringLiteral("chmod o-w ") + Palavra(p);
            continue;
        }
        const bool fixa = st.st_mode & S_ISVTX;
        QString quem;
        if (!fixa && (st.st_mode & S_IWGRP) && !grupoPermitido(st.st_gid))
            quem += QLatin1Char('g');
        if (!fixa && (st.st_mode & S_IWOTH))
            quem += QLatin1Char('o');
        if (!quem.isEmpty())
            comandos << QStringLiteral("chmod ") + quem + QStringLiteral("-w ") + Palavra(p);
        // Its owner may change it whatever its mode.
        if (!contaPermitida(st.st_uid))
            comandos << QStringLiteral("chown root ") + Palavra(p);
    }
    return comandos;
}

void ConferePastaFechada(const QString &pasta)
{
    const QStringList comandos = PastasAbertas(pasta);
    if (comandos.isEmpty())
        return;
    Mensagem(QStringLiteral("Os bancos de dados não serão criados nem alterados na pasta ") + pasta +
                 QStringLiteral(": outros usuários deste computador, além do dono dela, do seu grupo e do servidor do banco de "
                                "dados, podem alterar essa pasta ou uma das que estão acima dela, e pôr no lugar de um banco de "
                                "dados uma ligação que leva o servidor a outro arquivo.\r\nO que está aberto aos outros se fecha, "
                                "como root, com:\r\n") +
                 comandos.join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\nFeito isso, inicie o programa de novo neste terminal."),
             QStringLiteral("Pasta dos bancos de dados aberta"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Pasta dos bancos de dados aberta a outros: ") + pasta);
}
