/*
 * Encodes typed rows into the byte stream a download step reads, wraps them in replies carrying
 * the server's time, and drives a whole download against the peer that serves them. Linhas and
 * CodigosOriginais only shape rows and leave the encoding to Fluxo. A test scripts its replies on
 * FStream, calls Rodar, and then reads the outcome from the reports, the synchronisation rows and
 * the request headers. Rodar has to run on the main thread, since the reports are delivered there
 * and its loop is what lets them through.
 */
#pragma once
// A session on a fresh local file whose backend is a loopback peer streaming data sets, and a helper
// that runs the download thread to its end while the main thread serves its reports.
#include "SessaoFixture.h"
#include "StreamPeer.h"
#include "Tarvondo.Database.Update.h"

#include "Ds.Stream.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariant>

// A copy of one progress report. It is filled by position in Rodar, so the fields must stay in the
// order of the callback's arguments.
struct TRelato {
    TTabelaSincronismo Tabela;
    QString Mensagem;
    int Total;
    bool Avancar;
    TEstagioSincronismo Estagio;
};

// A data set in the download stream: columns by name and kind, rows of values (invalid: null).
inline QByteArray Fluxo(const std::vector<std::pair<QString, TFieldType>> &aColunas,
                        const std::vector<std::vector<QVariant>> &aLinhas)
{
    TDataSet ds;
    // All fields have to be defined before CreateDataSet, and rows can only be added after it.
    for (const auto &[nome, tipo] : aColunas) ds.AddFieldDef(nome, tipo);
    ds.CreateDataSet();
    ds.AppendRows([&](TRowWriter &w) {
        for (const auto &linha : aLinhas) {
            // Values are matched to columns by position. A row may be shorter than the column list
            // but not longer, as the column's type is looked up without a bounds check.
            for (size_t i = 0; i < linha.size(); ++i) {
                const int c = static_cast<int>(i);
                const QVariant &v = linha[i];
                // Only a QVariant without a type becomes null. One that holds an empty QString is
                // valid and is written as text.
                if (!v.isValid()) w.SetNull(c);
                else switch (aColunas[i].second) {
                    case TFieldType::ftInteger:
                    case TFieldType::ftLargeint: w.SetInt(c, v.toLongLong()); break;
                    // Dates are passed as numbers too. A QDate inside the QVariant would not
                    // convert and would end up as 0.
                    case TFieldType::ftFloat:
                    case TFieldType::ftDate:
                    case TFieldType::ftDateTime: w.SetDouble(c, v.toDouble()); break;
                    case TFieldType::ftCurrency: w.SetCurrency(c, Currency::FromDouble(v.toDouble())); break;
                    default: w.SetString(c, v.toString()); break;
                    }
            }
            w.Post();
        }
    });
    return TCborDataSetEncoder::Encode(ds);
}

inline StreamReply Resposta(const QByteArray &aCorpo, const std::string &aServidor = "12/12/2026 10:00:00")
{
    StreamReply r;
    r.Body = aCorpo.toStdString();
    // The server's time, under the same header name that CabecalhosEnviados reads back from the
    // requests.
    r.Headers = {{"X-DataHora-Sincronismo", aServidor}};
    return r;
}

// PROCO rows: codes 1..n, each with one original code.
inline QByteArray CodigosOriginais(int n, int primeiro = 1, const QString &sufixo = {})
{
    std::vector<std::vector<QVariant>> linhas;
    linhas.reserve(static_cast<size_t>(n));
    // The codes start at primeiro: n = 3, primeiro = 5 and sufixo "x" give 5 to 7 with "ORI-5x" to
    // "ORI-7x". A second download can thus overlap the first with changed texts.
    for (int i = primeiro; i < primeiro + n; ++i) linhas.push_back({i, QStringLiteral("ORI-%1%2").arg(i).arg(sufixo)});
    return Fluxo({{QStringLiteral("PROCODIGO"), TFieldType::ftInteger}, {QStringLiteral("CODIGOORIGINAL"), TFieldType::ftString}},
                 linhas);
}

