#pragma once
// The main window started on a local file with a few customers, its returns page holding the real
// returns frame, and the link pictures' addresses recorded instead of handed to the desktop.
#include "../menu/MenuFixture.h"

#include "DBCtrlGrid.h"
#include "Tarvondo.Devolucao.Frame.h"
#include "Tarvondo.Relatorio.Saida.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

// The desktop as the tests see it: the addresses it was given.
class TAbridorGravado : public IAbridorArquivo {
public:
    void Abrir(const QUrl &aEndereco, std::function<void()>) override { Abertos.push_back(aEndereco.toString()); }
    std::vector<QString> Abertos;
};

class ClientesMenuTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Exec({QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, CNPJ, CIDADE, UF, TELEFONE1, CELULAR, DESCRICAO_GRUPO, "
                             "ENDERECO_COMPLETO, CARTEIRA, STATUS) VALUES (345, 'OFICINA SÃO JOÃO', '11.222.333/0001-81', "
                             "'CAMPINAS', 'SP', '19 3232-1000', '19 99999-0000', 'OFICINAS', 'RUA A, 10', 'SIM', 'ATIVO')"),
              QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, CARTEIRA, STATUS) VALUES (1200, 'AUTO CENTER', 'SIM', 'INATIVO')"),
              QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, CARTEIRA, STATUS) VALUES (77, 'D''ALMEIDA PEÇAS', 'SIM', 'ATIVO')"),
              QStringLiteral("INSERT INTO CLI (CODIGO, NOMERAZAO, CARTEIRA, STATUS) VALUES (90, 'auto peças lima', 'SIM', 'ATIVO')")});
        FSessao.reset();
    }

    TDependenciasMenu Dependencias()
    {
        TDependenciasMenu d = MenuTest::Dependencias();
        d.FrameDevolucao = [](QWidget *aPagina, TDadosSessao &s, ITelaPrincipal &t) { return new TFrameDevolucao(aPagina, s, t); };
        d.Abridor = FAbridor;
        return d;
    }
    TF_MENU &Iniciado()
    {
        TF_MENU &m = MenuTest::Iniciado(Dependencias());
        QApplication::setActiveWindow(&m);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m));
        return m;
    }

    TFrameDevolucao &Frame(TF_MENU &m) { return *m.TabSheetDevolucao->findChild<TFrameDevolucao *>(); }

    // The names of the customers listed, in list order.
    static std::vector<QString> Nomes(TF_MENU &m)
    {
        std::vector<QString> r;
        TDataSet &ds = *m.CLI();
        for (ds.First(); !ds.Eof(); ds.Next()) r.push_back(ds.FieldByName(QStringLiteral("NOMERAZAO")).AsString());
        ds.First();
        return r;
    }
    // Enter on the customer of that code, from the customers page.
    static void EnterNoCliente(TF_MENU &m, int aCodigo)
    {
        ASSERT_TRUE(m.CLI()->Locate(QStringLiteral("CODIGO"), aCodigo, TLocateOption::loCaseInsensitive));
        m.DBCtrlGridClientes->setFocus();
        QTest::keyClick(m.DBCtrlGridClientes, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The returns stored: "number:kind|regime|customer".
    std::vector<QString> Devolucoes()
    {
        std::vector<QString> r;
        const QString todas = Valor(QStringLiteral(
            "SELECT COALESCE(LIST(CONTROLE || ':' || TIPODEVOLUCAO || '|' || REGIME_CLIENTE || '|' || CLICODIGO, ';'), '') "
            "FROM (SELECT * FROM CSD ORDER BY CONTROLE)"));
        for (const QString &s : todas.split(QLatin1Char(';'), Qt::SkipEmptyParts)) r.push_back(s);
        return r;
    }

    std::shared_ptr<TAbridorGravado> FAbridor = std::make_shared<TAbridorGravado>();
};
