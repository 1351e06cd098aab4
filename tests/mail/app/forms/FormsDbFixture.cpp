#include "FormsDbFixture.h"
#include "U_FUNCOES.Grade.h"

void FormsDbTest::SetUp()
{
    MailDbTest::SetUp();
    if (HasFatalFailure())
        return;
    ConfiguraGlobais();
    Variaveis().CodigoEmpresa = QStringLiteral("1");
    DefinePastaConfiguracao(TempPath());
    const QString banco = QStringLiteral("DADOS.FDB");
    // The databases live for the whole program: the tables are made once.
    static bool criadas = false;
    if (!criadas) {
        Direto(banco, {QStringLiteral("CREATE TABLE CLI (CODIGO INTEGER NOT NULL PRIMARY KEY, EMPCODIGO INTEGER, "
                                      "NOME VARCHAR(40), STATUS VARCHAR(10), LIMITE NUMERIC(15,2), CADASTRO DATE)"),
                       QStringLiteral("CREATE TABLE MARCA (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(40))")});
        criadas = true;
    }
    Direto(banco, {QStringLiteral("DELETE FROM CLI"), QStringLiteral("DELETE FROM MARCA"),
                   QStringLiteral("INSERT INTO CLI VALUES (1, 1, 'ANA', 'ATIVO', 100.50, '2021-03-05')"),
                   QStringLiteral("INSERT INTO CLI VALUES (2, 1, 'BRUNO', 'INATIVO', 0, '2020-01-10')"),
                   QStringLiteral("INSERT INTO CLI VALUES (3, 2, 'ANITA', 'ATIVO', 50, '2021-03-05')"),
                   QStringLiteral("INSERT INTO CLI VALUES (4, 1, 'ANTONIO', NULL, 20, '2019-07-01')"),
                   QStringLiteral("INSERT INTO MARCA VALUES (10, 'BOSCH')"),
                   QStringLiteral("INSERT INTO MARCA VALUES (20, 'NGK')")});
    DMZ = std::make_unique<TF_DMZ>();
}

void FormsDbTest::TearDown()
{
    DMZ.reset();
    DefinePastaConfiguracao(QString());
    MailDbTest::TearDown();
}