// The backend's parameters ("/parametros"), every key the step reads and one it does not know.
inline nlohmann::json Parametros()
{
    // The value types are mixed: numbers with and without decimals, yes/no settings as "SIM" and
    // "NAO", and one count sent as the text "3".
    return {{"perc_desc_avista", 5.5},
            {"perc_desc_aprazo", 2.25},
            {"perc_desc_avista_varejo", 3},
            {"perc_desc_aprazo_varejo", 1.5},
            {"dif_max_perc_per", 10},
            {"vlr_min_faturamento", 150.75},
            {"vlr_min_desc_atacado", 1000},
            {"vlr_min_desc_men_atacado", 500},
            {"vlr_maximo_cupom", 99.9},
            {"vlr_alerta_cupom", 80},
            {"qtde_maxima_item_cupom", 7},
            {"mensagem_orcamento", "Validade de 5 dias"},
            {"msg_primeiro_cliente", "Bem-vindo"},
            {"msg_cliente_preco_fora_estado", "Fora do estado"},
            {"msg_sobre_frete_cliente", "Frete gratis"},
            {"msg_requisitos_sistema", "Linux"},
            {"coluna_preco_cliente", "PRECO_LIQ_AVISTA"},
            {"envio_ped_tarvondo_assinc", "SIM"},
            {"liberar_garantia_cliente", "SIM"},
            {"liberar_devolucao_cliente", "NAO"},
            {"liberar_garantia_representante", "NAO"},
            {"liberar_devolucao_representante", "SIM"},
            {"saldo_produto_habilitar_reserva", "3"},
            {"chave_desconhecida", "ignorada"}};
}

// One row per entry of a step's data set: every field the step reads, null unless given.
inline QByteArray Linhas(TTabelaSincronismo aTabela, const std::vector<std::map<QString, QVariant>> &aLinhas)
{
    std::vector<std::pair<QString, TFieldType>> colunas;
    // Columns come from the step's own definition, so the data set follows a change there without
    // an edit here.
    for (const TColunaPasso &c : PassoDownload(aTabela).Colunas) {
        if (c.Campo.isEmpty()) continue;
        bool ja = false;
        // One field may feed several columns but can appear only once in the data set; the first
        // column that names it sets its type.
        for (const auto &[n, t] : colunas) ja = ja || n == c.Campo;
        if (ja) continue;
        const TFieldType t = c.Tipo == TTipoCampoPasso::Inteiro     ? TFieldType::ftInteger
                             : c.Tipo == TTipoCampoPasso::Flutuante ? TFieldType::ftFloat
                             : c.Tipo == TTipoCampoPasso::Data      ? TFieldType::ftDate
                             : c.Tipo == TTipoCampoPasso::DataHora  ? TFieldType::ftDateTime
                                                                    : TFieldType::ftString;
        colunas.push_back({c.Campo, t});
    }
    // The field that names a row in its report may be one that no column takes.
    const QString &campoLinha = PassoDownload(aTabela).CampoLinha;
    bool temCampoLinha = false;
    for (const auto &[n, t] : colunas) temCampoLinha = temCampoLinha || n == campoLinha;
    if (!temCampoLinha) colunas.push_back({campoLinha, TFieldType::ftString});
    std::vector<std::vector<QVariant>> linhas;
    for (const auto &valores : aLinhas) {
        std::vector<QVariant> l;
        for (const auto &[n, t] : colunas) {
            // A field the caller leaves out becomes an invalid QVariant and so a null. A key that
            // matches no column is dropped without notice, so a misspelt name shows up as a null.
            const auto it = valores.find(n);
            l.push_back(it == valores.end() ? QVariant() : it->second);
        }
        linhas.push_back(std::move(l));
    }
    return Fluxo(colunas, linhas);
}

