// The composer's writing and reading of CORREIO rows on the log database.
#include "ComposicaoFixture.h"
#include "Rtl.SysUtils.h"
#include "UCORREIO.Gravacao.h"
#include "U_FUNCOES.Banco.h"
#include "U_FUNCOES.h"
#include "u_DmLog.h"
#include "LinhaTest.h"

#include <algorithm>

namespace {

class Gravacao : public ComposicaoTest {
protected:
    static TCorreioComposto Mensagem(const QString &controle = QString())
    {
        TCorreioComposto c;
        c.Controle = controle;
        c.Prioridade = QStringLiteral("NORMAL");
        c.Titulo = QStringLiteral("REUNIAO");
        c.Corpo = QByteArrayLiteral("{\\rtf1 Sala 2}");
        c.Texto = QStringLiteral("Sala 2");
        return c;
    }
};

TEST_F(Gravacao, BlankNumberDrawsFromTheLogDatabaseSkippingNumbersInUse)
{
    // The generator lives beside CORREIO: the main database has none.
    EXPECT_THROW(ProximoGenerator(QStringLiteral("SEQ_CORREIOCONTROLE")), Exception);
    // Numbers 1 and 2 are in use, 2 by another company: both are skipped.
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 1, 'X')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (2, 2, 'Y')")});
    EXPECT_EQ(GravaCorreioComposto(Mensagem(), {QStringLiteral("BETO")}, QString()), std::vector<int>{3});
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 X/-"), QStringLiteral("2 Y/-"), QStringLiteral("3 BETO/-")}));
}

TEST_F(Gravacao, OneUserGetsTheWholeRowInOneStatement)
{
    EXPECT_EQ(GravaCorreioComposto(Mensagem(QStringLiteral("40")), {QStringLiteral("BETO")}, QString()),
              std::vector<int>{40});
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT EMPCODIGO || '|' || DEUSRNOME || '|' || USUARIO || '|' || TITULO || '|' || "
                                       "PRIORIDADE || '|' || IDLIDA || '|' || OBSERVACOES || '|' || "
                                       "IIF(DATA = CURRENT_DATE, 'hoje', 'outro') || '|' || COALESCE(TR, '-') "
                                       "FROM CORREIO")),
              std::vector<QString>{QStringLiteral("1|ANA|ANA|REUNIAO|NORMAL|NAO LIDA|Sala 2|hoje |-")});
    EXPECT_EQ(ColunaLog(QStringLiteral("SELECT CAST(OBSERVACOES2 AS VARCHAR(100)) FROM CORREIO")),
              std::vector<QString>{QStringLiteral("{\\rtf1 Sala 2}")});
}

TEST_F(Gravacao, GroupOfThreeInactiveIncludedConsecutiveNumbersOneTransaction)
{
    const QStringList membros = MembrosGrupo(QStringLiteral("G1"));
    EXPECT_EQ(membros, (QStringList{QStringLiteral("ANA"), QStringLiteral("BETO"), QStringLiteral("CAIO")}));
    EXPECT_EQ(GravaCorreioComposto(Mensagem(), membros, QStringLiteral("G1")), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 ANA/G1"), QStringLiteral("2 BETO/G1"),
                                              QStringLiteral("3 CAIO/G1")}));
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
}

