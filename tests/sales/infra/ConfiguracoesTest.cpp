// The program's settings store and the value the environment configuration takes from it.
#include "Infra.Configuracoes.h"
#include "Infra.DBConfig.EnvironmentVar.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Configuracoes, EnvironmentDefaultPasswordComesFromTheProgramSettings)
{
    // Each test binary runs with a throw-away HOME, so this is a fresh store.
    auto store = TConfiguracoesApp::Padrao();
    EXPECT_EQ(store.get(), TConfiguracoesApp::Padrao().get());
    EXPECT_EQ(store->Arquivo(), TConfiguracoesApp::ArquivoPadrao());
    qunsetenv("DBCONFIG_PASSWORD");
    IDbEngineConfigPtr cfg = TDBConfigEnvironmentVar::New();
    EXPECT_EQ(cfg->Password(), QStringLiteral("plumtiger"));

    store->Gravar(Configuracoes::SenhaPadraoBanco, QStringLiteral("trocada"));
    EXPECT_EQ(cfg->Password(), QStringLiteral("trocada"));
    EXPECT_FALSE(QFileInfo(store->Arquivo()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // A value given by the program wins until it is taken back.
    TDBConfigEnvironmentVar::SetDefaultPassword(QStringLiteral("dada"));
    EXPECT_EQ(cfg->Password(), QStringLiteral("dada"));
    TDBConfigEnvironmentVar::SetDefaultPassword(std::nullopt);
    EXPECT_EQ(cfg->Password(), QStringLiteral("trocada"));

    store->Gravar(Configuracoes::SenhaPadraoBanco, QStringLiteral("plumtiger"));
}