class DownloadTest : public SessaoTest {
protected:
    void SetUp() override
    {
        SessaoTest::SetUp();
        // Both addresses lead to the same peer, so either route ends up in FStream's recorded
        // requests.
        FConfig->Gravar(Configuracoes::HostBackend, Q(FStream.BaseUrl()));
        FConfig->Gravar(Configuracoes::HostServicoIP, Q(FStream.BaseUrl()));
        CriarBanco();
        auto u = std::make_unique<TUsuario>();
        u->SetTipo(TTipoUsuario::Vendedor);
        u->SetEmail(QStringLiteral("ana@loja.com.br"));
        Sessao().SetUsuario(std::move(u));
    }

    // Runs the items given (all when empty) and returns the end message.
    QString Rodar(std::vector<QString> aSomente, std::vector<TRelato> *aRelatos = nullptr,
                  TDateTime *aDataUltima = nullptr)
    {
        // Lives on the stack while the callbacks capture locals by reference, so the thread must
        // have ended before this method returns.
        TAtualizacaoBancoLocal t(Sessao());
        t.SetSomente(std::move(aSomente));
        if (aRelatos)
            t.SetOnProgressoAtualizacao([this, aRelatos](TTabelaSincronismo tb, const QString &m, int total, bool av,
                                                         TEstagioSincronismo e) {
                aRelatos->push_back({tb, m, total, av, e});
                // The hook gets the stored copy, so it must not add to the same vector, which
                // could move the element it is looking at.
                if (FAoRelatar) FAoRelatar(aRelatos->back());
            });
        QString fim;
        bool terminou = false;
        t.SetProcOnTerminate([&](const QString &m) {
            // The end message must arrive on the main thread, not on the worker.
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            fim = m;
        });
        t.SetProcOnFinish([&] { terminou = true; });
        t.Atualizar();
        // The second call comes while the first run may still be going; the checks below have to
        // hold in spite of it.
        t.Atualizar();
        // The loop handles events in slices of up to 20 ms instead of just waiting, because the
        // worker's reports need the main thread to process them. It gives up after 120000 ms, two
        // minutes, so a stuck download fails the test rather than hanging it.
        QElapsedTimer relogio;
        relogio.start();
        while (!t.isFinished() && relogio.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(t.wait(1000));
        EXPECT_TRUE(terminou);
        EXPECT_TRUE(t.ThreadTerminou());
        EXPECT_TRUE(t.NotificarTerminoAoUsuario());
        // Read only after the wait, when the worker no longer changes it.
        if (aDataUltima) *aDataUltima = t.DataUltimaAtualizacao();
        return fim;
    }

    // SINCRONISMOS rows of a table, oldest first: "STATUS|TOTAL_REG|INICIO_EM|DETALHE_STATUS".
    std::vector<QString> Sincronismos(const QString &aTabela)
    {
        // In SQL, joining with a null gives null, so a row missing any of the four values comes
        // back as null and not as a partial text.
        return Coluna(QStringLiteral("SELECT STATUS || '|' || TOTAL_REG || '|' || INICIO_EM || '|' || DETALHE_STATUS "
                                     "FROM SINCRONISMOS WHERE NOMETABELA = '%1' ORDER BY ID")
                          .arg(aTabela));
    }

    std::vector<std::string> CabecalhosEnviados(const std::string &aCaminho)
    {
        std::vector<std::string> r;
        // One entry per request in the order the peer recorded them, which shows what time each
        // download of a path sent along.
        for (const auto &q : FStream.Requests("/tarvondo" + aCaminho)) r.push_back(q.Header("X-DataHora-Sincronismo"));
        return r;
    }

    // Built with the fixture object, before SetUp runs, so its address is there to be written into
    // the configuration.
    StreamPeer FStream;
    std::function<void(const TRelato &)> FAoRelatar;  // runs on the main thread after each report is kept
};
