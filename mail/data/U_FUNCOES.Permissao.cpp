/*
 * Decides whether the logged-in user may open a form and record, print or export there.
 * VerificaPermissao turns the form name into its look-up key, builds one query in the shared SQL
 * text, opens it on the PRM set and scans the rows for the one that decides. That row's columns
 * are then held against what the caller demands, with alerts along the way when they are wanted.
 */
#include "U_FUNCOES.Permissao.h"

#include "Rtl.SysUtils.h"
#include "U_ARQUIVOS.Executores.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

namespace {

void Alerta(const QString &texto)
{
    Mensagem(texto, QStringLiteral("Alerta"), {TBotaoMensagem::bmOK}, QLatin1Char('A'), 0, clBtnFace, true);
}

}  // namespace

QString FormularioPermissao(const QString &Formulario)
{
    // "Action Clientes" and "ACTIONClientes" both give "Clientes", so a menu action shares the
    // rights of its form. Other names come back untouched, blanks included.
    if (Formulario.left(6).toUpper() == QLatin1String("ACTION"))
        return Formulario.mid(6).trimmed();
    return Formulario;
}

bool VerificaPermissao(const QString &Grupo, const QString &Formulario, bool VerificaGravar, bool VerificaImpressao,
                       bool ExibirMsg, bool VerificaExcel)
{
    const QString usuario = Variaveis().NomeUsuario;
    if (usuario == QLatin1String("SUPERVISOR") || usuario == QLatin1String("VYRSISTEMAS"))
        return true;
    const QString formulario = FormularioPermissao(Formulario);

    // The SQL text is shared by the whole program, so a statement the caller was still building is
    // lost here, except for the two users let through above.
    LimpaComandoSQL();
    AdicionaComandoSQL(QStringLiteral("SELECT PRM.*"));
    AdicionaComandoSQL(QStringLiteral("FROM PRM "));
    AdicionaComandoSQL(QStringLiteral("WHERE PRM.FORMULARIO = ") + Rtl::QuotedStr(formulario));
    AdicionaComandoSQL(QStringLiteral("AND ( (PRM.GRUNOME = ") + Rtl::QuotedStr(Grupo) +
                       QStringLiteral(") OR (PRM.NOME = ") + Rtl::QuotedStr(usuario) + QStringLiteral(") )"));
    AdicionaComandoSQL(QStringLiteral("ORDER BY PRM.NOME DESC"));
    AbreSQLTabela(QStringLiteral("PRM"), QString());

    // The descending order alone would let another user's row of the same group outrank both the
    // user's own row and the group's: pick the deciding row by whom it names.
    TSQLQuery &prm = F_DM()->Query(QStringLiteral("PRM"));
    QString tipoAcesso, impressao, excel;
    int achada = 0;  // 2: the user's own row, 1: the group's row
    // A query that did not open leaves achada at 0 and so ends in a refusal.
    if (prm.Active()) {
        for (prm.First(); !prm.Eof() && achada < 2; prm.Next()) {
            const QString nome = prm.FieldByName(QStringLiteral("NOME")).AsString().trimmed();
            // For user ANA, a row naming ZE weighs 0, one naming nobody 1 and her own 2, which
            // ends the loop. Between rows of equal weight the first one read stands.
            const int peso = nome == usuario ? 2 : nome.isEmpty() ? 1 : 0;
            if (peso <= achada)
                continue;
            achada = peso;
            tipoAcesso = prm.FieldByName(QStringLiteral("TIPOACESSO")).AsString();
            impressao = prm.FieldByName(QStringLiteral("IMPRESSAO")).AsString();
            excel = prm.FieldByName(QStringLiteral("EXCEL")).AsString();
        }
    }
    if (achada == 0) {
        if (ExibirMsg)
            Alerta(QStringLiteral("Usuário não possui permissão para acessar esta opção do sistema: ") + formulario);
        return false;
    }

    bool resultado = true;
    // Goes on after a refusal: with recording and printing both missing, two alerts appear and the
    // result is false.
    const auto recusa = [&](bool demandada, bool tem, const QString &texto) {
        if (!demandada || tem)
            return;
        if (ExibirMsg)
            Alerta(texto);
        resultado = false;
    };
    recusa(VerificaGravar, tipoAcesso == QLatin1String("TOTAL"), QStringLiteral("O usuário não possui permissão para gravar!"));
    recusa(VerificaImpressao, impressao == QLatin1String("SIM"), QStringLiteral("O usuário não possui permissão para imprimir!"));
    recusa(VerificaExcel, excel == QLatin1String("SIM"), QStringLiteral("O usuário não possui permissão para exportar excel!"));
    return resultado;
}
