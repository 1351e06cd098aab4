/*
 * Lets report tests run end to end without a real printer or dialog and then look at what came
 * out. Each test starts with an emptied CFGREL, company data in the global variables and a fresh
 * F_REL wired to the fake printers. A test may add a settings row with Configura, then has F_REL
 * run a slot of Origem, which calls ImprimeColuna for its lines. Output is read back either from
 * the jobs recorded by the fake printers or, through EmPdf, from a file. The base class's SetUp
 * has to succeed first, since the table and rows go through its database.
 */
#pragma once
// The list-report engine's tests on the ERP's main database: a settings table, a company, printers
// that write PDF files, and a form whose slots print a body.
#include "MailErpFixture.h"
#include "PdfLeitura.h"
#include "Report.Saida.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "UPROGRESSO.h"
#include "U_REL.h"
#include "UiTest.h"
#include "ErpSchema.Data.h"
#include "uAjustesBanco.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSpinBox>
#include <QUrl>

// Printers that write each job into a PDF file of a folder.
class TImpressorasPdf : public IImpressoras {
public:
    explicit TImpressorasPdf(QString pasta) : FPasta(std::move(pasta)) {}
    struct TTrabalho {
        QString Impressora, Titulo, Arquivo;
        int Copias = 0;
    };
    const QStringList Nomes = {QStringLiteral("LASER"), QStringLiteral("MATRICIAL")};
    QString EmUso = QStringLiteral("LASER");
    std::vector<TTrabalho> Trabalhos;
    int Dialogos = 0;
    bool RespostaDialogo = true;

    QString Atual() const override { return EmUso; }
    // An unknown name still changes the printer in use: with MATRICIAL current, asking for "OUTRA"
    // returns false and leaves LASER, the first of Nomes.
    bool Seleciona(const QString &aNome) override
    {
        const bool existe = Nomes.contains(aNome);
        EmUso = existe ? aNome : Nomes.front();
        return existe;
    }
    bool Escolhe(QWidget *) override
    {
        // Counted before the answer, so a cancelled dialog counts too; cancelling keeps EmUso as
        // it was.
        ++Dialogos;
        if (RespostaDialogo) EmUso = QStringLiteral("MATRICIAL");
        return RespostaDialogo;
    }
    void Imprime(const Report::TCanvas &aCanvas, int aCopias, const QString &aTitulo) override
    {
        // Numbered from the jobs already recorded: after two jobs the next file is trabalho3.pdf.
        const QString arquivo = QDir(FPasta).filePath(QStringLiteral("trabalho%1.pdf").arg(Trabalhos.size() + 1));
        // A failed assertion returns from this method alone, so the job goes unrecorded and its
        // number is used again.
        ASSERT_TRUE(Report::GravaPdf(aCanvas, arquivo, aTitulo));
        Trabalhos.push_back({EmUso, aTitulo, arquivo, aCopias});
    }

private:
    QString FPasta;
};

