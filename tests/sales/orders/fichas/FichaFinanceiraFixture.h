/*
 * Opens the credit sheet on a filled-in customer and puts recorders where it would start programs,
 * open files or wait, so a test can read those calls back from vectors. A test scripts the backend
 * with Listar and Retornar, presses the sheet's buttons through Enviar and Verificar, then
 * compares the list, the folders and the recorded calls. Scripting comes before the click, because
 * the click is what makes the sheet ask the backend.
 */
#pragma once
// The credit sheet of customer 345 for seller 7, with the programs it starts and the files it opens
// recorded and its waits only counted. A local file only where a test sends (the send counter).
#include "FichasFixture.h"

#include "EditVyr.h"
#include "Os.Processo.h"
#include "Rtl.Cp1252.h"
#include "Tarvondo.Cliente.Model.h"
#include "UFICHAFINAN.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

// Records the programs started instead of starting them.
class TProcessosGravador : public Os::IProcessRunner {
public:
    int Executar(const QString &programa, const QStringList &argumentos) override
    {
        // One list per call, the program at index 0 and its arguments after it. Resultado is the
        // exit code handed back, so a test changes it to play a failing program.
        Chamadas.push_back(QStringList{programa} + argumentos);
        return Resultado;
    }
    std::vector<QStringList> Chamadas;
    int Resultado = 0;
};

// The digits fit seller 7 and number 41, one past the ULT_ENV of 40 that SetUp stores.
inline const QString Arquivo = QStringLiteral("r0070000041.fin");
// \xC3 is the single Cp1252 byte of Ã, so the content is compared as encoded bytes. The values are
// the ones SetUp gives the customer and the period.
inline const QByteArray Conteudo = QByteArray("345\r\nOFICINA S\xC3O JO\xC3O\r\nSP\r\nSANTOS\r\n1333334444 / 1344445555\r\n"
                                       "01/11/2026\r\n30/11/2026\r\n");
inline const std::string Sucesso1 = "Solicitação envianda com sucesso, Clique OK ";
inline const std::string Sucesso2 =
    "O Retorno estará disponivel em alguns minutos, clique em verificar retorno em alguns minutos, Clique OK ";
inline const std::string Falha = "ATENÇÃO, erro ocorrido durante o envio do arquivo";

// The raw value of a query parameter.
inline std::string Parametro(const std::string &query, const std::string &nome)
{
    // For "vencodigo=7&filename=b.txt" and filename, eight letters and the equals sign are cut,
    // leaving b.txt. Nothing is percent-decoded, and an absent name gives an empty string.
    for (const QString &par : QString::fromStdString(query).split(QLatin1Char('&')))
        if (par.startsWith(QString::fromStdString(nome) + QLatin1Char('='))) return par.mid(int(nome.size()) + 1).toStdString();
    return {};
}


class FichaFinanceiraTest : public FichasTest {
protected:
    void SetUp() override
    {
        FichasTest::SetUp();
        if (ComBanco()) {
            CriarBanco();
            Exec({QStringLiteral("UPDATE PAR SET ULT_ENV = 40")});
        }
        FCliente.SetIdCliente(TIdCliente{345});
        FCliente.SetNomeRazao(QStringLiteral("OFICINA SÃO JOÃO"));
        FCliente.SetUF(QStringLiteral("SP"));
        FCliente.SetCidade(QStringLiteral("SANTOS"));
        FCliente.SetTelefone1(QStringLiteral("1333334444"));
        FCliente.SetTelefone2(QStringLiteral("1344445555"));
        // The replaced runner is kept so that TearDown can put it back for the tests that follow.
        FAnterior = Os::SetProcessRunner(FProcessos);
        FFicha = std::make_unique<TFFICHAFINAN>(*FTela, FCliente, Sessao());
        FFicha->Esperar = [this](int ms) { FEsperas.push_back(ms); };
        FFicha->Abridor = FAbridor;
        FFicha->show();
        FFicha->DateEditPERINI->SetText(QStringLiteral("01/11/2026"));
        FFicha->DateEditPERFIN->SetText(QStringLiteral("30/11/2026"));
    }
    void TearDown() override
    {
        // The window goes first, while the main window it was built on still exists.
        FFicha.reset();
        Os::SetProcessRunner(FAnterior);
        FichasTest::TearDown();
    }

    // Overridden with false by tests that need no database. UltEnv is only for those that leave it
    // true.
    virtual bool ComBanco() const { return true; }
    QString Trabalho(const QString &nome) const { return FTela->WPATHEXE() + nome; }
    QString Enviados(const QString &nome) const { return FTela->WPATHENVIADOS() + nome; }
    QString Retornos(const QString &nome) const { return FTela->WPATHRETORNOS() + nome; }
    static QByteArray Ler(const QString &caminho)
    {
        // The marker keeps a missing file apart from an empty one.
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    int UltEnv() { return Valor(QStringLiteral("SELECT ULT_ENV FROM PAR")).toInt(); }
    void Enviar() { FFicha->ButtonENVIARSOLICITACAO->click(); }
    void Verificar() { FFicha->ButtonVERIFICARRETORNO->click(); }
    QStringList Lista() const
    {
        QStringList r;
        for (int i = 0; i < FFicha->ListBox1->count(); ++i) r << FFicha->ListBox1->item(i)->text();
        return r;
    }
    // Answers each file name of the list with its scripted reply (404 when none).
    void Retornar(std::map<std::string, HttpReply> arquivos)
    {
        // The map is captured by copy because the handler runs after this call has returned. Its
        // keys are compared with the raw query value, so they must be written percent-encoded.
        FBackend.Peer().Handle("GET", "/tarvondo/retorno/arquivo", [arquivos](const HttpRecordedRequest &r) {
            const auto it = arquivos.find(Parametro(r.Query, "filename"));
            return it == arquivos.end() ? HttpReply{404, "", "text/plain", {}} : it->second;
        });
    }
    void Listar(const std::string &corpo, int status = 200)
    {
        Responder("GET", "/retorno/lista_arquivos", {{status, corpo, "text/plain", {}}});
    }

    TCliente FCliente;
    std::shared_ptr<TProcessosGravador> FProcessos = std::make_shared<TProcessosGravador>();
    std::shared_ptr<Os::IProcessRunner> FAnterior;
    std::shared_ptr<TAbridorGravador> FAbridor = std::make_shared<TAbridorGravador>();
    std::vector<int> FEsperas;
    std::unique_ptr<TFFICHAFINAN> FFicha;
};

