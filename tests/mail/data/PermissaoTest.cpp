// Rights per form over PRM rows of the main database.
#include "MailErpFixture.h"
#include "Rtl.SysUtils.h"
#include "U_FUNCOES.Permissao.h"
#include "LinhaTest.h"

namespace {

// One row to be inserted into PRM. Sql turns nullptr into NULL, while "" is stored as an empty
// string, and the cases rely on the difference: an empty Formulario can be matched by name, and an
// empty TipoAcesso is a value that refuses recording.
struct TLinhaPrm {
    const char *Grupo, *Nome, *Formulario, *TipoAcesso, *Impressao, *Excel;  // nullptr: NULL
};

// One call of VerificaPermissao together with the rows it finds. Gravar, Imprimir, Exibir and
// Excel are passed on in that order. Exibir asks for the "no access" message, so the same missing
// row gives SemAcesso with it and silence without it. Mensagens holds the expected texts in the
// order they must appear, and an empty list means that none may be shown.
struct TCasoPermissao {
    const char *Descricao;
    const char *Usuario;
    std::vector<TLinhaPrm> Linhas;
    const char *Formulario;
    bool Gravar, Imprimir, Exibir, Excel;
    bool Esperado;
    std::vector<const char *> Mensagens;
};

// QuotedStr doubles inner quotes, so the result can stand in the statement as a literal.
QString Sql(const char *v) { return v ? Rtl::QuotedStr(QString::fromUtf8(v)) : QStringLiteral("NULL"); }

// The form name is part of the text, so a case expecting this message has to ask for FCORREIO.
const char *const SemAcesso = "Usuário não possui permissão para acessar esta opção do sistema: FCORREIO";
const char *const SemGravar = "O usuário não possui permissão para gravar!";
const char *const SemImprimir = "O usuário não possui permissão para imprimir!";
const char *const SemExcel = "O usuário não possui permissão para exportar excel!";

// Grants everything to the whole group, its NULL Nome naming no user. A refusal in a case that
// also uses this row can therefore come only from the other row.
const TLinhaPrm GrupoTotal{"G1", nullptr, "FCORREIO", "TOTAL", "SIM", "SIM"};

// Traced for the G9 case: both rows match, GrupoTotal by its group and the other by the name ANA.
// ANA's row decides, and its NAO for Impressao refuses printing with SemImprimir, although the
// group row says SIM. The values are compared exactly: "total" and "sim" in lower case refuse just
// as a different word would.
const std::vector<TCasoPermissao> Casos = {
    {"SUPERVISOR with no rows", "SUPERVISOR", {}, "FCORREIO", true, true, true, true, true, {}},
    {"VYRSISTEMAS with no rows", "VYRSISTEMAS", {}, "FCORREIO", true, true, true, true, true, {}},
    {"supervisor in lower case is checked", "supervisor", {}, "FCORREIO", false, false, true, false, false, {SemAcesso}},
    {"no row, silent", "ANA", {}, "FCORREIO", false, false, false, false, false, {}},
    {"no row, with message", "ANA", {}, "FCORREIO", false, false, true, false, false, {SemAcesso}},
    {"another form's row", "ANA", {{"G1", nullptr, "FOUTRO", "TOTAL", "SIM", "SIM"}}, "FCORREIO", false, false, true,
     false, false, {SemAcesso}},
    {"ActionFCORREIO", "ANA", {GrupoTotal}, "ActionFCORREIO", true, true, true, true, true, {}},
    {"actionFCORREIO", "ANA", {GrupoTotal}, "actionFCORREIO", true, true, true, true, true, {}},
    {"ACTION alone is the empty name", "ANA", {{"G1", nullptr, "", "TOTAL", "SIM", "SIM"}}, "ACTION", true, false,
     true, false, true, {}},
    {"total in lower case refuses recording", "ANA", {{"G1", nullptr, "FCORREIO", "total", "SIM", "SIM"}}, "FCORREIO",
     true, false, true, false, false, {SemGravar}},
    {"user row outranks the group row", "ANA",
     {GrupoTotal, {"G1", "ANA", "FCORREIO", "", "SIM", "SIM"}}, "FCORREIO", true, false, true, false, false, {SemGravar}},
    {"user row of another group still decides", "ANA",
     {GrupoTotal, {"G9", "ANA", "FCORREIO", "TOTAL", "NAO", "SIM"}}, "FCORREIO", false, true, true, false, false,
     {SemImprimir}},
    // ZECA's row carries ANA's group: it must not decide for ANA.
    {"another user's row of the same group", "ANA",
     {GrupoTotal, {"G1", "ZECA", "FCORREIO", "CONSULTA", "NAO", "NAO"}}, "FCORREIO", true, true, true, true, true, {}},
    {"only another user's row", "ANA", {{"G1", "ZECA", "FCORREIO", "TOTAL", "SIM", "SIM"}}, "FCORREIO", false, false,
     true, false, false, {SemAcesso}},
    {"all checks off: any matching row grants", "ANA", {{"G1", nullptr, "FCORREIO", nullptr, nullptr, nullptr}},
     "FCORREIO", false, false, true, false, true, {}},
    {"write and print refused: two messages, write first", "ANA",
     {{"G1", nullptr, "FCORREIO", "CONSULTA", "NAO", "SIM"}}, "FCORREIO", true, true, true, true, false,
     {SemGravar, SemImprimir}},
    {"export refused silently", "ANA", {{"G1", nullptr, "FCORREIO", "TOTAL", "SIM", "NAO"}}, "FCORREIO", false, false,
     false, true, false, {}},
    {"export refused with message", "ANA", {{"G1", nullptr, "FCORREIO", "TOTAL", "SIM", "sim"}}, "FCORREIO", false,
     false, true, true, false, {SemExcel}},
};

class Permissao : public MailErpTest {};

TEST_F(Permissao, DecidesByTheUsersRowElseTheGroupsWithItsMessages)
{
    for (const TCasoPermissao &c : Casos) TestLinha::Rodar(c.Descricao, [&] {
        // PRM keeps the rows of the case before, which would otherwise match here too.
        Principal({QStringLiteral("DELETE FROM PRM")});
        std::vector<QString> ins;
        // The six values go into one arg call, which replaces them in a single pass, so a value
        // containing a percent mark and a digit is not taken for a placeholder.
        for (const TLinhaPrm &l : c.Linhas)
            ins.push_back(QStringLiteral("INSERT INTO PRM (EMPCODIGO, GRUNOME, NOME, FORMULARIO, TIPOACESSO, IMPRESSAO, "
                                         "EXCEL) VALUES (1, %1, %2, %3, %4, %5, %6)")
                              .arg(Sql(l.Grupo), Sql(l.Nome), Sql(l.Formulario), Sql(l.TipoAcesso), Sql(l.Impressao),
                                   Sql(l.Excel)));
        if (!ins.empty()) Principal(ins);
        Variaveis().NomeUsuario = QString::fromUtf8(c.Usuario);
        // Recorded calls pile up over the loop; without this the message count below would include
        // earlier cases.
        Servicos->Chamadas.clear();
        // A marker that the function overwrites when it builds its SELECT. If it is still there
        // after the call, no statement was written.
        MemoCOMANDO() = QStringList{QStringLiteral("antes")};

        // The group is G1 in each case, so a row of G9 can match only through the user's name.
        EXPECT_EQ(VerificaPermissao(QStringLiteral("G1"), QString::fromUtf8(c.Formulario), c.Gravar, c.Imprimir,
                                    c.Exibir, c.Excel),
                  c.Esperado);
        const auto m = Servicos->Mensagens();
        // ASSERT, because the loop indexes both lists by this size. Inside the lambda it ends only
        // the current case.
        ASSERT_EQ(m.size(), c.Mensagens.size());
        for (size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(m[i].Texto, QString::fromUtf8(c.Mensagens[i]));
            EXPECT_EQ(m[i].Titulo, QStringLiteral("Alerta"));
            EXPECT_EQ(m[i].Especie, QLatin1Char('A'));
            EXPECT_EQ(m[i].Botoes, TBotoesMensagem{TBotaoMensagem::bmOK});
        }
        // The two names run no statement at all.
        const bool passe = QString::fromUtf8(c.Usuario) == QLatin1String("SUPERVISOR") ||
                           QString::fromUtf8(c.Usuario) == QLatin1String("VYRSISTEMAS");
        // Works in both directions: the two names must leave the marker, and other users,
        // "supervisor" in lower case included, must have replaced it.
        EXPECT_EQ(MemoCOMANDO() == QStringList{QStringLiteral("antes")}, passe);
    });
}

TEST_F(Permissao, StatementQuotesTheNamesAndOrdersByUser)
{
    // The apostrophes in user, group and form must each come out doubled, or the literals would
    // end early.
    Variaveis().NomeUsuario = QStringLiteral("O'HARA");
    // From "ActionF'X  " the prefix and the trailing blanks are dropped and F'X remains, written
    // as 'F''X'. With all four checks off and no matching row the answer is still false.
    EXPECT_FALSE(VerificaPermissao(QStringLiteral("G'1"), QStringLiteral("ActionF'X  "), false, false, false, false));
    // NOME DESC brings rows with a user name ahead of the group rows, whose NOME is NULL. That
    // order lets the user's own row outrank the group's.
    EXPECT_EQ(MemoCOMANDO(), (QStringList{QStringLiteral("SELECT PRM.*"), QStringLiteral("FROM PRM "),
                                          QStringLiteral("WHERE PRM.FORMULARIO = 'F''X'"),
                                          QStringLiteral("AND ( (PRM.GRUNOME = 'G''1') OR (PRM.NOME = 'O''HARA') )"),
                                          QStringLiteral("ORDER BY PRM.NOME DESC")}));
}

}  // namespace