TEST_F(Gravacao, AGroupSkipsNumbersInUseInsideItsBlock)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (1, 2, 'X')")});
    EXPECT_EQ(GravaCorreioComposto(Mensagem(), MembrosGrupo(QStringLiteral("G1")), QStringLiteral("G1")),
              (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(Linhas(), (std::vector<QString>{QStringLiteral("1 ANA/G1"), QStringLiteral("2 X/-"),
                                              QStringLiteral("3 CAIO/G1"), QStringLiteral("4 BETO/G1")}));
}

// A number typed for a group message goes to its first member; the numbers drawn for the others
// never repeat it, wherever it falls against the block they are drawn in.
TEST_F(Gravacao, AGroupWithATypedNumberDrawsOthersAroundIt)
{
    struct TCaso {
        const char *Digitado;
        std::vector<int> Numeros;
    };
    const TCaso casos[] = {{"1", {1, 3, 2}}, {"2", {2, 1, 3}}, {"9", {9, 1, 2}}};
    for (const TCaso &c : casos) TestLinha::Rodar(c.Digitado, [&] {
        Log({QStringLiteral("DELETE FROM CORREIO"), QStringLiteral("ALTER SEQUENCE SEQ_CORREIOCONTROLE RESTART WITH 0")});
        EXPECT_EQ(GravaCorreioComposto(Mensagem(QString::fromLatin1(c.Digitado)), MembrosGrupo(QStringLiteral("G1")),
                                       QStringLiteral("G1")),
                  c.Numeros);
        const QStringList membros = {QStringLiteral("ANA"), QStringLiteral("BETO"), QStringLiteral("CAIO")};
        std::vector<QString> esperadas;
        std::vector<std::pair<int, QString>> pares;
        for (size_t i = 0; i < c.Numeros.size(); ++i) pares.emplace_back(c.Numeros[i], membros[int(i)]);
        std::sort(pares.begin(), pares.end());
        for (const auto &[n, m] : pares) esperadas.push_back(QStringLiteral("%1 %2/G1").arg(n).arg(m));
        EXPECT_EQ(Linhas(), esperadas);
    });
}

TEST_F(Gravacao, AFailureOnTheSecondMemberWritesNothing)
{
    const QStringList membros = MembrosGrupo(QStringLiteral("G2"));
    ASSERT_EQ(membros, (QStringList{QStringLiteral("DINO"), UsuarioFalha(), QStringLiteral("EVA")}));
    EXPECT_THROW(GravaCorreioComposto(Mensagem(), membros, QStringLiteral("G2")), Exception);
    EXPECT_TRUE(Linhas().empty());
    EXPECT_FALSE(dmLog()->TransacaoAtiva(Variaveis().BancoLog));
}

TEST_F(Gravacao, ATypedNumberInUseIsRefusedAndNothingWritten)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, PARAUSRNOME) VALUES (2, 7, 'Y')")});
    try {
        GravaCorreioComposto(Mensagem(QStringLiteral("7")), {QStringLiteral("BETO")}, QString());
        FAIL() << "aceitou um controle em uso";
    } catch (const EControleEmUso &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Já existe registro com este controle!"));
    }
    EXPECT_EQ(Linhas(), std::vector<QString>{QStringLiteral("7 Y/-")});
}

struct TCasoVisivel {
    const char *Usuario;
    const char *Controle;
    int Linhas;
};

TEST_F(Gravacao, AStoredMessageIsShownOnlyToItsSenderRecipientAndSupervisorsOfTheCompany)
{
    Log({QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (1, 10, 'BETO', 'CAIO')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (1, 11, 'ANA', 'BETO')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (1, 12, 'BETO', 'ANA')"),
         QStringLiteral("INSERT INTO CORREIO (EMPCODIGO, CONTROLE, DEUSRNOME, PARAUSRNOME) VALUES (2, 13, 'ANA', 'ANA')")});
    const std::vector<TCasoVisivel> casos = {
        {"ANA", "10", 0},        {"ANA", "11", 1},          {"ANA", "12", 1},       {"ANA", "13", 0},
        {"BETO", "10", 1},       {"SUPERVISOR", "10", 1},   {"VYRSISTEMAS", "10", 1}, {"SUPERVISOR", "13", 0},
        {"ANA", "99", 0},        {"SUPERVISOR", "", 0},     {"SUPERVISOR", "1 OR 1=1", 0},
        {"SUPERVISOR", "10A", 0}, {"SUPERVISOR", "12345678901", 0},
    };
    for (const TCasoVisivel &c : casos) TestLinha::Rodar(std::string(c.Usuario) + " " + c.Controle, [&] {
        Variaveis().NomeUsuario = QString::fromUtf8(c.Usuario);
        LimpaComandoSQL();
        EXPECT_EQ(PesquisaCorreioVisivel(QString::fromUtf8(c.Controle)), c.Linhas);
        if (c.Linhas == 0 && !ControleValido(QString::fromUtf8(c.Controle))) {
            EXPECT_EQ(TextoComandoSQL(), QString());
        }
    });
}

}  // namespace
