/*
 * Stands in for the main window so that the returns tab can be tested without the real one. One
 * hidden page is built for each enum value up to the returns tab, all on a single window, and
 * activating a page shows it and hides the others. Activations and call origins are appended to
 * public lists that tests read afterwards. The remaining queries answer with empty, false or null
 * values.
 */
#pragma once
// The main window as the returns tab sees it: its pages, the controls the journey sets, and a record
// of the pages activated and the origins set.
#include "Tarvondo.TelaPrincipal.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <map>
#include <vector>

class TTelaPrincipalFalsa : public ITelaPrincipal {
public:
    TTelaPrincipalFalsa()
    {
        FJanela.resize(1280, 800);
        for (int i = 0; i <= static_cast<int>(TPaginaPrincipal::TabSheetDevolucao); ++i) {
            // The window owns the page as its parent; the map keeps only a plain pointer.
            auto *p = new QWidget(&FJanela);
            p->setFocusPolicy(Qt::StrongFocus);
            p->setGeometry(0, 0, 1280, 800);
            p->hide();
            FPaginas[static_cast<TPaginaPrincipal>(i)] = p;
        }
        FLabelGuiaClientes = new QLabel(Pagina(TPaginaPrincipal::GuiaClientes));
        FEditProLocaliza1 = new QLineEdit(Pagina(TPaginaPrincipal::GuiaProdutos));
        FEditPesquisaAplicacao = new QLineEdit(Pagina(TPaginaPrincipal::GuiaProdutos));
        FEditPesquisaAplicacao->move(0, 40);
        AtivarTabSheeet(TPaginaPrincipal::TabSheetDevolucao);
        // Forgets the activation made just above, so the list holds only what happens after
        // construction.
        Ativadas.clear();
    }

    QWidget *Janela() override { return &FJanela; }
    void AtivarTabSheeet(TPaginaPrincipal aPagina) override
    {
        for (auto &[pagina, w] : FPaginas)
            w->setVisible(pagina == aPagina);
        Ativa = aPagina;
        Ativadas.push_back(aPagina);
    }
    // A page past the returns tab has no entry, and at() throws for it instead of adding a null.
    QWidget *Pagina(TPaginaPrincipal aPagina) override { return FPaginas.at(aPagina); }
    void SetOrigemChamadaCliente(TOrigemChamadaCliente aOrigem) override { OrigensCliente.push_back(aOrigem); }
    void SetOrigemChamadaProduto(TOrigemChamadaProduto aOrigem) override { OrigensProduto.push_back(aOrigem); }
    QLabel *labelGuiaClientes() override { return FLabelGuiaClientes; }
    QLineEdit *EditProLocaliza1() override { return FEditProLocaliza1; }
    QLineEdit *EditPesquisaAplicacao() override { return FEditPesquisaAplicacao; }
    // Null: code tested with this window has no product data set to read.
    TDataSet *PRO() override { return nullptr; }
    QString EDITAPLICACAO() override { return {}; }
    QString vNomeEmpresa() override { return {}; }
    QString WPATHEXE() override { return {}; }
    QString WPATHFOTOS() override { return {}; }
    QString WPATHPROM() override { return {}; }
    QString WPATHRETORNOS() override { return {}; }
    QString WPATHENVIADOS() override { return {}; }
    bool WCONEXAOSERVICO() override { return false; }
    bool WCONEXAOEMAIL() override { return false; }

    TPaginaPrincipal Ativa = TPaginaPrincipal::GuiaProdutos;
    std::vector<TPaginaPrincipal> Ativadas;
    std::vector<TOrigemChamadaCliente> OrigensCliente;
    std::vector<TOrigemChamadaProduto> OrigensProduto;

private:
    QWidget FJanela;
    std::map<TPaginaPrincipal, QWidget *> FPaginas;
    QLabel *FLabelGuiaClientes;
    QLineEdit *FEditProLocaliza1;
    QLineEdit *FEditPesquisaAplicacao;
};
