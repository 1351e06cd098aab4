#pragma once
// The main window on a local file with a small catalogue: an old product, two new ones (one in
// promotion), one out of the range and one inactive; stock and codes scrambled with a key under
// which "5" scrambles below "0".
#include "../menu/MenuFixture.h"

#include "DBGridVyr.h"
#include "Erp.Crypto.h"
#include "Infra.Configuracoes.h"
#include "Tarvondo.FrameGridProdutosBase.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

class CatalogoTest : public MenuTest {
protected:
    static inline const QString Chave = QStringLiteral("7q#Lk");

    void SetUp() override
    {
        MenuTest::SetUp();
        FConfig->Gravar(Configuracoes::ChaveCriptografia, Chave);
        // `dtc` and the promotion's dates in `extra` are SQL expressions.
        auto produto = [](int codigo, const char *fab, const char *des, const char *apl, const char *mar, const char *dtc,
                          const char *extra, const char *status) {
            return QStringLiteral("INSERT INTO PRO (CODIGO, PRO_FAB, PRO_DES, PRO_APL, PRO_MAR, PRO_PVN, PRO_PACOTE, PRO_DTC, STATUS%1) "
                                  "VALUES (%2, '%3', '%4', '%5', '%6', %7, %7, %8, '%9'%10)")
                .arg(QString::fromLatin1(extra).isEmpty() ? QString() : QStringLiteral(", INICIOPROMOCAO, FINALPROMOCAO, PRECOPROMOCAOFUTURO"))
                .arg(codigo)
                .arg(QString::fromUtf8(fab), QString::fromUtf8(des), QString::fromUtf8(apl), QString::fromUtf8(mar))
                .arg(codigo)
                .arg(QString::fromLatin1(dtc), QString::fromLatin1(status), QString::fromLatin1(extra));
        };
        // Two clocks read these dates: the program's and the server's CURRENT_DATE, the machine's.
        // The program's is set to the machine's day, and every date below follows that day.
        FAgora = Rtl::DateOf(Rtl::Now()) + Rtl::EncodeTime(10, 0, 0, 0);
        Exec({produto(10, "100", "BOMBA D''AGUA", "GOL G5 1.0 / gol g6", "BOSCH", "'2025-01-01'", "", "ATIVO"),
              produto(20, "120", "BOMBA DE COMBUSTIVEL", "PALIO FIRE", "BOSCH", "CURRENT_DATE - 13", "", "ATIVO"),
              produto(30, "125", "FILTRO DE OLEO BOMBA", "GOL G6", "MANN", "CURRENT_DATE - 24",
                      ", CURRENT_DATE - 11, CURRENT_DATE + 48, 25", "ATIVO"),
              produto(40, "130", "VELA", "", "NGK", "'2020-01-01'", "", "ATIVO"),
              produto(50, "140", "BOMBA ANTIGA", "GOL", "BOSCH", "'2020-01-01'", "", "INATIVO"),
              QStringLiteral("UPDATE PRO SET SAIUDELINHA = 'SIM' WHERE CODIGO = 40"),
              Estoque(1, 10, Erp::Criptografar(QStringLiteral("5"), Chave)),
              Estoque(2, 20, Erp::Criptografar(QStringLiteral("0"), Chave)),
              Estoque(3, 30, Erp::Criptografar(QStringLiteral("abc"), Chave)),
              Estoque(4, 40, QStringLiteral("0")),
              QStringLiteral("INSERT INTO PROCO (ID, PROCODIGO, CODIGOORIGINAL) VALUES (1, 10, %1)")
                  .arg(Rtl::QuotedStr(Erp::Criptografar(QStringLiteral("9X'1"), Chave))),
              QStringLiteral("INSERT INTO PROPART (ID, PROCODIGO, CODIGOPARTIDA) VALUES (1, 20, %1)")
                  .arg(Rtl::QuotedStr(Erp::Criptografar(QStringLiteral("AB-1"), Chave))),
              QStringLiteral("INSERT INTO PROCS (ID, PROCODIGO, PROCODIGOSIM, STATUS) VALUES (1, 10, 50, 'ATIVO')"),
              QStringLiteral("INSERT INTO PROCS (ID, PROCODIGO, PROCODIGOSIM, STATUS) VALUES (2, 10, 20, 'ATIVO')"),
              QStringLiteral("INSERT INTO PROCS (ID, PROCODIGO, PROCODIGOSIM, STATUS) VALUES (3, 20, 10, 'INATIVO')")});
    }

    static QString Estoque(int id, int codigo, const QString &valor)
    {
        return QStringLiteral("INSERT INTO ESTOQUESALDO (ID, PROCODIGO, ESTOQUE) VALUES (%1, %2, %3)").arg(id).arg(codigo).arg(Rtl::QuotedStr(valor));
    }

    // Started and active, so that the edits take the focus.
    TF_MENU &Pronto()
    {
        TF_MENU &m = Iniciado();
        m.activateWindow();
        EXPECT_TRUE(TestUi::WaitFor([&] { return m.isActiveWindow(); }));
        return m;
    }
    TF_MENU &ProntoCliente()
    {
        FUsuario.Identificacao["tipoUsuario"] = "cliente";
        return Pronto();
    }

    // The PRO_FAB column of the product list (or of another list of products), in its order.
    static QStringList Codigos(TF_MENU &m) { return Codigos(*m.PRO()); }
    static QStringList Codigos(TDataSet &ds)
    {
        QStringList r;
        for (int i = 1; i <= ds.RecordCount(); ++i) {
            ds.SetRecNo(i);
            r << ds.FieldByName(QStringLiteral("PRO_FAB")).AsString();
        }
        return r;
    }
    static QString Atual(TF_MENU &m, const char *campo = "PRO_FAB")
    {
        return m.PRO()->FieldByName(QString::fromLatin1(campo)).AsString();
    }
    static void Opcao(TF_MENU &m, const QString &opcao) { m.ComboBoxOpcPesq->setCurrentText(opcao); }
    static void Digitar(QLineEdit *e, const QString &texto)
    {
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, texto);
    }
    static void Enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
    static TDBGridVyr *GradeProdutos(TF_MENU &m) { return m.GridProdutos()->DBGrid(); }
};
