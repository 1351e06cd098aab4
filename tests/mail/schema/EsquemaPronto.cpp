#include "EsquemaPronto.h"
#include "ErpPassos.h"
#include "FbTestDb.h"
#include "ProcessoDeTeste.h"
#include "Rtl.Exception.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace TestErp {

namespace {

const char *const Arquivos[] = {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"};
// Written last: the folder holds the three databases whole.
const char *const Marca = "PRONTO";

void Constroi(const QDir &pasta)
{
    ErpSchema::ConstroiBancosLocais(pasta.filePath(QStringLiteral("ERP.FDB")), pasta.filePath(QStringLiteral("ERPIMG.FDB")),
                                    pasta.filePath(QStringLiteral("ERPLOG.FDB")),
                                    [](const QString &arquivo) { TestFb::AsyncWrites(arquivo); });
}

}  // namespace

void ConstroiEsquemaPronto(const QString &pasta, const std::function<void()> &antesDeTrocar)
{
    QDir d(pasta);
    if (!d.mkpath(QStringLiteral(".")))
        throw Exception(QStringLiteral("no folder ") + pasta);
    // Built aside and each renamed into place: a program copying them meanwhile copies whole files.
    QTemporaryDir aparte(d.filePath(QStringLiteral(".novo-XXXXXX")));
    if (!aparte.isValid())
        throw Exception(QStringLiteral("no folder in ") + pasta);
    Constroi(QDir(aparte.path()));
    if (antesDeTrocar) antesDeTrocar();
    for (const char *n : Arquivos) {
        const QString novo = aparte.filePath(QLatin1String(n)), arquivo = d.filePath(QLatin1String(n));
        if (std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(arquivo).constData()) != 0)
            throw Exception(QStringLiteral("cannot put in place ") + arquivo);
    }
    QFile marca(d.filePath(QLatin1String(Marca)));
    if (!marca.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("cannot write ") + marca.fileName());
}

QString EsquemaPronto()
{
    static QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/tv-erp-pronto-XXXXXX"));
    static const bool feito = [] {
        // Gone with the program however it ends.
        if (!pasta.isValid() || !TesteProcessos::PastaDoPrograma(QFile::encodeName(pasta.path()))) return false;
        // The copy the suite built once (its CTest fixture) when there is one, copied so that no
        // two processes attach one file; a program run alone builds its own.
        const QString suite = qEnvironmentVariable("TV_ERP_PRONTO");
        if (!suite.isEmpty() && QFileInfo::exists(QDir(suite).filePath(QLatin1String(Marca)))) {
            for (const char *n : Arquivos)
                TestFb::CopyDatabase(QDir(suite).filePath(QLatin1String(n)), pasta.filePath(QLatin1String(n)));
        } else {
            Constroi(QDir(pasta.path()));
        }
        return true;
    }();
    if (!feito) throw Exception(QStringLiteral("no folder for the built ERP databases"));
    return pasta.path() + QLatin1Char('/');
}

void PoeEsquemaPronto(const QString &conexao)
{
    const QString arquivo = conexao.section(QLatin1Char(':'), 1);
    QString nome;  // the built database whose name the file's name ends with
    for (const char *n : {"ERP.FDB", "ERPIMG.FDB", "ERPLOG.FDB"})
        if (arquivo.endsWith(QLatin1String(n), Qt::CaseInsensitive)) nome = QString::fromLatin1(n);
    if (nome.isEmpty()) throw Exception(QStringLiteral("no built database for ") + arquivo);
    QFile modelo(EsquemaPronto() + nome);
    QFile destino(arquivo);
    if (!modelo.open(QIODevice::ReadOnly) || !destino.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("cannot put the built database in place of ") + arquivo);
    const QByteArray bytes = modelo.readAll();
    if (destino.write(bytes) != bytes.size() || !destino.flush())
        throw Exception(QStringLiteral("cannot write ") + arquivo);
}

}  // namespace TestErp
