/*
 * Gives each test a session whose outside dependencies are local and predictable. SetUp fills the
 * settings and replaces process-wide state (system identification, clock setter, log sinks), and
 * TearDown takes the sink and the setter out again. The session itself is built only when Sessao()
 * is first called, so a test can still change settings or place the local file before that. Exec,
 * Coluna and Valor all go through Sessao(), so using one of them also creates the session.
 */
#pragma once
// A session on a fresh program folder: its local file "tarvondo.dat" made by the schema builder, its
// settings in a temporary ini file pointing every service at the loopback backend, the time servers
// at a loopback SNTP responder, and the log lines captured.
#include "../infra/InfraDbFixture.h"
#include "../infra/ProgramFolderFixture.h"
#include "BackendPeer.h"
#include "Infra.Configuracoes.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.InfoIP.h"
#include "Infra.SysInfo.h"
#include "ModeloBancoLocal.h"
#include "SntpPeer.h"
#include "Tarvondo.Database.h"
#include "Tarvondo.Sessao.h"
#include "TempDir.h"
#include "Utils.TrueTime.h"

#include "Ds.DataSet.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <QFile>
#include <QTemporaryDir>
#include <mutex>
#include <vector>

inline std::string S(const QString &s) { return s.toStdString(); }
inline QString Q(const std::string &s) { return QString::fromStdString(s); }

// Every log line of the process while the fixture lives: level and text.
class TLinhasLog : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::pair<spdlog::level::level_enum, std::string>> Linhas()
    {
        // Takes the lock the base sink holds while logging, and returns a copy, so callers can
        // iterate while other threads log.
        std::lock_guard guard(mutex_);
        return FLinhas;
    }
    void Limpar()
    {
        std::lock_guard guard(mutex_);
        FLinhas.clear();
    }

protected:
    // Runs with mutex_ already held by the base sink, so locking it here would deadlock. The
    // payload is only a view of the logger's buffer, hence the copy into a string.
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        FLinhas.emplace_back(msg.level, std::string(msg.payload.data(), msg.payload.size()));
    }
    void flush_() override {}

private:
    std::vector<std::pair<spdlog::level::level_enum, std::string>> FLinhas;
};

// Both stored in the settings and used directly by tests to scramble values, so the session can
// read back what a test wrote.
inline const QString ChaveTeste = QStringLiteral("Kx7#pQ2@mZ9wLt");

class SessaoTest : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        SystemInfo.fAppVersion = QStringLiteral("2.4.1");
        SystemInfo.fHostName = QStringLiteral("balcao-01");
        SystemInfo.fUserName = QStringLiteral("ana");
        SystemInfo.fOSVersion = QStringLiteral("Debian GNU/Linux 12");

        FConfig = std::make_shared<TConfiguracoesApp>(TempFile(QStringLiteral("config/App.Tarvondo.ini")));
        FConfig->Gravar(Configuracoes::HostBackend, Q(FBackend.BaseUrl()));
        FConfig->Gravar(Configuracoes::HostServicoIP, Q(FBackend.BaseUrl()));
        FConfig->Gravar(Configuracoes::ChaveCriptografia, ChaveTeste);
        FConfig->Gravar(Configuracoes::AppKey, AppKey());
        FConfig->Gravar(Configuracoes::AppSecret, AppSecret());
        TMyIP::LimparUltimaResposta();

        FRelogio.clear();
        // The time is recorded before the answer is given, so refused attempts count in FRelogio
        // too.
        TTrueTime::Configurar({{Q(FSntp.Host())}, 2000, [this](int64_t ms) {
                                   FRelogio.push_back(ms);
                                   return FAceitarRelogio;
                               }});
        FSntp.SetTempo(1797076800000LL);  // 12/12/2026 12:00:00 UTC

        FLog = std::make_shared<TLinhasLog>();
        spdlog::default_logger()->sinks().push_back(FLog);
    }

    void TearDown() override
    {
        auto &sinks = spdlog::default_logger()->sinks();
        // Removes this fixture's sink by pointer identity; otherwise the process-wide logger would
        // keep one more sink after each test.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), FLog), sinks.end());
        FSessao.reset();
        // The setter installed in SetUp captures this, so it must be dropped before the fixture
        // object dies.
        TTrueTime::Configurar({});
        TMyIP::LimparUltimaResposta();
        ProgramFolderTest::TearDown();
    }

    // 5 + 59 = 64 characters; the secret below has 128 + 4 + 124 = 256.
    static QString AppKey() { return QStringLiteral("TARV_") + QString(59, QLatin1Char('k')); }
    static QString AppSecret() { return QString(128, QLatin1Char('s')) + QStringLiteral("!#$&") + QString(124, QLatin1Char('9')); }

    TDadosSessao &Sessao()
    {
        // After FSessao.reset() the next call builds a new session, which invalidates references
        // and engine pointers taken from the old one.
        if (!FSessao) FSessao = std::make_unique<TDadosSessao>(QStringLiteral("001"), FConfig);
        return *FSessao;
    }

    // The local file with the current schema in the program folder, before the session attaches it:
    // a copy of the suite's template.
    void CriarBanco()
    {
        // QFile::copy never overwrites, so this fails if the file already exists. A failed ASSERT
        // leaves only this helper, not the calling test.
        ASSERT_TRUE(QFile::copy(TestSupport::ModeloBancoLocal(), TempFile(QStringLiteral("tarvondo.dat"))));
    }

    void Exec(const std::vector<QString> &sql)
    {
        for (const QString &s : sql) Sessao().RepositorioLocal()->ExecSQL(s);
    }
    std::vector<QString> Coluna(const QString &sql) { return EngineColumn(*Sessao().RepositorioLocal(), sql); }
    QString Valor(const QString &sql) { return EngineValue(*Sessao().RepositorioLocal(), sql); }

    int LinhasLog(spdlog::level::level_enum nivel, const std::string &texto)
    {
        int n = 0;
        // Level and whole text must match; messages with a variable tail need their own loop over
        // Linhas().
        for (const auto &[l, t] : FLog->Linhas())
            if (l == nivel && t == texto) ++n;
        return n;
    }

    BackendPeer FBackend;
    SntpPeer FSntp;
    std::shared_ptr<TConfiguracoesApp> FConfig;
    std::unique_ptr<TDadosSessao> FSessao;
    std::shared_ptr<TLinhasLog> FLog;
    std::vector<int64_t> FRelogio;
    // Read at each call of the setter, so a test can switch between acceptance and refusal midway.
    bool FAceitarRelogio = false;
};
