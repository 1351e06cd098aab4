#include "FormsDbFixture.h"
#include "U_FUNCOES.Grade.h"

void FormsDbTest::SetUp()
{
    MailDbTest::SetUp();
    if (HasFatalFailure())
        return;
    ConfiguraGlobais();
    // Straight to the server: these tests never cut the connection, and the relay costs every round trip.
    Variaveis().CaminhoBanco = QStringLiteral("127.0.0.1/%1:%2").arg(Servidor->Port).arg(CaminhoDados());
    Variaveis().PortaBanco = Servidor->Port;
    Variaveis().CodigoEmpresa = QStringLiteral("1");
    DefinePastaConfiguracao(TempPath());
    // The databases live for the whole program: the tables are made once.
    static bool criadas = false;
    if (!criadas) {
        Direto(QStringLiteral("DADOS.FDB"),
               {QStringLiteral("CREATE TABLE CLI (CODIGO INTEGER NOT NULL PRIMARY KEY, EMPCODIGO INTEGER, "
                               "NOME VARCHAR(40), STATUS VARCHAR(10), LIMITE NUMERIC(15,2), CADASTRO DATE)"),
                QStringLiteral("CREATE TABLE MARCA (CODIGO INTEGER NOT NULL PRIMARY KEY, DESCRICAO VARCHAR(40))")});
        criadas = true;
    }
    DMZ = std::make_unique<TF_DMZ>();
    // The rows of every test, in one statement on the search connection (no attachment more).
    SQLDMZ()->Clear();
    SQLDMZ()->Add(QStringLiteral("EXECUTE BLOCK AS BEGIN "
                                 "DELETE FROM CLI; DELETE FROM MARCA; "
                                 "INSERT INTO CLI VALUES (1, 1, 'ANA', 'ATIVO', 100.50, '2021-03-05'); "
                                 "INSERT INTO CLI VALUES (2, 1, 'BRUNO', 'INATIVO', 0, '2020-01-10'); "
                                 "INSERT INTO CLI VALUES (3, 2, 'ANITA', 'ATIVO', 50, '2021-03-05'); "
                                 "INSERT INTO CLI VALUES (4, 1, 'ANTONIO', NULL, 20, '2019-07-01'); "
                                 "INSERT INTO MARCA VALUES (10, 'BOSCH'); "
                                 "INSERT INTO MARCA VALUES (20, 'NGK'); END"));
    SQLDMZ()->Exec(DMZ->TRV);
}

void FormsDbTest::TearDown()
{
    DMZ.reset();
    DefinePastaConfiguracao(QString());
    MailDbTest::TearDown();
}
