// The per-row costs of reading stock: the scrambler key comes from the program settings at every
// read. Baseline: a TIniFile read, which opens and parses the file each time; the settings store
// reads it again only when it changed.
#include "Erp.Crypto.h"
#include "Infra.Configuracoes.h"
#include "Rtl.IniFiles.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString ArquivoDeConfiguracoes(QTemporaryDir &dir)
{
    const QString arquivo = dir.filePath(QStringLiteral("App.Tarvondo.ini"));
    TConfiguracoesApp c(arquivo);
    c.Gravar(Configuracoes::HostBackend, QStringLiteral("api.distribuidora.com.br"));
    c.Gravar(Configuracoes::HostServicoIP, QStringLiteral("ip-api.com"));
    c.Gravar(Configuracoes::ChaveCriptografia, QStringLiteral("Kx7#pQ2@mZ9wLt"));
    c.Gravar(Configuracoes::AppKey, QStringLiteral("TARV_") + QString(59, QLatin1Char('k')));
    c.Gravar(Configuracoes::AppSecret, QString(256, QLatin1Char('s')));
    return arquivo;
}

}  // namespace

static void BM_ChaveLidaPorTIniFile(benchmark::State &state)
{
    QTemporaryDir dir;
    TIniFile ini(ArquivoDeConfiguracoes(dir));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Segredos"), QStringLiteral("ChaveCriptografia"), QString()));
}
BENCHMARK(BM_ChaveLidaPorTIniFile);

static void BM_ChaveLidaPelasConfiguracoes(benchmark::State &state)
{
    QTemporaryDir dir;
    TConfiguracoesApp c(ArquivoDeConfiguracoes(dir));
    for (auto _ : state) benchmark::DoNotOptimize(c.Ler(Configuracoes::ChaveCriptografia));
}
BENCHMARK(BM_ChaveLidaPelasConfiguracoes);

static void BM_DescriptografarEstoque(benchmark::State &state)
{
    const QString chave = QStringLiteral("Kx7#pQ2@mZ9wLt");
    const QString estoque = Erp::Criptografar(QStringLiteral("1234,5"), chave);
    for (auto _ : state) benchmark::DoNotOptimize(Erp::Descriptografar(estoque, chave));
}
BENCHMARK(BM_DescriptografarEstoque);

BENCHMARK_MAIN();
