#pragma once
// The order windows on a local file and the loopback backend: messages answered and recorded by a
// script, the connectivity probe pointed at the backend peer and answering online or offline.
#include "../PedidoFixture.h"
#include "../../session/DownloadFixture.h"
#include "Infra.Configuracoes.h"
#include "UiTest.h"
#include "Ui.Messages.h"
#include "LinhaTest.h"

#include <QApplication>
#include <QTest>

class FormsTest : public PedidoTest {
protected:
    void SetUp() override
    {
        PedidoTest::SetUp();
        FMensagens = std::make_shared<Ui::TScriptedMessageService>();
        FEscopo = std::make_unique<Ui::TScopedMessageService>(FMensagens);
        FProvaAntes = TConfiguracoesApp::Padrao()->Ler(Configuracoes::HostProvaConexao);
        TConfiguracoesApp::Padrao()->Gravar(Configuracoes::HostProvaConexao, Q(FBackend.BaseUrl()));
        Online(true);
    }
    void TearDown() override
    {
        QApplication::processEvents();
        FEscopo.reset();
        TConfiguracoesApp::Padrao()->Gravar(Configuracoes::HostProvaConexao, FProvaAntes);
        PedidoTest::TearDown();
    }

    void Online(bool aOnline) { FBackend.Peer().Script("GET", "/generate_204", {HttpReply{aOnline ? 204 : 503, "", "text/plain"}}); }
    int Provas() const { return FBackend.Contar("GET", "/generate_204"); }

    // Shows the window active, so that the focus moves as a user moves it.
    static void Mostrar(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QApplication::processEvents();
    }
    // The focus moves on (as Tab does) and the events it queued run.
    static void Sair(QWidget *para)
    {
        para->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // A key pressed in one field and the field that has the focus afterwards.
    struct TTecla {
        QWidget *De;
        Qt::Key Tecla;
        QWidget *Para;
    };
    static void ConferirTeclas(QWidget &aJanela, const std::vector<TTecla> &aCasos)
    {
        for (const TTecla &c : aCasos) TestLinha::Rodar(S(c.De->objectName()) + " " + std::to_string(c.Tecla), [&] {
            c.De->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(c.De, c.Tecla);
            QApplication::processEvents();
            EXPECT_TRUE(c.Para->hasFocus()) << S(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
            EXPECT_TRUE(aJanela.isVisible());
        });
    }

    // The texts of the messages shown since the last call.
    std::vector<std::string> Mensagens()
    {
        QApplication::processEvents();
        std::vector<std::string> r;
        for (const Ui::TMessage &m : FMensagens->Shown()) r.push_back(S(m.Text));
        FMensagens->Clear();
        return r;
    }
    int Linhas(const QString &aTabela) { return Valor(QStringLiteral("SELECT COUNT(*) FROM ") + aTabela).toInt(); }

    std::shared_ptr<Ui::TScriptedMessageService> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FEscopo;
    QString FProvaAntes;
};
