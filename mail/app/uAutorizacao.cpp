/*
 * Decides whether the current user may carry out an operation, and records the grants. Solicitar
 * tries a grant already in LOG, then an exemption in AUTE, and last the password dialog.
 * GravaLogAutorizacao writes the LOG row and sends the alert as one repeatable unit; its ANTES,
 * date, time and control values are what AutorizacaoJaConcedida later searches for, so both must
 * keep the same columns and formats. Most statements go through the shared SQL text, which has to
 * be cleared first and run before other code reuses it.
 */
#include "uAutorizacao.h"

#include "Rtl.SysUtils.h"
#include "UAutSenha.h"
#include "UComandoSQL.h"
#include "U_DM.h"
#include "U_FUNCOES.Gerais.h"
#include "U_FUNCOES.h"
#include "uDmBase.h"
#include "u_DmLog.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

#include <QTextDocument>
#include <memory>

QString TextoTipoAutorizacao(TTipoAutorizacao t)
{
    switch (t) {
    case TTipoAutorizacao::taExlusao:
        return QStringLiteral("Exclusão");
    case TTipoAutorizacao::taInclusao:
        return QStringLiteral("Inclusão");
    case TTipoAutorizacao::taAlteracao:
        return QStringLiteral("Alteração");
    case TTipoAutorizacao::taAtualizacao:
        return QStringLiteral("Atualização");
    case TTipoAutorizacao::taBaixa:
        return QStringLiteral("Baixa");
    case TTipoAutorizacao::taBloqueio:
        return QStringLiteral("Bloqueio");
    case TTipoAutorizacao::taCancelamento:
        return QStringLiteral("Cancelamento");
    case TTipoAutorizacao::taLiberacao:
        return QStringLiteral("Liberação");
    }
    // Reached only by a value outside the enumerators above, which yields a null string.
    return {};
}

TLogAutorizacao::TLogAutorizacao(QWidget *aOwner) : FCorreio(std::make_shared<TCorreio>(aOwner))
{
    FCorreio->PrioridadeEx(TPrioridadeCorreio::tpNormal);
}

ILogAutorizacaoPtr TLogAutorizacao::New(QWidget *aOwner) { return std::make_shared<TLogAutorizacao>(aOwner); }

ILogAutorizacao &TLogAutorizacao::Operacao(int AValue)
{
    FOperacao = AValue;
    return *this;
}

void TLogAutorizacao::SetCorreio(std::shared_ptr<TCorreio> AValue)
{
    // A null pointer leaves the present mail builder in place. A replacement keeps its own
    // priority, as the normal one is set only on the builder made in the constructor.
    if (AValue)
        FCorreio = std::move(AValue);
}

bool TLogAutorizacao::Solicitar(bool ExibirMsg, bool bEsmaecer, bool PedirAutorizacao)
{
    // Earlier grants are searched only with FGravarLOG set, because GravaLogAutorizacao fills
    // ANTES, which the search compares, only in that mode.
    if (FGravarLOG && AutorizacaoJaConcedida(*this))
        return true;
    // A caller that passes false learns only whether a grant is already logged: neither the
    // exemption nor the dialog is tried, and no refusal is shown.
    if (!PedirAutorizacao)
        return false;
    // An exempt user passes without the dialog, and nothing is logged here.
    if (UsuarioIsentoAutorizacao(FForm, FOperacao))
        return true;
    if (MostraAutSenha(*this, bEsmaecer))
        return true;
    if (ExibirMsg)
        AvisaAutorizacaoNegada();
    return false;
}

void AvisaAutorizacaoNegada()
{
    Mensagem(QStringLiteral("Autorização não concedida para esta operação"), QStringLiteral("Alerta"),
             {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0, clBtnFace, true);
}

bool AutorizacaoJaConcedida(const ILogAutorizacao &a)
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM LOG"));
    AdicionaComandoSQL(QStringLiteral("WHERE TABELA  = ") + Rtl::QuotedStr(a.GetForm()));
    AdicionaComandoSQL(QStringLiteral("AND ANTES = ") + Rtl::QuotedStr(a.GetTextoOcorrencia()));
    // The control number identifies the origin only when no date came with it. Control 123 with
    // date 0 searches CONTROLEORIGEM = 123; the same control with a date searches by that date and
    // time and ignores the number.
    if (!TextoEmBranco(a.GetControleOrigem()) && a.GetDataOrigem() == 0) {
        AdicionaComandoSQL(QStringLiteral("AND CONTROLEORIGEM = ") + FormataNumeroSQL(a.GetControleOrigem()));
    } else {
        AdicionaComandoSQL(QStringLiteral("AND DATAOCORRENCIA = ") + FormataDataSQL(Rtl::DateToStr(a.GetDataOrigem())));
        AdicionaComandoSQL(QStringLiteral("AND HORAOCORRENCIA = ") + Rtl::QuotedStr(a.GetHoraOrigem()));
    }
    TdmLog &m = *dmLog();
    TSQLQuery &log = m.Query(QStringLiteral("LOG"));
    m.OpenQuery(&log, &m.ClientDataSet(QStringLiteral("LOGCDS")), true, Variaveis().BancoLog, true, -1);
    // A query that did not open counts as no grant, so the request goes on to the next check.
    return log.Active() && !log.IsEmpty();
}

