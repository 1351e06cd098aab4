/*
 * Keeps the local copy of the terms, the digest published by the backend and the user's
 * ACEITOU_TERMOS flag in step. The MD5 of the file links them: ExisteNovoTermo compares it with
 * the published one, and AceitarTermo sends it so that the acceptance names the very text stored
 * here. The order is check, download, accept, because a new version deletes the copy and
 * ObterTermoDeUso has to store the text again before its digest can be sent.
 */
#include "Tarvondo.ValidacaoTermoDeUso.h"

#include "Infra.QueryEngine.h"
#include "Rtl.Hash.h"
#include "Tarvondo.DAO.Parametros.h"
#include "Tarvondo.RequisicaoBackend.h"
#include "Tarvondo.Sessao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <exception>
#include <spdlog/spdlog.h>

TValidacaoTermosDeUso::TValidacaoTermosDeUso(TDadosSessao &aSessao) : FSessao(aSessao) {}

QString TValidacaoTermosDeUso::ArquivoTermo()
{
    const QString pasta = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(pasta).filePath(QStringLiteral("TERMOS DE USO TARVONDO.rtf"));
}

QString TValidacaoTermosDeUso::CalcularHashArquivo(const QString &aArquivo)
{
    QFile f(aArquivo);
    // A missing copy yields no digest, so whatever digest the backend publishes counts as new. A
    // copy that exists but cannot be opened throws instead, so that it is not mistaken for a
    // missing one.
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("terms copy unreadable");
    return Rtl::Md5Hex(f.readAll());
}

void TValidacaoTermosDeUso::GravarAceite(const QString &aValor)
{
    IQueryEnginePtr q = TQueryEngine::New(FSessao.RepositorioLocal());
    q->Reset()
        .Add(QStringLiteral("UPDATE USUARIO SET"))
        .Add(QStringLiteral("ACEITOU_TERMOS = :aceitou"))
        .Add(QStringLiteral("WHERE EMAIL = :email"));
    Tarvondo::DAO::P(*q, "aceitou").SetAsString(aValor);
    Tarvondo::DAO::P(*q, "email").SetAsString(FSessao.Usuario().Email());
    q->Exec(false);
}

bool TValidacaoTermosDeUso::ExisteNovoTermo()
{
    bool resultado = false;
    try {
        const QString local = CalcularHashArquivo(ArquivoTermo());
        IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
        requisicao->Request().Resource(QStringLiteral("/termosDeUso/hashMD5"));
        IResponsePtr resposta = requisicao->Get();
        if (resposta->StatusCode() != 200) return false;
        const nlohmann::json &o = resposta->JSONObject();
        const auto it = o.find("hashMD5");
        // An absent or non-text field becomes an empty string, which the test below treats as no
        // new version, leaving the copy and the flag alone.
        const QString publicado =
            it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        // Hex digits mean the same in either case: a lower-case publication is not a new version.
        if (publicado.isEmpty() || publicado.compare(local, Qt::CaseInsensitive) == 0) return false;
        // Set before the delete and the update, so if GravarAceite throws, the failure is logged
        // and the answer is still true.
        resultado = true;
        // Without the copy, later checks keep reporting a new version until ObterTermoDeUso has
        // stored the text.
        QFile::remove(ArquivoTermo());
        GravarAceite(QStringLiteral("NAO"));
    } catch (const std::exception &) {
        spdlog::info("Não foi possível verificar a existencia de novo termo de uso.");
    }
    return resultado;
}

bool TValidacaoTermosDeUso::ObterTermoDeUso()
{
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(QStringLiteral("/termosDeUso"));
    IResponsePtr resposta = requisicao->Get();
    if (resposta->StatusCode() != 200) return false;
    const QString arquivo = ArquivoTermo();
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    // The old copy is replaced only by commit, which also fails after a write error; that is why
    // the result of write needs no test of its own.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(resposta->RawBytes());
    return f.commit();
}

bool TValidacaoTermosDeUso::AceitarTermo()
{
    const QString md5 = CalcularHashArquivo(ArquivoTermo());
    IRequisicaoBackendPtr requisicao = TRequisicaoBackend::New(FSessao);
    requisicao->Request().Resource(QStringLiteral("/aceitarTermoDeUso/{md5}")).AddUrlSegment(QStringLiteral("md5"), md5);
    IResponsePtr resposta = requisicao->Post();
    if (resposta->StatusCode() != 200) {
        // Stops at the first non-blank byte: a large refusal is not read whole for this.
        const QByteArray &corpo = resposta->RawBytes();
        // An empty body counts as blank too, since all_of is true for an empty range; the status
        // code and its reason then serve as the explanation.
        const bool vazio = std::all_of(corpo.cbegin(), corpo.cend(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
        FMotivoRecusa =
            vazio
                ? CodigoEMotivoStatus(*resposta, QStringLiteral(" "))
                : MotivoDaPlataforma(*resposta);
        return false;
    }
    FMotivoRecusa.clear();
    // The local flag follows the backend: it becomes "SIM" only once the acceptance was recorded
    // there.
    GravarAceite(QStringLiteral("SIM"));
    return true;
}
