/*
 * Turns what is found about the databases' folder into shell commands for a person to run as root;
 * it runs none of them itself. PastasAbertas lists what takes write access away from others, and
 * ConferePastaFechada ends the program when that list is not empty. PassagensDoServidor lists what
 * gives the server's account the access it lacks, and MotivoPastaFechadaAoServidor wraps that list
 * in a text fit for PastaFechadaAoServidor to show. The remaining functions pick I/O errors, and
 * the file they name, out of Firebird's errors.
 */
#include "uPastaFechada.h"

#include "Fb.Error.h"
#include "Os.Pastas.h"
#include "uServicosUsuario.h"
#include <QRegularExpression>
#include <ibase.h>
#include <optional>

namespace {

// The database server's own account on this machine (the one its package makes), where there is one.
std::optional<Os::TConta> ContaServidor() { return Os::ContaPorNome(QStringLiteral("firebird")); }

// A path as one word of the shell, whatever it holds.
QString Palavra(QString caminho)
{
    // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
    // quote and opens the word again: a'b becomes 'a'\''b'.
    caminho.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + caminho + QLatin1Char('\'');
}

// An account or a group as setfacl and chgrp take it: its name, or its number where it has none
// (or one the shell would not take as it is).
QString NomeOuNumero(const QString &nome, unsigned numero)
{
    // The first character may not be a hyphen, which chgrp would read as an option. A name with a
    // space or an accented letter fails the match too, and its number is used.
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z0-9_.][A-Za-z0-9_.-]*\\$?$"));
    return !nome.isEmpty() && simples.match(nome).hasMatch() ? nome : QString::number(numero);
}

// Reads only the low three bits, in the order r, w, x: 5 gives "rx", 3 gives "wx" and 0 an empty
// string.
QString Permissoes(unsigned perm)
{
    QString s;
    if (perm & 4)
        s += QLatin1Char('r');
    if (perm & 2)
        s += QLatin1Char('w');
    if (perm & 1)
        s += QLatin1Char('x');
    return s;
}

}  // namespace

QStringList PastasAbertas(const QString &pasta)
{
    const std::optional<Os::TConta> servidor = ContaServidor();
    QStringList comandos;
    // Where there is no server account both lists go in empty, so no account or group is named as
    // the server's.
    for (const Os::TPastaAberta &a : Os::PastasAbertasAOutros(pasta, servidor ? QList<uid_t>{servidor->Uid} : QList<uid_t>{},
                                                              servidor ? QList<gid_t>{servidor->Gid} : QList<gid_t>{})) {
        const QString p = Palavra(a.Pasta);
        QString quem;
        if (a.PeloGrupo)
            quem += QLatin1Char('g');
        if (a.PelosOutros)
            quem += QLatin1Char('o');
        // One chmod closes both classes: group and others give "go-w", the group alone "g-w". A
        // folder open only through its access list gets no chmod.
        if (!quem.isEmpty())
            comandos << QStringLiteral("chmod ") + quem + QStringLiteral("-w ") + p;
        // The -x option removes the whole entry of that account, not just its write permission.
        for (const uid_t uid : a.ContasNaLista)
            comandos << QStringLiteral("setfacl -x u:") + NomeOuNumero(Os::NomeDaConta(uid), uid) + QLatin1Char(' ') + p;
        for (const gid_t gid : a.GruposNaLista)
            comandos << QStringLiteral("setfacl -x g:") + NomeOuNumero(Os::NomeDoGrupo(gid), gid) + QLatin1Char(' ') + p;
        if (a.DeOutraConta)
            comandos << QStringLiteral("chown root ") + p;
        // Root's link in a sticky folder: nobody else may take it away.
        for (const QString &l : a.LigacoesDeOutraConta)
            comandos << QStringLiteral("chown -h root ") + Palavra(l);
    }
    return comandos;
}

