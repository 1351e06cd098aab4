// Network time against a loopback SNTP responder. No test sets the machine's clock: the setter is
// the fixture's recorder, or the program's default, which refuses.
#include "SessaoFixture.h"

#include "Rtl.DateTime.h"

#include <QDateTime>

using spdlog::level::err;
using spdlog::level::info;
using spdlog::level::warn;

namespace {
TDateTime Local(int64_t utcMs) { return Rtl::FromQDateTime(QDateTime::fromMSecsSinceEpoch(utcMs).toLocalTime()); }
}  // namespace

TEST_F(SessaoTest, NetworkTimeInLocalTime)
{
    const TDateTime t = TTrueTime::GetDateTime();
    EXPECT_NEAR(t, Local(1797076800000LL), 2.0 / 86400);
    EXPECT_EQ(FSntp.Pedidos(), 1);
    EXPECT_EQ(LinhasLog(info, "Executando função TTrueTime.GetDateTime"), 1);
    EXPECT_EQ(LinhasLog(info, "Conectando com serviço NTP " + FSntp.Host()), 1);
    EXPECT_TRUE(FRelogio.empty());  // reading never sets anything
}

TEST_F(SessaoTest, FirstServerFailsSecondIsUsed)
{
    TTrueTimeConfig c = TTrueTime::Configuracao();
    c.Servidores = {QStringLiteral("127.0.0.1:porta"), Q(FSntp.Host())};
    TTrueTime::Configurar(c);
    EXPECT_NE(TTrueTime::GetDateTime(), 0);
    EXPECT_EQ(LinhasLog(info, "Conectando com serviço NTP 127.0.0.1:porta"), 1);
    EXPECT_EQ(LinhasLog(info, "Conectando com serviço NTP " + FSntp.Host()), 1);
    int falhas = 0;
    for (const auto &[l, t] : FLog->Linhas())
        if (l == err && t.rfind("Falha ao conectar com serviço NTP 127.0.0.1:porta. Erro: ", 0) == 0) ++falhas;
    EXPECT_EQ(falhas, 1);
    EXPECT_EQ(FSntp.Pedidos(), 1);
}

TEST_F(SessaoTest, NoUsableServer)
{
    TTrueTimeConfig c = TTrueTime::Configuracao();
    c.Servidores = {QStringLiteral("[::1"), QStringLiteral("127.0.0.1:0")};
    TTrueTime::Configurar(c);
    EXPECT_EQ(TTrueTime::GetDateTime(), 0);
    EXPECT_FALSE(TTrueTime::UpdateTime());
    EXPECT_EQ(FSntp.Pedidos(), 0);
    EXPECT_EQ(LinhasLog(warn, "Hora do dispositivo não sincronizada."), 0);
    EXPECT_EQ(LinhasLog(info, "Hora do dispositivo sincronizada com sucesso."), 0);
    int falhas = 0;
    for (const auto &[l, t] : FLog->Linhas()) falhas += l == err;
    EXPECT_EQ(falhas, 4);
    EXPECT_TRUE(FRelogio.empty());
}

TEST_F(SessaoTest, UpdateTimeHandsTheNetworkTimeToTheSetter)
{
    FAceitarRelogio = true;
    EXPECT_TRUE(TTrueTime::UpdateTime());
    ASSERT_EQ(FRelogio.size(), 1u);
    EXPECT_NEAR(static_cast<double>(FRelogio[0]), 1797076800000.0, 2000);
    EXPECT_EQ(LinhasLog(info, "Executando função TTrueTime.UpdateTime"), 1);
    EXPECT_EQ(LinhasLog(info, "Hora do dispositivo sincronizada com sucesso."), 1);

    FAceitarRelogio = false;  // the system refuses: the failure path
    EXPECT_FALSE(TTrueTime::UpdateTime());
    EXPECT_EQ(LinhasLog(warn, "Hora do dispositivo não sincronizada."), 1);
}

// The clock used to be set from an unauthenticated UDP answer; by default it is now left alone, and
// since nothing would take the answer no server is asked: one log line says so.
TEST_F(SessaoTest, ByDefaultTheClockIsNeverSetAndNoServerIsAsked)
{
    TTrueTimeConfig c = TTrueTime::Configuracao();
    c.AjustarRelogio = nullptr;  // the program's own setter
    TTrueTime::Configurar(c);
    EXPECT_FALSE(TTrueTime::UpdateTime());
    EXPECT_FALSE(TTrueTime::UpdateTime());
    EXPECT_EQ(FSntp.Pedidos(), 0);
    EXPECT_EQ(LinhasLog(info, "Hora da rede não consultada: o relógio do dispositivo não é ajustado por este programa."), 1);
    EXPECT_EQ(LinhasLog(info, "Executando função TTrueTime.UpdateTime"), 0);
    EXPECT_EQ(LinhasLog(warn, "Hora do dispositivo não sincronizada."), 0);
    EXPECT_FALSE(TTrueTime::RecusarAjuste(1797076800000LL));
    EXPECT_NE(TTrueTime::GetDateTime(), 0);  // reading the network time still asks
    EXPECT_EQ(FSntp.Pedidos(), 1);
}

TEST_F(SessaoTest, SilentForgedOrBrokenAnswersGiveNoTime)
{
    TTrueTimeConfig c = TTrueTime::Configuracao();
    c.TimeoutMs = 300;
    TTrueTime::Configurar(c);
    FAceitarRelogio = true;
    for (auto modo : {SntpPeer::Modo::Silencio, SntpPeer::Modo::OutraOrigem, SntpPeer::Modo::NaoSincronizado,
                      SntpPeer::Modo::Curto}) {
        FSntp.SetModo(modo);
        FLog->Limpar();
        EXPECT_EQ(TTrueTime::GetDateTime(), 0) << static_cast<int>(modo);
        EXPECT_FALSE(TTrueTime::UpdateTime()) << static_cast<int>(modo);
        EXPECT_EQ(LinhasLog(warn, "Hora do dispositivo não sincronizada."), 1);
    }
    EXPECT_TRUE(FRelogio.empty());
}

TEST_F(SessaoTest, TimeServersComeFromTheSettings)
{
    TTrueTime::Configurar({{}, 2000, nullptr});
    // Point the program's own store at the responder; the fixture's store is not the program's.
    auto padrao = TConfiguracoesApp::Padrao();
    const QString antes1 = padrao->Ler(Configuracoes::HostNTP1);
    padrao->Gravar(Configuracoes::HostNTP1, Q(FSntp.Host()));
    EXPECT_NE(TTrueTime::GetDateTime(), 0);
    EXPECT_EQ(LinhasLog(info, "Conectando com serviço NTP " + FSntp.Host()), 1);
    padrao->Gravar(Configuracoes::HostNTP1, antes1);
    EXPECT_EQ(TServicos(FConfig).ServidoresNTP(), (QStringList{QStringLiteral("a.st1.ntp.br"), QStringLiteral("b.st1.ntp.br")}));
}
