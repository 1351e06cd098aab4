/*
 * Holds independent helpers: rounding, zero padding, the e-mail list check and the mail command
 * are worked out here, while the others pass straight to Rtl or Ui. Results come back as return
 * values or through reference parameters. The e-mail check splits its list with the same Rtl
 * routine that SeparaTextoDelimitado wraps.
 */
#include "U_FUNCOES.Gerais.h"

#include "Infra.Configuracoes.h"
#include "Os.Processo.h"
#include "Rtl.StrUtils.h"
#include "Rtl.SysUtils.h"
#include "Tarvondo.Servicos.h"
#include "Ui.Formularios.h"
#include "Ui.Messages.h"
#include <QUrl>
#include <cmath>

double Arredonda(int casas, double valor)
{
    const double p = std::pow(10.0, casas);
    double v = valor * p;
    // An overflow in the product, or a value that is already infinite or NaN, hands the input back
    // unrounded.
    if (!std::isfinite(v))
        return valor;
    // 1.005 to 2 decimals gives 100.49999999999999 here; its text reads 100.5, so the result is
    // 1.01 and not 1.
    v = Rtl::StrToFloat(Rtl::FloatToStr(v));
    // Truncation goes toward zero, so the fraction keeps the sign: -2.5 splits into -2 and -0.5,
    // and the second test below takes it to -3.
    double i = std::trunc(v);
    const double f = v - i;
    if (f >= 0.5)
        i += 1;
    else if (f <= -0.5)
        i -= 1;
    return i / p;
}

QString ZerosAEsquerda(const QString &texto, int tamanho)
{
    if (texto.size() >= tamanho)
        return texto;
    // "42" with a size of 5 gets three zeros: "00042". The test above keeps the count positive.
    return QString(tamanho - texto.size(), QLatin1Char('0')) + texto;
}

QString ExtraiNumeros(const QString &texto, bool zeroSeVazio) { return Rtl::ExtraiNumeros(texto, zeroSeVazio); }

void SeparaTextoDelimitado(QChar delimitador, const QString &texto, QStringList &lista)
{
    Rtl::SeparaTextoDelimitado(delimitador, texto, lista);
}

bool ValidaListaEmail(const QString &lista, QString &mensagem, bool exibir, bool recusarDominioProprio)
{
    QStringList itens;
    Rtl::SeparaTextoDelimitado(QLatin1Char(';'), lista, itens);
    // Text from an earlier call is dropped, so the message describes this list alone.
    mensagem.clear();
    int erros = 0;
    const QString fim = QStringLiteral("\r\n");
    // The settings are read only when the own domain is to be refused.
    const QString proprio = recusarDominioProprio ? TServicos(TConfiguracoesApp::Padrao()).DominioEmailProprio() : QString();
    for (const QString &item : itens) {
        // A single address may have blanks around it, since they are trimmed below. In a longer
        // list a blank is a fault, and the same item can get a second line from the checks that
        // follow.
        if (item.contains(QLatin1Char(' ')) && itens.size() > 1) {
            mensagem += QStringLiteral("Email: ") + item +
                        QStringLiteral(" é inválido! Não deve conter espaços em branco antes e/ou depois do ponto-e-vírgula.") + fim;
            ++erros;
        }
        const QString s = Rtl::Trim(item.toUpper());
        // A first '@' at position 0 leaves no name before it and is refused, as is an item without
        // one. A list ending in ';' therefore fails on its last, empty item.
        const qsizetype arroba = s.indexOf(QLatin1Char('@'));
        const QString dominio = arroba > 0 ? s.mid(arroba + 1) : QString();
        // The domain's first '.' must come after its second character ("a@b.com" is refused).
        if (arroba <= 0 || dominio.isEmpty() || dominio.indexOf(QLatin1Char('.')) < 2) {
            mensagem += QStringLiteral("Email: ") + item + QStringLiteral(" é inválido!") + fim;
            ++erros;
        } else if (!proprio.isEmpty() && dominio.contains(proprio, Qt::CaseInsensitive)) {
            // An empty own domain would be part of every domain: it refuses nothing.
            mensagem += QStringLiteral("Email: ") + item + QStringLiteral(" não é permitido usar!") + fim;
            ++erros;
        }
    }
    // The box is only a notice; the result is the same with or without it.
    if (exibir && !Rtl::Trim(mensagem).isEmpty())
        Ui::Messages().Show({Ui::mtWarning, QStringLiteral("Atenção"), mensagem, Ui::Btn(Ui::mbOK), Ui::mbOK});
    return erros == 0;
}

bool ValidaComboBox(QWidget *combo, bool avisar)
{
    // The notice is a callback, so the Ui routine decides when the choice is invalid and `avisar`
    // only silences the message.
    return Ui::ValidaComboBox(combo, [avisar] {
        if (avisar)
            Ui::ShowMessage(QStringLiteral("Opção inválida!"));
    });
}

int NavegaTeclado(QWidget &controle, int tecla, bool fecharComEsc, bool semSetas)
{
    return Ui::NavegaTeclado(controle, tecla, fecharComEsc, semSetas);
}

int EnviaEmailMAPI(const QString &, const QString &destinatario, const QString &assunto, const QString &corpo,
                   const QString &anexo, bool)
{
    // The mail client takes the sender from its own account and always shows the message first.
    QStringList args{QStringLiteral("--utf8")};
    // Each option is added together with its value, so an empty field leaves out both.
    if (!assunto.isEmpty())
        args << QStringLiteral("--subject") << assunto;
    if (!corpo.isEmpty())
        args << QStringLiteral("--body") << corpo;
    if (!anexo.isEmpty())
        args << QStringLiteral("--attach") << anexo;
    // As a mailto address, so that no recipient text can pass for an option.
    if (!Rtl::Trim(destinatario).isEmpty())
        args << QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(Rtl::Trim(destinatario), "@!$'*+=^_`|~"));
    return Os::Processos().Executar(QStringLiteral("xdg-email"), args);
}
