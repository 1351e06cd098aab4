#pragma once
// The local file with the current schema, closed, as the schema builder leaves a new one: the
// template each sales test copies instead of running the builder again. The suite builds it once
// (the CTest fixture sales_modelo_local, into the folder TV_LOCAL_MODELO names); a program run
// alone builds its own once per process. Header only: the programs that use it link the sales layers.
#include "FbTestDb.h"
#include "ProcessoDeTeste.h"
#include "Infra.DBConfig.Memory.h"
#include "Infra.DBEngine.h"
#include "Tarvondo.Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace TestSupport {

inline const char *const ArquivoModeloLocal = "modelo.dat";
// Written last: the file beside it is whole.
inline const char *const MarcaModeloLocal = "PRONTO";

// Builds the template into `pasta`, replacing what is there; returns the file's path. The file is
// made as the engine makes it (dialect 3, WIN1252) but without a flush to disk on every commit: the
// builder commits per statement, and the copies are test files. The product's builder brings it to
// the current schema. It is built aside and renamed into place, so that a program copying the
// template meanwhile (another CTest run in the same tree) copies the old one or the new one, whole;
// `antesDeTrocar` runs when the new one is whole and not yet in place.
inline QString ConstroiModeloBancoLocal(const QString &pasta, const std::function<void()> &antesDeTrocar = {})
{
    QDir d(pasta);
    if (!d.mkpath(QStringLiteral(".")))
        throw std::runtime_error("no folder " + pasta.toStdString());
    const QString arquivo = d.filePath(QLatin1String(ArquivoModeloLocal)), marca = d.filePath(QLatin1String(MarcaModeloLocal));
    QTemporaryDir aparte(d.filePath(QStringLiteral(".novo-XXXXXX")));
    if (!aparte.isValid())
        throw std::runtime_error("no folder in " + pasta.toStdString());
    const QString novo = aparte.filePath(QLatin1String(ArquivoModeloLocal));
    TestFb::CreateDatabase(novo);
    {
        IDbEngineConfigPtr cfg = TDBConfigMemory::New();
        cfg->Driver(TDBDriver::FirebirdEmbedded).User(QStringLiteral("SYSDBA")).Database(novo).CharSet(QStringLiteral("WIN1252"));
        std::shared_ptr<TDbEngineAbstract> engine = TDBEngineFactory::Create(cfg);
        struct : ISessaoForcarAtualizacao { void SetForcarAtualizacaoGeralProdutos(bool) override {} } forcar;
        TBancoDeDados(engine.get(), forcar).VerficarBancoDeDados();
    }
    if (antesDeTrocar) antesDeTrocar();
    if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(arquivo).constData()) != 0)
        throw std::runtime_error("cannot put the template in place at " + arquivo.toStdString());
    QFile pronto(marca);
    if (!pronto.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + marca.toStdString());
    return arquivo;
}

// The template's path, never attached: callers copy it (a closed embedded database is a plain file).
inline QString ModeloBancoLocal()
{
    static const QString modelo = [] {
        const QString suite = qEnvironmentVariable("TV_LOCAL_MODELO");
        if (!suite.isEmpty() && QFileInfo::exists(QDir(suite).filePath(QLatin1String(MarcaModeloLocal))))
            return QDir(suite).filePath(QLatin1String(ArquivoModeloLocal));
        // The program's own, gone with it however it ends (its watcher's).
        static QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/tv-local-modelo-XXXXXX"));
        if (!pasta.isValid()) throw std::runtime_error("no folder for the local template");
        if (!TesteProcessos::PastaDoPrograma(QFile::encodeName(pasta.path())))
            throw std::runtime_error("no watcher to remove the local template's folder should the program be cut");
        return ConstroiModeloBancoLocal(pasta.path());
    }();
    return modelo;
}

}  // namespace TestSupport