bool UsuarioIsentoAutorizacao(const QString &form, int operacao)
{
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT * FROM AUTE"));
    AdicionaComandoSQL(QStringLiteral("WHERE FORMULARIO  = ") + Rtl::QuotedStr(form));
    AdicionaComandoSQL(QStringLiteral("AND USRNOME       = ") + Rtl::QuotedStr(Variaveis().NomeUsuario));
    // With an operation of 0 or less the filter is left out, so one row for this form and user,
    // whatever its operation, exempts the user.
    if (operacao > 0)
        AdicionaComandoSQL(QStringLiteral("AND OPECODIGO     = ") + FormataNumeroSQL(QString::number(operacao)));
    TF_DM &dm = *F_DM();
    dm.OpenQuery(&dm.TMP(), &dm.TMPCDS(), true, QString(), true, -1);
    return dm.TMP().Active() && !dm.TMP().IsEmpty();
}

void GravaLogAutorizacao(ILogAutorizacao &a, const QString &autorizador, const QString &justificativa)
{
    const TVariaveis &v = Variaveis();
    QStringList linhas;
    // Columns and values are matched by position only, so a column added here needs its value at
    // the same place in the list below.
    for (const char *l : {"INSERT INTO LOG(", "EMPCODIGO,", "TABELA,", "USRNOME,", "USRNOMEAUT,", "TERMINAL,",
                          "DATAOCORRENCIA,", "HORAOCORRENCIA,", "TIPOOCORRENCIA,", "TEXTOLOG,", "OBSERVACAO,",
                          "CONTROLEORIGEM"})
        linhas << QString::fromLatin1(l);
    // These two optional columns come last, and the same condition must append their two values
    // after the control number, or the counts differ and the insert fails.
    if (a.GetGravarLOG())
        linhas << QStringLiteral(",ANTES") << QStringLiteral(",DEPOIS");
    linhas << QStringLiteral(")") << QStringLiteral("VALUES(");
    linhas << FormataNumeroSQL(v.CodigoEmpresa) + QStringLiteral(",");
    linhas << Rtl::QuotedStr(a.GetForm()) + QStringLiteral(", ");
    linhas << Rtl::QuotedStr(v.NomeUsuario) + QStringLiteral(", ");
    linhas << Rtl::QuotedStr(autorizador) + QStringLiteral(", ");
    linhas << Rtl::QuotedStr(v.Terminal) + QStringLiteral(", ");
    // Date and time are settled once, outside the repeated step, so every attempt inserts the same
    // values and the check afterwards can find them. A date of zero or less becomes today, and a
    // blank time becomes the current one.
    const TDateTime data = a.GetDataOrigem() > 0 ? a.GetDataOrigem() : Rtl::Date();
    const QString dataSql = FormataDataSQL(Rtl::DateToStr(data));
    linhas << dataSql + QStringLiteral(", ");
    const QString hora = !TextoEmBranco(a.GetHoraOrigem())
                             ? a.GetHoraOrigem()
                             : Rtl::FormatDateTime(Rtl::BrazilianFormat().LongTimeFormat, Rtl::Now());
    linhas << Rtl::QuotedStr(hora) + QStringLiteral(", ");
    linhas << Rtl::QuotedStr(a.GetTipoAutorizacaoStr()) + QStringLiteral(", ");
    linhas << Rtl::QuotedStr(a.GetTextoAutorizacao()) + QStringLiteral(", ");
    linhas << Rtl::QuotedStr(justificativa) + QStringLiteral(",");
    linhas << FormataNumeroSQL(a.GetControleOrigem());
    if (a.GetGravarLOG()) {
        linhas << QStringLiteral(",") + Rtl::QuotedStr(a.GetTextoOcorrencia());
        linhas << QStringLiteral(",") + Rtl::QuotedStr(QStringLiteral(" "));
    }
    linhas << QStringLiteral(")");

    // The grant and its alert stand or fall together: a logged grant whose alert failed would be
    // honoured by later requests while the user is told it was refused.
    TdmLog &m = *dmLog();
    const QString banco = v.BancoLog;
    TCorreio &correio = a.GetCorreio();
    // Kept without the prefix, so that a repeated attempt builds the alert title from the original
    // instead of prefixing it twice.
    const QString titulo = correio.TituloEx();
    // The alert's body as the caller left it, and the lines of this grant. Sending clears the body,
    // also when it fails: every attempt puts the same body back.
    const QStringList linhasCorpo = correio.Observacoes();
    // A deep copy, because the builder's own document is gone after a send; it stays null when the
    // caller set no rich text.
    const std::unique_ptr<QTextDocument> rico(correio.Observacao2Ex() ? correio.Observacao2Ex()->clone() : nullptr);
    // The occurrence text opens the alert only when the rich body has no lines; otherwise the
    // alert starts with the blank lines and the requester.
    const QString inicio = correio.Observacao2Ex() && correio.CountLinhasObs2() > 0 ? QString() : a.GetTextoOcorrencia();
    const QString crlf = QStringLiteral("\r\n");
    // An empty authoriser is shown as the requesting user in the alert, while the LOG row keeps
    // the empty value.
    const QString alerta = inicio + crlf + crlf + QStringLiteral("Solicitado por: ") + v.NomeUsuario + crlf + crlf +
                           QStringLiteral("Autorizado por: ") + (autorizador.isEmpty() ? v.NomeUsuario : autorizador) +
                           crlf + crlf + QStringLiteral("Justificativa : ") + justificativa;
    bool enviado = false;  // a send was tried: the body is gone from the builder
    // The first function inserts the row and sends the alert; the second tells whether this
    // grant's row is already in LOG.
    GravaUmaVezComReconexao(
        m, banco,
        [&] {
            // Built anew for every attempt: a poll may have used the shared text meanwhile.
            LimpaComandoSQL();
            for (const QString &l : linhas)
                AdicionaComandoSQL(l);
            try {
                m.ExecQuery(m.Query(QStringLiteral("LOG")), banco, true);
                // With neither a user nor a group as recipient, the grant is logged and no alert
                // goes out.
                if (!Rtl::Trim(correio.ParaUsrNomeEx() + correio.ParaUsrGrupoEx()).isEmpty()) {
                    // On the first send the caller's body is still in the builder, and adding it
                    // again would double it.
                    if (enviado) {
                        for (const QString &l : linhasCorpo)
                            correio.AddLinha(l);
                        // Hands over a fresh clone because the builder takes ownership, leaving
                        // rico for a further attempt.
                        if (rico)
                            correio.Observacao2Ex(std::unique_ptr<QTextDocument>(rico->clone()));
                    }
                    correio.AddLinha(alerta);
                    correio.TituloEx(QStringLiteral("Alerta de autorização: ") + a.GetTipoAutorizacaoStr() +
                                     QStringLiteral(" ") + titulo);
                    // Set before sending, since a send that throws has cleared the body too.
                    enviado = true;
                    correio.Enviar(true, false);
                }
            } catch (...) {
                correio.TituloEx(titulo);  // a second try gets the same title
                // Passed on so that the caller of this function sees the attempt as failed, even
                // when the insert itself went through.
                throw;
            }
        },
        [&] {
            // This grant's row: the same request, authoriser, terminal, date and time.
            auto cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, m.GetConnection(banco));
            // Uses a command of its own, so the shared SQL text is left alone, and compares the
            // same dataSql and hora that were inserted.
            cmd->Add(QStringLiteral("SELECT COUNT(*) FROM LOG WHERE TABELA = ") + Rtl::QuotedStr(a.GetForm()))
                .Add(QStringLiteral("AND USRNOME = ") + Rtl::QuotedStr(v.NomeUsuario))
                .Add(QStringLiteral("AND USRNOMEAUT = ") + Rtl::QuotedStr(autorizador))
                .Add(QStringLiteral("AND TERMINAL = ") + Rtl::QuotedStr(v.Terminal))
                .Add(QStringLiteral("AND DATAOCORRENCIA = ") + dataSql)
                .Add(QStringLiteral("AND HORAOCORRENCIA = ") + Rtl::QuotedStr(hora))
                .Add(QStringLiteral("AND TEXTOLOG = ") + Rtl::QuotedStr(a.GetTextoAutorizacao()));
            cmd->Open(true);
            // COUNT returns one row even when nothing matches, so the first field can be read
            // without testing for an empty result.
            return cmd->DataSet()->Fields(0).AsInteger() > 0;
        });
}