void ConferePastaFechada(const QString &pasta)
{
    // An empty list is the only way back to the caller; otherwise EncerraAplicacao below does not
    // return.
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

bool ErroDeArquivoNoServidor(const intptr_t *v)
{
    // A code counts only right after an isc_arg_gds tag, so a number or pointer that belongs to
    // another argument is not mistaken for one.
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds && v[1] == isc_io_error)
            return true;
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

bool ErroDeArquivoNoServidor(const std::exception &e)
{
    const auto *fb = dynamic_cast<const Fb::EFbError *>(&e);
    if (!fb)
        return false;
    for (const Fb::TFbErrorItem &i : fb->Items())
        if (i.Code == isc_io_error)
            return true;
    return false;
}

QString ArquivoDoErro(const intptr_t *v)
{
    // isc_io_error takes two strings: the operation, then the file.
    while (v && *v != isc_arg_end) {
        if (v[0] == isc_arg_gds && v[1] == isc_io_error) {
            QStringList textos;
            // Gathers the strings that directly follow the code and stops at the first argument of
            // another kind. A cstring has its length in slot 1 and its pointer in slot 2, a plain
            // string its pointer in slot 1. With "open" and then "/d/a.fdb" the result is
            // "/d/a.fdb".
            for (const intptr_t *a = v + 2; *a == isc_arg_string || *a == isc_arg_cstring; a += *a == isc_arg_cstring ? 3 : 2)
                textos << (*a == isc_arg_cstring ? QString::fromUtf8(reinterpret_cast<const char *>(a[2]), qsizetype(a[1]))
                                                 : QString::fromUtf8(reinterpret_cast<const char *>(a[1])));
            return textos.size() >= 2 ? textos[1] : QString();
        }
        v += v[0] == isc_arg_cstring ? 3 : 2;
    }
    return {};
}

QStringList PassagensDoServidor(const QString &pasta)
{
    const std::optional<Os::TConta> servidor = ContaServidor();
    if (!servidor)
        return {};
    // Without the account's groups nobody can tell which permissions apply to it, so no command is
    // offered and the caller gets an empty reason.
    const std::optional<QList<gid_t>> grupos = Os::GruposDaConta(*servidor);
    if (!grupos)
        return {};
    const QString conta = NomeOuNumero(servidor->Nome, servidor->Uid);
    QStringList comandos;
    for (const Os::TPassagemNegada &n : Os::PassagensNegadas(pasta, servidor->Uid, *grupos)) {
        const QString p = Palavra(n.Pasta);
        // In the folder itself it reads what it wrote too.
        const unsigned dar = n.Pedido | (n.Propria ? 4 : 0);
        // The command widens the permission class that stopped the account. The kernel judges an
        // account by the class it falls in, so widening another one would change nothing for it.
        switch (n.Por) {
        case Os::TBarreira::Dono:
            comandos << QStringLiteral("chmod u+") + Permissoes(dar) + QLatin1Char(' ') + p;
            break;
        // Since -m replaces an existing entry, the rights in NaLista are joined to the new ones: 4
        // joined with 1 gives 5, written "rx".
        case Os::TBarreira::Lista:
            // An entry of its own, which goes before any of its groups' (setfacl widens the mask).
            comandos << QStringLiteral("setfacl -m u:") + conta + QLatin1Char(':') + Permissoes(n.NaLista | dar) + QLatin1Char(' ') + p;
            break;
        case Os::TBarreira::Grupo:
        case Os::TBarreira::Outros:
            if (n.Propria) {
                // As a folder of the person's with the server's group: the server writes it, nobody else.
                if (n.Por == Os::TBarreira::Outros)
                    comandos << QStringLiteral("chgrp ") + NomeOuNumero(Os::NomeDoGrupo(servidor->Gid), servidor->Gid) + QLatin1Char(' ') + p;
                // The leading 2 is the setgid bit, by which new files take the folder's group; 770
                // gives owner and group full access and others none.
                comandos << QStringLiteral("chmod 2770 ") + p;
            } else {
                // A folder further up only has to be passed through, so it gets x and neither read
                // nor write.
                comandos << (n.Por == Os::TBarreira::Grupo ? QStringLiteral("chmod g+x ") : QStringLiteral("chmod o+x ")) + p;
            }
            break;
        }
    }
    return comandos;
}

QString MotivoPastaFechadaAoServidor(const QString &pasta)
{
    const QStringList comandos = PassagensDoServidor(pasta);
    if (comandos.isEmpty())
        return {};
    // The account is looked up again here; value_or leaves the name empty, rather than failing, if
    // it is no longer found.
    return QStringLiteral("o servidor do banco de dados, que roda como o usuário ") + ContaServidor().value_or(Os::TConta{}).Nome +
           QStringLiteral(", não pode gravar na pasta ") + pasta +
           QStringLiteral(" ou não pode passar por uma das pastas acima dela.\r\nDê a ele esse acesso, como root, com:\r\n") +
           comandos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nFeito isso, inicie o programa de novo neste terminal.");
}

void PastaFechadaAoServidor(const QString &banco, const QString &pasta, const QString &motivo)
{
    Mensagem(QStringLiteral("Não foi possível abrir o banco de dados ") + banco + QStringLiteral(": ") + motivo,
             QStringLiteral("Pasta dos bancos de dados fechada ao servidor"), {TBotaoMensagem::bmOK}, QLatin1Char('E'), 0);
    EncerraAplicacao(QStringLiteral("Pasta dos bancos de dados fechada ao servidor: ") + pasta);
}
