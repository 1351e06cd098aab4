#pragma once
// The returns tab and its windows on a fresh local file: the customer and products of the return
// fixture (products active, in pieces), messages answered by script, and a stand-in main window.
#include "../DevolucaoFixture.h"
#include "TelaPrincipalFalsa.h"

#include "DBCtrlGrid.h"
#include "Tarvondo.Devolucao.Frame.h"
#include "Ui.Messages.h"
#include "UiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <memory>

class DevolucaoTelaTest : public DevolucaoTest {
protected:
    void SetUp() override
    {
        DevolucaoTest::SetUp();
        Exec({QStringLiteral("UPDATE PRO SET STATUS = 'ATIVO', PRO_EMB = 0, PRO_UNI = 'PC', PRO_MAR = 'BOSCH'")});
        FMensagens = std::make_shared<Ui::TScriptedMessageService>();
        FServico = std::make_unique<Ui::TScopedMessageService>(FMensagens);
    }
    void TearDown() override
    {
        FFrame.reset();
        QApplication::processEvents();  // failures shown later land in this test's service
        FServico.reset();
        DevolucaoTest::TearDown();
    }

    // The tab as the main window makes it, not yet loaded.
    TFrameDevolucao &Frame()
    {
        if (!FFrame) {
            FFrame = std::make_unique<TFrameDevolucao>(FTela.Pagina(TPaginaPrincipal::TabSheetDevolucao), Sessao(), FTela, FRelogio);
            FTela.Janela()->show();
            FTela.Janela()->activateWindow();
            EXPECT_TRUE(TestUi::WaitFor([&] { return FTela.Janela()->isActiveWindow(); }));
        }
        return *FFrame;
    }
    // The tab as it is shown: loaded with rows.
    TFrameDevolucao &Aberto()
    {
        Frame().PesquisarDevolucao(0, true);
        return *FFrame;
    }
    std::vector<int> Numeros()
    {
        std::vector<int> r;
        TDataSet &ds = Frame().DataSetDevolucao();
        if (!ds.Active()) return r;
        for (int i = 0; i < ds.RecordCount(); ++i) {
            TDataSet::TRowScope linha(ds, i);
            r.push_back(ds.FieldByName(QStringLiteral("CONTROLE")).AsInteger());
        }
        return r;
    }
    QStringList Textos()
    {
        QStringList r;
        for (const Ui::TMessage &m : FMensagens->Shown()) r << m.Text;
        return r;
    }
    // Waits for n messages (failures of handlers show once the event is over).
    bool Mensagens(int n) { return TestUi::WaitFor([&] { return FMensagens->Count() >= n; }); }
    void MarcarEnviada(int n) { Exec({QStringLiteral("UPDATE CSD SET DATAENVIO = CURRENT_TIMESTAMP WHERE CONTROLE = %1").arg(n)}); }

    // A stored return with lines of the products given (quantity 1 each).
    int Devolucao(std::initializer_list<int> produtos = {})
    {
        std::unique_ptr<TDevolucao> d = NovaGravada();
        for (int p : produtos) Linha(*d, p, 1);
        return d->Controle();
    }
    QToolButton *Imagem(int painel, const char *nome)
    {
        return Frame().DBCtrlGridDevolucao->Painel(painel)->findChild<QToolButton *>(QString::fromLatin1(nome));
    }
    void Clicar(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    int Selecionada() { return Frame().DevolucaoSelecionada() ? Frame().DevolucaoSelecionada()->Controle() : 0; }
    QStringList Campo(TDataSet &ds, const char *nome)
    {
        QStringList r;
        for (int i = 0; i < ds.RecordCount(); ++i) {
            TDataSet::TRowScope linha(ds, i);
            r << ds.FieldByName(QString::fromLatin1(nome)).DisplayText();
        }
        return r;
    }
    void Tecla(QWidget *w, Qt::Key k)
    {
        w->setFocus();
        QTest::keyClick(w, k);
    }

    std::shared_ptr<Ui::TScriptedMessageService> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FServico;
    TTelaPrincipalFalsa FTela;
    // The clock the tab is made with.
    TRelogio FRelogio = RelogioDoSistema();
    std::unique_ptr<TFrameDevolucao> FFrame;
};