inline QByteArray Le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A form whose slots print the body.
class TOrigem : public QObject {
    Q_OBJECT
public:
    int Linhas = 2;
    int Chamadas = 0;
    std::function<void()> Antes;

public slots:
    void Relatorio()
    {
        // Counted before Antes runs, so a call whose Antes throws is still seen.
        ++Chamadas;
        if (Antes) Antes();
        for (int i = 1; i <= Linhas; ++i) {
            ImprimeColuna(10, QStringLiteral("LINHA%1").arg(i), 0, kColunaAposAnterior, 1, kSemLinhasRel, 0, 0);
            ImprimeColuna(8, QStringLiteral("V%1").arg(i), 1, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        }
    }
    void Falha() { throw Exception(QStringLiteral("corpo falhou")); }
};

class Relatorio : public MailErpTest {
protected:
    void SetUp() override
    {
        MailErpTest::SetUp();
        if (HasFatalFailure()) return;
        // Kept for the whole program, because a second CREATE TABLE would fail. It turns true only
        // after the creation, so a failed attempt is tried again by the next test.
        static bool criada = false;
        if (!criada) {
            QStringList colunas;
            for (const auto &t : ErpSchema::ErpTabelas())
                if (t.Nome == QLatin1String("CFGREL"))
                    for (const auto &c : t.Colunas) colunas << c.Nome + QLatin1Char(' ') + c.Tipo;
            ASSERT_FALSE(colunas.isEmpty());
            Principal({QStringLiteral("CREATE TABLE CFGREL (%1)").arg(colunas.join(QStringLiteral(", ")))});
            criada = true;
        }
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        TVariaveis &v = Variaveis();
        v.VersaoSistema = QStringLiteral("05/11/2026");
        v.AreaTrabalho = QStringLiteral("001");
        v.Terminal = QStringLiteral("T01");
        v.PastaTemp = TempFile(QStringLiteral("tmp"));
        QDir().mkpath(v.PastaTemp);
        v.DadosEmpresa = {.NOMERAZAO = QStringLiteral("AUTOPECAS QUVA LTDA"), .CNPJ = QStringLiteral("12.345.678/0001-90"),
                          .IE = QStringLiteral("123456"), .LOGRADOURO = QStringLiteral("RUA DAS FLORES "),
                          .NUMERO = QStringLiteral("100"), .BAIRRO = QStringLiteral("CENTRO"), .CEP = QStringLiteral("80000-000"),
                          .CIDADE = QStringLiteral("CURITIBA"), .UF = QStringLiteral("PR"), .DDD = QStringLiteral("41"),
                          .TELEFONE1 = QStringLiteral("3333-4444"), .EMAIL = QStringLiteral("contato@quva.com.br")};
        F_REL = new TF_REL;
        // The fixture keeps its own pointer, with the concrete type, so that tests can read
        // Trabalhos and Dialogos.
        Impressoras = std::make_shared<TImpressorasPdf>(TempPath());
        F_REL->Impressoras = Impressoras;
    }
    void TearDown() override
    {
        delete F_REL.data();
        MailErpTest::TearDown();
    }

    // A settings row written straight.
    void Configura(const QString &nome, const QString &colunas, const QString &valores)
    {
        // The values go in as raw SQL, so text needs its own quotes and must match the extra
        // columns in number and order. A column already in the fixed list cannot be passed again.
        Principal({QStringLiteral("INSERT INTO CFGREL (DESCRICAO, TAMANHOPAPEL, MARGEM, TAMANHOFONTE, ORIENTACAO, "
                                  "EXIBEDATAHORA, EXIBELOGO, EXIBECABECEMP, EXIBENRPAG, EXIBENOMEREL, EXIBEUSUARIO, "
                                  "CORFONTE%1) VALUES ('%2', 'A4', '1', '8', 'RETRATO', 'SIM', 'SIM', 'SIM', 'SIM', "
                                  "'SIM', 'SIM', 'PRETO'%3)")
                       .arg(colunas.isEmpty() ? QString() : QStringLiteral(", ") + colunas, nome,
                            valores.isEmpty() ? QString() : QStringLiteral(", ") + valores)});
    }
    // The report as a PDF file of the working folder, through the e-mail path.
    QByteArray EmPdf(const QString &nome, const QString &metodo = QStringLiteral("Relatorio"))
    {
        F_REL->WENVIAREMAIL = QStringLiteral("SIM");
        F_REL->WNOMEARQEMAIL = QStringLiteral("saida.pdf");
        F_REL->GeraRelatorio(&Origem, nome, metodo, 8, 1, {}, {});
        const QByteArray pdf = Le(TempFile(QStringLiteral("saida.pdf")));
        // Removed so that a later run that writes nothing gives empty bytes, not the previous
        // report.
        QFile::remove(TempFile(QStringLiteral("saida.pdf")));
        return pdf;
    }
    QString Cfg(const QString &coluna, const QString &nome)
    {
        const auto v = ColunaPrincipal(QStringLiteral("SELECT %1 FROM CFGREL WHERE DESCRICAO = '%2'").arg(coluna, nome));
        // The marker tells a missing row from an empty value.
        return v.empty() ? QStringLiteral("<sem linha>") : v.front();
    }

    // GoogleTest builds a new fixture for each test, so Linhas and Chamadas start again at 2 and
    // 0.
    TOrigem Origem;
    std::shared_ptr<TImpressorasPdf> Impressoras;
};
