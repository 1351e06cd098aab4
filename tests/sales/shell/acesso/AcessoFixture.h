#pragma once
// A session on a fresh local file with one account at the loopback backend, messages answered by
// script, and the program's end request forgotten between tests.
#include "../../session/SessaoFixture.h"

#include "Ui.Application.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include "UiTest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

inline const QString EmailConta = QStringLiteral("ana@loja.com.br");
inline const QString SenhaConta = QStringLiteral("s3nha");

// Records, for each message, which field was focused and the base colour of a watched field while
// the message showed.
class TMensagensComCampo : public Ui::TScriptedMessageService {
public:
    Ui::TModalResult Show(const Ui::TMessage &m) override
    {
        Fundos.push_back(FCampo ? FCampo->palette().color(QPalette::Base) : QColor());
        return TScriptedMessageService::Show(m);
    }
    void Observar(QWidget *campo) { FCampo = campo; }
    std::vector<QColor> Fundos;

private:
    QWidget *FCampo = nullptr;
};

class AcessoTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        Ui::ResetTerminated();
        FBackend.AddUsuario(BackendPeer::Vendedor());
        if (PrecisaBanco()) CriarBanco();
        FAceitarRelogio = true;
        FMensagens = std::make_shared<TMensagensComCampo>();
        FServico = std::make_unique<Ui::TScopedMessageService>(FMensagens);
    }
    void TearDown() override
    {
        FServico.reset();
        Ui::ResetTerminated();
        SessaoTest::TearDown();
    }
    virtual bool PrecisaBanco() const { return true; }
    // A login as the last start left it: saved with its password on this computer.
    void SalvarLogin()
    {
        ASSERT_TRUE(Sessao().AcessarApp(EmailConta, SenhaConta, true, nullptr));
        FSessao.reset();
    }
    void Entrar() { ASSERT_TRUE(Sessao().AcessarApp(EmailConta, SenhaConta, false, nullptr)); }

    // A call of the registration or authentication service: basic authentication with the
    // settings' credentials, the application's headers, and no user token.
    bool AplicacaoIdentificada(const HttpRecordedRequest &r) const
    {
        TServicos servicos(FConfig);
        const std::string basica =
            "Basic " + (servicos.UsuarioAutenticacaoBasica() + QLatin1Char(':') + servicos.SenhaAutenticacaoBasica()).toUtf8().toBase64().toStdString();
        return r.Header("Authorization") == basica && r.Header("X-App-Name") == "Tarvondo" && r.Header("X-Workspace") == "001" &&
               r.Header("X-App-Key") == S(servicos.AppKey()) && r.Header("X-App-Secret") == S(servicos.AppSecret());
    }
    // A handler that refuses (401) a call that is not identified as the application's.
    HttpPeer::Handler SoAplicacao(HttpPeer::Handler h)
    {
        return [this, h = std::move(h)](const HttpRecordedRequest &r) {
            if (!AplicacaoIdentificada(r)) return HttpReply{401, R"({"error":"aplicacao nao identificada"})", "application/json"};
            return h(r);
        };
    }
    static HttpReply Json(int status, const nlohmann::json &corpo) { return {status, corpo.dump(), "application/json"}; }

    std::vector<QString> Textos() const
    {
        std::vector<QString> t;
        for (const Ui::TMessage &m : FMensagens->Shown()) t.push_back(m.Text);
        return t;
    }

    template <class W>
    static W *Campo(QWidget &janela, const char *nome)
    {
        W *w = janela.findChild<W *>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    static void Digitar(QWidget &janela, const char *nome, const QString &texto) { Campo<QLineEdit>(janela, nome)->setText(texto); }
    static bool Visivel(QWidget &janela, const char *nome) { return Campo<QWidget>(janela, nome)->isVisible(); }
    static bool Habilitado(QWidget &janela, const char *nome) { return Campo<QWidget>(janela, nome)->isEnabled(); }

    std::shared_ptr<TMensagensComCampo> FMensagens;
    std::unique_ptr<Ui::TScopedMessageService> FServico;
};
