#pragma once
// The main window on a fresh local file, its backend a loopback peer: the login gate is the
// session's real login against that peer, the clock is fixed at 12/12/2026 10:00, the network probe
// and the update check are stand-ins, and ending the program is recorded instead of done.
#include "../../session/SessaoFixture.h"

#include "Rtl.DateTime.h"
#include "Tarvondo.Sessao.h"
#include "U_MENU.h"
#include "Ui.Messages.h"
#include "UiTest.h"

#include "EditVyr.h"

#include <QApplication>
#include <QTabBar>
#include <QTimer>
#include <QDir>
#include <memory>

class MenuTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            FAmbiente.emplace_back(v, qgetenv(v));
            qputenv(v, TempFile(QString::fromLatin1(v)).toUtf8());
        }
        FAceitarRelogio = true;
        FUsuario = BackendPeer::Vendedor();
        CriarBanco();
        // The company the session starts with (code 0 until the opening timer reads the work area's).
        Exec({QStringLiteral("INSERT INTO EMP (WORKSPACE, CODIGO, NOMERAZAO) VALUES ('001', 0, 'DISTRIBUIDORA')")});
        FSessao.reset();
    }
    void TearDown() override
    {
        FMenu.reset();
        FMensagens.reset();
        for (const auto &[v, valor] : FAmbiente) qputenv(v, valor);
        SessaoTest::TearDown();
    }

    static TDateTime Dia(int d, int h = 0, int m = 0) { return Rtl::EncodeDate(2026, 12, d) + Rtl::EncodeTime(h, m, 0, 0); }

    TDependenciasMenu Dependencias()
    {
        TDependenciasMenu d;
        d.Configuracoes = FConfig;
        d.Relogio = [this] { return FAgora; };
        d.PastaTrabalho = TempFile(QStringLiteral("trabalho"));
        d.Login = [this](TDadosSessao &s) {
            ++FLogins;
            return s.AcessarApp(Q(FUsuario.Email), Q(FUsuario.Senha), true, nullptr);
        };
        d.SondaInternet = [this](int &ms) {
            ++FSondagens;
            ms = FTempoSonda;
            return FTempoSonda > 1;
        };
        d.VerificarNovaVersao = [this] { return FNovaVersao; };
        d.Encerrar = [this] { ++FEncerrou; };
        return d;
    }

    // The window created (not shown); its messages go to a scripted service.
    TF_MENU &Criar(TDependenciasMenu d)
    {
        FMensagens = std::make_unique<Ui::TScopedMessageService>(FMsg);
        FMenu = std::make_unique<TF_MENU>(std::move(d));
        return *FMenu;
    }
    TF_MENU &Criar() { return Criar(Dependencias()); }

    // The user known to the backend, with the terms accepted before (no terms window).
    void UsuarioComTermosAceitos()
    {
        FBackend.AddUsuario(FUsuario);
        Exec({QStringLiteral("INSERT INTO USUARIO (ID, EMAIL, CNPJ, ACEITOU_TERMOS) VALUES (1, '%1', '%2', 'SIM')")
                  .arg(Q(FUsuario.Email), Q(FUsuario.Identificacao["cnpj"].get<std::string>()))});
    }

    // Created, shown (at `tamanho`, when given) and through the start-up with the opening timer
    // stopped; the lists loaded.
    TF_MENU &Iniciado(TDependenciasMenu d, QSize tamanho = {})
    {
        UsuarioComTermosAceitos();
        TF_MENU &m = Criar(std::move(d));
        if (tamanho.isValid()) m.resize(tamanho);
        m.show();
        EXPECT_TRUE(m.FormShow());
        m.TimerAtualizarNaAbertura->stop();
        EXPECT_TRUE(TestUi::WaitFor([&] { return m.ListasCarregadas(); }));
        return m;
    }
    TF_MENU &Iniciado() { return Iniciado(Dependencias()); }
    // Started with the reservation window counted in FReservas.
    TF_MENU &IniciadoContandoReservas()
    {
        TDependenciasMenu d = Dependencias();
        d.ReservasAbertas = [this](QWidget *, TDadosSessao &) { ++FReservas; };
        return Iniciado(std::move(d));
    }

    // Statements on the local file through the window's session once it exists.
    void Exec(const std::vector<QString> &sql)
    {
        TDbEngineAbstract *b = FMenu ? FMenu->Sessao().RepositorioLocal() : Sessao().RepositorioLocal();
        for (const QString &s : sql) b->ExecSQL(s);
    }
    QString Valor(const QString &sql)
    {
        return EngineValue(FMenu ? *FMenu->Sessao().RepositorioLocal() : *Sessao().RepositorioLocal(), sql);
    }

    std::vector<QString> Textos() const
    {
        std::vector<QString> r;
        for (const Ui::TMessage &m : FMsg->Shown()) r.push_back(m.Text);
        return r;
    }

    BackendPeer::Usuario FUsuario;
    TDateTime FAgora = Dia(12, 10, 0);
    int FTempoSonda = 120;
    int FSondagens = 0;
    int FLogins = 0;
    int FEncerrou = 0;
    int FReservas = 0;
    bool FNovaVersao = false;
    std::shared_ptr<Ui::TScriptedMessageService> FMsg = std::make_shared<Ui::TScriptedMessageService>();
    std::unique_ptr<Ui::TScopedMessageService> FMensagens;
    std::unique_ptr<TF_MENU> FMenu;
    std::vector<std::pair<const char *, QByteArray>> FAmbiente;
};
