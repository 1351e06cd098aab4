// The list-report engine on the ERP's main database: its settings row, where the pages go, header
// and footer, the print routines, the spreadsheet mode and the settings dialog.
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
#include <zip.h>

namespace {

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
    bool Seleciona(const QString &aNome) override
    {
        const bool existe = Nomes.contains(aNome);
        EmUso = existe ? aNome : Nomes.front();
        return existe;
    }
    bool Escolhe(QWidget *) override
    {
        ++Dialogos;
        if (RespostaDialogo) EmUso = QStringLiteral("MATRICIAL");
        return RespostaDialogo;
    }
    void Imprime(const Report::TCanvas &aCanvas, int aCopias, const QString &aTitulo) override
    {
        const QString arquivo = QDir(FPasta).filePath(QStringLiteral("trabalho%1.pdf").arg(Trabalhos.size() + 1));
        ASSERT_TRUE(Report::GravaPdf(aCanvas, arquivo, aTitulo));
        Trabalhos.push_back({EmUso, aTitulo, arquivo, aCopias});
    }

private:
    QString FPasta;
};

QByteArray Le(const QString &arquivo)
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
        QFile::remove(TempFile(QStringLiteral("saida.pdf")));
        return pdf;
    }
    QString Cfg(const QString &coluna, const QString &nome)
    {
        const auto v = ColunaPrincipal(QStringLiteral("SELECT %1 FROM CFGREL WHERE DESCRICAO = '%2'").arg(coluna, nome));
        return v.empty() ? QStringLiteral("<sem linha>") : v.front();
    }

    TOrigem Origem;
    std::shared_ptr<TImpressorasPdf> Impressoras;
};

TEST(RelatorioNomes, TitleAndPdfNameFromTheReportName)
{
    const TDateTime quando = Rtl::EncodeDate(2026, 3, 7) + Rtl::EncodeTime(9, 5, 0, 0);
    const struct {
        const char *Nome, *Titulo, *Pdf;
    } casos[] = {
        {"FCORREIO - LISTAGEM DE CORREIO INTERNO", "LISTAGEM DE CORREIO INTERNO", "LISTAGEM DE CORREIO INTERNO_20260307_0905.PDF"},
        {"SEM HIFEN", "SEM HIFEN", "SEM HIFEN_20260307_0905.PDF"},
        {"A - B - C", "B - C", "B - C_20260307_0905.PDF"},
        {"X-  ", "", "_20260307_0905.PDF"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Nome);
        EXPECT_EQ(ParteDoNome(QString::fromUtf8(c.Nome), 100), QString::fromUtf8(c.Titulo));
        EXPECT_EQ(NomeArquivoPdf(QString::fromUtf8(c.Nome), quando), QString::fromUtf8(c.Pdf));
    }
    // At most 60 characters after the hyphen, then trimmed.
    const QString longo = QStringLiteral("R -") + QString(59, QLatin1Char('A')) + QStringLiteral(" BBBB");
    EXPECT_EQ(NomeArquivoPdf(longo, quando), QString(59, QLatin1Char('A')) + QStringLiteral("_20260307_0905.PDF"));
}

TEST_F(Relatorio, FirstListingInsertsTheRowLaterOnesKeepIt)
{
    TestUi::TModalScript roteiro;
    QString arquivo1 = TempFile(QStringLiteral("um.pdf")), arquivo2 = TempFile(QStringLiteral("dois.pdf"));
    for (const QString &arquivo : {arquivo1, arquivo2})
        roteiro.On<TOpcoesImpressao>([arquivo](TOpcoesImpressao &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Opções de impressão"));
            d.rbArquivo->setChecked(true);
            d.editArquivo->setText(arquivo);
            d.btnOK->click();
        });
    const QString nome = QStringLiteral("FCORREIO - LISTAGEM DE CORREIO INTERNO");
    F_REL->GeraRelatorio(&Origem, QStringLiteral("fcorreio - listagem de correio interno"), QStringLiteral("Relatorio"),
                         9, 0, {}, {});
    EXPECT_FALSE(F_REL->WConfigurado);
    EXPECT_EQ(ColunaPrincipal(QStringLiteral(
                  "SELECT EMPCODIGO || '|' || DESCRICAO || '|' || TAMANHOPAPEL || '|' || MARGEM || '|' || TAMANHOFONTE || '|' || "
                  "ORIENTACAO || '|' || EXIBEDATAHORA || EXIBELOGO || EXIBECABECEMP || EXIBENRPAG || EXIBENOMEREL || "
                  "EXIBEUSUARIO || '|' || OCULTAPREVIA || '|' || CORFONTE || '|' || COALESCE(LOCALIMP, '-') FROM CFGREL")),
              std::vector<QString>{QStringLiteral("1|") + nome + QStringLiteral("|A4|1|9|PAISAGEM|SIMSIMSIMSIMSIMSIM|NAO|PRETO|-")});
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 12, 1, {}, {});
    EXPECT_TRUE(F_REL->WConfigurado);
    EXPECT_EQ(ColunaPrincipal(QStringLiteral("SELECT TAMANHOFONTE || ORIENTACAO FROM CFGREL")),
              std::vector<QString>{QStringLiteral("9PAISAGEM")});
    EXPECT_EQ(Origem.Chamadas, 2);
    EXPECT_EQ(roteiro.Pending(), 0);
    // The stored row holds: A4 landscape both times, the body in the stored size.
    for (const QString &a : {arquivo1, arquivo2}) {
        const QString info = PdfInfo(Le(a));
        EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString();
    }
    EXPECT_EQ(F_REL->WTAMANHOFONTE, 9);
}

TEST_F(Relatorio, OutputByTheFirstMatchingRow)
{
    const QString nome = QStringLiteral("REL - SAIDA");
    const QString titulo = QStringLiteral("Relatório ERP Quva - ") + nome;
    struct TCaso {
        const char *Descricao;
        QString Colunas, Valores;
        bool Auto;
        std::vector<bool> Respostas;  // to the printing question
        std::function<void(TestUi::TModalScript &)> Janelas;
        std::vector<QString> Impressoras;  // printer of each job
        int Copias;
        int Perguntas;
        QString EmUsoDepois = QStringLiteral("LASER");  // a printer chosen in its dialog stays in use
    };
    const auto previa = [](bool imprime, bool salva) {
        return [imprime, salva](TestUi::TModalScript &r) {
            r.On<Report::TPrevia>([imprime, salva](Report::TPrevia &p) {
                EXPECT_EQ(p.windowTitle(), QStringLiteral("Visualizador de relatório - REL - SAIDA"));
                EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
                EXPECT_EQ(p.BotaoImprimir()->isVisibleTo(&p), imprime);
                EXPECT_EQ(p.BotaoSalvar()->isVisibleTo(&p), salva);
                p.accept();
            });
        };
    };
    const auto opcoes = [](QRadioButton *TOpcoesImpressao::*botao, std::function<void(TestUi::TModalScript &)> depois) {
        return [botao, depois](TestUi::TModalScript &r) {
            r.On<TOpcoesImpressao>([botao](TOpcoesImpressao &d) {
                (d.*botao)->setChecked(true);
                d.btnOK->click();
            });
            if (depois) depois(r);
        };
    };
    const std::vector<TCaso> casos = {
        {"printer set, no preview: direct, printer put back", "LOCALIMP, OCULTAPREVIA, QTDECOPIAS", "'MATRICIAL', 'SIM', 3",
         false, {}, {}, {QStringLiteral("MATRICIAL")}, 3, 0},
        {"printer set, preview on, automatic: direct", "LOCALIMP, OCULTAPREVIA", "'MATRICIAL', 'NAO'", true, {}, {},
         {QStringLiteral("MATRICIAL")}, 1, 0},
        {"printer set, preview: Sim prints", "LOCALIMP, OCULTAPREVIA", "'MATRICIAL', 'NAO'", false, {true},
         previa(true, true), {QStringLiteral("MATRICIAL")}, 1, 1},
        {"printer set, preview: Não prints nothing", "LOCALIMP, OCULTAPREVIA, NAOIMPPREV, NAOSALVARPREV",
         "'MATRICIAL', 'NAO', 'SIM', 'SIM'", false, {false}, previa(false, false), {}, 0, 1},
        {"no printer, no preview: the printer in use", "OCULTAPREVIA", "'SIM'", false, {}, {}, {QStringLiteral("LASER")}, 1, 0},
        {"no printer, preview: setup, then preview", "OCULTAPREVIA", "'NAO'", false, {},
         opcoes(&TOpcoesImpressao::rbPrevia, previa(true, true)), {}, 0, 0},
        {"otherwise (NULL): setup, printer through its dialog", "", "", false, {},
         opcoes(&TOpcoesImpressao::rbImpressora, {}), {QStringLiteral("MATRICIAL")}, 1, 0, QStringLiteral("MATRICIAL")},
        {"otherwise (other text): setup cancelled prints nothing", "OCULTAPREVIA", "'TAL'", false, {},
         [](TestUi::TModalScript &r) { r.On<TOpcoesImpressao>([](TOpcoesImpressao &d) { d.btnCancelar->click(); }); },
         {}, 0, 0},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.Descricao);
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        Configura(nome, c.Colunas, c.Valores);
        Impressoras->Trabalhos.clear();
        Impressoras->EmUso = QStringLiteral("LASER");
        Servicos->Chamadas.clear();
        for (bool r : c.Respostas) Servicos->Responde(r);
        {
            TestUi::TModalScript roteiro;
            if (c.Janelas) c.Janelas(roteiro);
            F_REL->ImpressaoAuto = c.Auto;
            F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
            EXPECT_EQ(roteiro.Pending(), 0);
        }
        std::vector<QString> usadas;
        for (const auto &t : Impressoras->Trabalhos) {
            usadas.push_back(t.Impressora);
            EXPECT_EQ(t.Copias, c.Copias);
            EXPECT_EQ(t.Titulo, titulo);
            EXPECT_TRUE(PdfTexto(Le(t.Arquivo)).contains(QStringLiteral("LINHA2 V2")));
        }
        EXPECT_EQ(usadas, c.Impressoras);
        EXPECT_EQ(Impressoras->Atual(), c.EmUsoDepois);
        EXPECT_FALSE(F_REL->ImpressaoAuto);
        const auto mensagens = Servicos->Mensagens();
        ASSERT_EQ(static_cast<int>(mensagens.size()), c.Perguntas);
        for (const auto &m : mensagens) {
            EXPECT_EQ(m.Texto, QStringLiteral("Deseja enviar para a impressora?"));
            EXPECT_EQ(m.Titulo, QStringLiteral("Imprimir na impressora"));
            EXPECT_EQ(m.Especie, QLatin1Char('Q'));
            EXPECT_EQ(m.Botoes, (TBotoesMensagem{TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao}));
        }
    }
}

TEST_F(Relatorio, PreviewButtonsPrintAndSave)
{
    const QString nome = QStringLiteral("REL - PREVIA");
    Configura(nome, QStringLiteral("LOCALIMP, OCULTAPREVIA"), QStringLiteral("'LASER', 'NAO'"));
    const QString salvo = TempFile(QStringLiteral("salvo.pdf"));
    TestUi::TModalScript roteiro;
    roteiro.On<Report::TPrevia>([&](Report::TPrevia &p) {
        p.BotaoImprimir()->click();
        p.BotaoSalvar()->click();
        p.accept();
    });
    roteiro.On<QFileDialog>([&](QFileDialog &d) {
        EXPECT_TRUE(d.selectedFiles().value(0).contains(QStringLiteral("PREVIA_")));
        d.selectFile(salvo);
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    Servicos->Responde(false);
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    EXPECT_EQ(Impressoras->Dialogos, 1);
    ASSERT_EQ(Impressoras->Trabalhos.size(), 1u);
    EXPECT_EQ(Impressoras->Trabalhos[0].Impressora, QStringLiteral("MATRICIAL"));
    EXPECT_TRUE(PdfTexto(Le(salvo)).contains(QStringLiteral("LINHA1 V1")));
}

TEST_F(Relatorio, UnknownPrinterFallsToTheDefaultAndIsLogged)
{
    static QStringList avisos;
    avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t == QtWarningMsg && m.startsWith(QStringLiteral("Impressora"))) avisos << m;
    });
    const QString nome = QStringLiteral("REL - DIRETO");
    Configura(nome, QStringLiteral("LOCALIMP, OCULTAPREVIA"), QStringLiteral("'LASER', 'SIM'"));
    Impressoras->EmUso = QStringLiteral("MATRICIAL");
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, QStringLiteral(" NAOEXISTE "));
    qInstallMessageHandler(anterior);
    ASSERT_EQ(Impressoras->Trabalhos.size(), 1u);
    EXPECT_EQ(Impressoras->Trabalhos[0].Impressora, QStringLiteral("LASER"));
    EXPECT_EQ(Impressoras->Atual(), QStringLiteral("MATRICIAL"));
    EXPECT_EQ(avisos, QStringList{QStringLiteral("Impressora \"NAOEXISTE\" do relatório REL - DIRETO não encontrada; "
                                                 "impresso na impressora padrão \"LASER\".")});
}

TEST_F(Relatorio, EmailPdfNameAndOneShotStateReset)
{
    const QString nome = QStringLiteral("FCORREIO - LISTAGEM");
    Configura(nome, {}, {});
    F_REL->WENVIAREMAIL = QStringLiteral("SIM");
    F_REL->WEMAIL = QString();
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    const QStringList pdfs = QDir(TempPath()).entryList({QStringLiteral("*.PDF")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LISTAGEM_\\d{8}_\\d{4}\\.PDF$")).match(pdfs[0]).hasMatch()) << pdfs[0].toStdString();
    EXPECT_TRUE(Impressoras->Trabalhos.empty());
    EXPECT_EQ(F_REL->WENVIAREMAIL, QStringLiteral("NAO"));
    EXPECT_EQ(F_REL->WNOMEARQEMAIL, QString());
    EXPECT_EQ(F_REL->WEMAIL, QStringLiteral("@"));

    // A titled e-mail report whose body fails leaves nothing behind for the next one, and its
    // connection goes with it.
    const auto ligacoes = [this] {
        return ColunaPrincipal(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS"));
    };
    const auto antes = ligacoes();
    F_REL->WENVIAREMAIL = QStringLiteral("SIM");
    F_REL->WNOMEARQEMAIL = QStringLiteral("falha.pdf");
    F_REL->ImpressaoAuto = true;
    EXPECT_THROW(F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Falha"), 8, 1, QStringLiteral("Título Avulso"), {}),
                 Exception);
    EXPECT_EQ(ligacoes(), antes);
    EXPECT_EQ(F_REL->WTituloRel, QString());
    EXPECT_FALSE(F_REL->ImpressaoAuto);
    EXPECT_EQ(F_REL->WENVIAREMAIL, QStringLiteral("NAO"));
    const QByteArray pdf = EmPdf(nome);
    const QString texto = PdfTexto(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("LISTAGEM"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("TÍTULO AVULSO")));
}

TEST_F(Relatorio, FooterVariants)
{
    const QString nome = QStringLiteral("REL - RODAPE");
    const QString data = Rtl::FormatDateTime(QStringLiteral("dddddd"), Rtl::Now());
    const QString versao = QStringLiteral("ERP Quva - versão: 05/11/2026 - REL - RODAPE");
    struct TCaso {
        const char *NomeRel, *NrPag, *DataHora, *Usuario;
        bool Versao, Pagina, Usr, Data;
    };
    const TCaso casos[] = {
        {"SIM", "SIM", "SIM", "SIM", true, true, true, true},
        {"NAO", "NAO", "SIM", "NAO", false, false, false, true},
        {"NAO", "NAO", "NAO", "SIM", false, false, true, false},
        {"NAO", "NAO", "SIM", "", false, false, false, false},  // no date line without EXIBEUSUARIO
        {"SIM", "NAO", "NAO", "NAO", true, false, false, false},
        {"NAO", "SIM", "NAO", "NAO", false, true, false, false},
        {"NAO", "NAO", "NAO", "NAO", false, false, false, false},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(std::string(c.NomeRel) + c.NrPag + c.DataHora + c.Usuario);
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        Configura(nome, {}, {});
        Principal({QStringLiteral("UPDATE CFGREL SET EXIBENOMEREL = '%1', EXIBENRPAG = '%2', EXIBEDATAHORA = '%3', "
                                  "EXIBEUSUARIO = %4")
                       .arg(QString::fromLatin1(c.NomeRel), QString::fromLatin1(c.NrPag), QString::fromLatin1(c.DataHora),
                            *c.Usuario ? QStringLiteral("'%1'").arg(QString::fromLatin1(c.Usuario)) : QStringLiteral("''"))});
        const QString texto = PdfTexto(EmPdf(nome));
        EXPECT_EQ(texto.contains(versao), c.Versao) << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("Pág. 1 de 1")), c.Pagina);
        EXPECT_EQ(texto.contains(QStringLiteral("ANA")), c.Usr);
        EXPECT_EQ(texto.contains(data), c.Data);
    }
}

TEST_F(Relatorio, HeaderOnFirstAndLaterPages)
{
    const QString nome = QStringLiteral("REL - CABECALHO");
    Configura(nome, {}, {});
    Origem.Linhas = 130;
    auto palavras = PdfPalavras(EmPdf(nome));
    // The words of a page's top (the footer repeats the report's name).
    const auto texto = [&](int pagina, double ateMm = 300) {
        QString t;
        for (const auto &p : palavras)
            if (p.Pagina == pagina && p.YMax < ateMm) t += p.Texto + QLatin1Char(' ');
        return t;
    };
    const QString p1 = texto(1, 60), p2 = texto(2, 60);
    EXPECT_TRUE(p1.contains(QStringLiteral("AUTOPECAS QUVA LTDA")));
    EXPECT_TRUE(p1.contains(QStringLiteral("CNPJ: 12.345.678/0001-90 IE: 123456")));
    EXPECT_TRUE(p1.contains(QStringLiteral("RUA DAS FLORES, 100 - CENTRO - CEP:80000-000 - CURITIBA / PR")));
    EXPECT_TRUE(p1.contains(QStringLiteral("Fone: 41-3333-4444 e-mail: contato@quva.com.br"))) << p1.toStdString();
    EXPECT_TRUE(p1.contains(QStringLiteral("CABECALHO")));
    EXPECT_TRUE(p2.contains(QStringLiteral("AUTOPECAS QUVA LTDA")));
    EXPECT_TRUE(p2.contains(QStringLiteral("CABECALHO")));
    EXPECT_FALSE(p2.contains(QStringLiteral("CNPJ")));
    EXPECT_FALSE(p2.contains(QStringLiteral("Fone")));
    EXPECT_TRUE(texto(2).contains(QStringLiteral("Pág. 2 de 2"))) << texto(2).toStdString();
    // The body starts below the header on every page.
    const auto *nome1 = AcharPalavra(palavras, QStringLiteral("CABECALHO"), 1);
    const auto *linha1 = AcharPalavra(palavras, QStringLiteral("LINHA1"), 1);
    ASSERT_TRUE(nome1 && linha1);
    EXPECT_GT(linha1->YMin, nome1->YMax);

    // Both phones: joined by " / ".
    Variaveis().DadosEmpresa.TELEFONE2 = QStringLiteral("5555-6666");
    Origem.Linhas = 1;
    QString t = PdfTexto(EmPdf(nome));
    EXPECT_TRUE(t.contains(QStringLiteral("Fone: 41-3333-4444 / 41-5555-6666 e-mail:"))) << t.toStdString();

    // Without the company block the name goes too; the title stays.
    Principal({QStringLiteral("UPDATE CFGREL SET EXIBECABECEMP = 'NAO'")});
    t = PdfTexto(EmPdf(nome));
    EXPECT_FALSE(t.contains(QStringLiteral("AUTOPECAS")));
    EXPECT_TRUE(t.contains(QStringLiteral("CABECALHO")));

    // WIMPRIMECABECEMP "NAO": the next header without company and title, later ones as usual.
    Principal({QStringLiteral("UPDATE CFGREL SET EXIBECABECEMP = 'SIM'")});
    Origem.Linhas = 130;
    F_REL->WIMPRIMECABECEMP = QStringLiteral("NAO");
    palavras = PdfPalavras(EmPdf(nome));
    EXPECT_FALSE(texto(1, 60).contains(QStringLiteral("AUTOPECAS")));
    EXPECT_FALSE(texto(1, 60).contains(QStringLiteral("CABECALHO")));
    EXPECT_TRUE(texto(2, 60).contains(QStringLiteral("AUTOPECAS")));
    EXPECT_TRUE(texto(2, 60).contains(QStringLiteral("CABECALHO")));
    EXPECT_EQ(F_REL->WIMPRIMECABECEMP, QStringLiteral("SIM"));
}

TEST_F(Relatorio, PaperAndOrientationFromTheRow)
{
    const struct {
        const char *Papel, *Orientacao, *Tamanho;
    } casos[] = {
        {"CARTA", "RETRATO", "612 x 792 pts (letter)"},
        {"OFICIO", "PAISAGEM", "1008 x 612 pts"},
        {"A4", "DE LADO", "595 x 842 pts (A4)"},  // an unknown orientation leaves the paper upright
    };
    const QString nome = QStringLiteral("REL - PAPEL");
    Origem.Linhas = 1;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Papel);
        Principal({QStringLiteral("DELETE FROM CFGREL")});
        Configura(nome, {}, {});
        Principal({QStringLiteral("UPDATE CFGREL SET TAMANHOPAPEL = '%1', ORIENTACAO = '%2'")
                       .arg(QString::fromLatin1(c.Papel), QString::fromLatin1(c.Orientacao))});
        const QString info = PdfInfo(EmPdf(nome));
        EXPECT_TRUE(info.contains(QString::fromLatin1(c.Tamanho))) << info.toStdString();
    }
}

TEST_F(Relatorio, ProgressWindowServesAsStatus)
{
    const QString nome = QStringLiteral("REL - PROGRESSO");
    Configura(nome, {}, {});
    FPROGRESSO = new TFPROGRESSO;
    const auto libera = qScopeGuard([] { FechaProgresso(true); });
    QString rotulo;
    bool visivel = false;
    Origem.Antes = [&] {
        visivel = FPROGRESSO->isVisible();
        rotulo = FPROGRESSO->Label1->text();
    };
    EmPdf(nome);
    EXPECT_TRUE(visivel);
    EXPECT_EQ(rotulo, QStringLiteral("Imprimindo página 1"));
    EXPECT_EQ(FPROGRESSO->windowTitle(), QStringLiteral("Gerando relatório... Aguarde!"));
    EXPECT_EQ(FPROGRESSO->ReportSystem, F_REL.data());
    EXPECT_FALSE(FPROGRESSO->isVisible());
}

TEST_F(Relatorio, TitleFromTheNameWithoutHyphen)
{
    Configura(QStringLiteral("LISTA GERAL"), {}, {});
    const QString texto = PdfTexto(EmPdf(QStringLiteral("lista geral")));
    EXPECT_TRUE(texto.contains(QStringLiteral("LISTA GERAL"))) << texto.toStdString();
}

TEST_F(Relatorio, LogoColourAndRule)
{
    const QString nome = QStringLiteral("REL - LOGO");
    Configura(nome, {}, {});
    Principal({QStringLiteral("UPDATE CFGREL SET CORFONTE = 'VERMELHO'")});
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 160, 0));
    ASSERT_TRUE(logo.save(TempFile(QStringLiteral("logoemp.bmp")), "BMP"));
    Origem.Linhas = 1;
    const QByteArray pdf = EmPdf(nome);
    const QImage pagina = PdfPagina(pdf, 1, 100);
    const double pxPorCm = 100 / 2.54;
    const auto em = [&](double x, double y) { return pagina.pixelColor(int(x * pxPorCm), int(y * pxPorCm)); };
    EXPECT_TRUE(TestUi::SameColor(em(2, 1.5), QColor(0, 160, 0), 30)) << em(2, 1.5).name().toStdString();
    EXPECT_TRUE(TestUi::SameColor(em(3.5, 1.2), Qt::white, 10));
    // The company's name in red: some pixel of its word is red.
    const auto palavras = PdfPalavras(pdf);
    const auto *empresa = AcharPalavra(palavras, QStringLiteral("AUTOPECAS"), 1);
    ASSERT_NE(empresa, nullptr);
    bool vermelho = false;
    const double pxPorMm = 100 / 25.4;
    for (int x = int(empresa->XMin * pxPorMm); x < int(empresa->XMax * pxPorMm); ++x)
        for (int y = int(empresa->YMin * pxPorMm); y < int(empresa->YMax * pxPorMm); ++y) {
            const QColor c = pagina.pixelColor(x, y);
            vermelho = vermelho || (c.red() > 180 && c.green() < 90 && c.blue() < 90);
        }
    EXPECT_TRUE(vermelho);
    // The rule under the name starts after the logo, at 3.2 cm.
    const double yRegra = empresa->YMax / 10 + 0.1;
    bool achou = false;
    for (double y = yRegra - 0.15; y < yRegra + 0.2 && !achou; y += 0.01)
        achou = TestUi::SameColor(em(3.4, y), Qt::black, 90) && TestUi::SameColor(em(3.1, y), Qt::white, 10);
    EXPECT_TRUE(achou);
}

TEST_F(Relatorio, RoutinesOnThePage)
{
    const QString nome = QStringLiteral("REL - ROTINAS");
    Configura(nome, {}, {});
    Principal({QStringLiteral("UPDATE CFGREL SET MARGEM = '1,5', TAMANHOFONTE = '09,5'")});
    double alturaLinha = 0, avanco = 0, largura11 = 0;
    bool novaAntes = false, novaDepois = true;
    Origem.Linhas = 0;
    QString status;
    Origem.Antes = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Gerando relatório... Aguarde!"))
                if (auto *l = w->findChild<QLabel *>(QStringLiteral("labelStatus"))) status = l->text();
        Report::TCanvas *c = F_REL->Canvas();
        EXPECT_EQ(TamanhoFontePadrao(), 9.5);
        EXPECT_EQ(FontePadrao(), QStringLiteral("Courier New"));
        novaAntes = F_REL->WNovaPagina;
        alturaLinha = c->AlturaLinhaCm();
        const double y = c->Y();
        NovaLinha(1);
        avanco = c->Y() - y;
        novaDepois = F_REL->WNovaPagina;
        largura11 = c->LarguraTextoCm(QString(11, QLatin1Char('-')));
        ImprimeColuna(10, QStringLiteral("PRIMEIRA"), 0, kColunaAposAnterior, 1, kTodasLinhasRel, 0, 0);
        ImprimeColuna(10, QStringLiteral("SEGUNDA"), 0, kColunaAposAnterior, 1, kSemLinhasRel, 0, 50);
        ImprimeColuna(10, QStringLiteral("DIREITA"), 1, kColunaAposAnterior, 0, kSemLinhasRel, 0, 0);
        NegritoLigado();
        ImprimeMemo(QStringLiteral("um\tparagrafo curto"), QStringLiteral("ARIAL"), 4, 8);
        NegritoDesligado();
    };
    const auto palavras = PdfPalavras(EmPdf(nome));
    EXPECT_EQ(status, QStringLiteral("Imprimindo página 1"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle() == QStringLiteral("Gerando relatório... Aguarde!"));
    EXPECT_TRUE(novaAntes);
    EXPECT_FALSE(novaDepois);
    EXPECT_NEAR(avanco, 2 * alturaLinha, 1e-9);
    const auto *p1 = AcharPalavra(palavras, QStringLiteral("PRIMEIRA"));
    const auto *p2 = AcharPalavra(palavras, QStringLiteral("SEGUNDA"));
    const auto *p3 = AcharPalavra(palavras, QStringLiteral("DIREITA"));
    const auto *memo = AcharPalavra(palavras, QStringLiteral("umparagrafo"));
    ASSERT_TRUE(p1 && p2 && p3 && memo);
    EXPECT_NEAR(p1->XMin, 15.0, 0.6);                              // MARGEM 1,5 cm
    EXPECT_NEAR(p2->XMin, 15.0 + largura11 * 10 + 12.7, 0.6);      // 50 hundredths of an inch inside its tab
    EXPECT_NEAR(p3->XMax, 15.0 + 3 * largura11 * 10, 0.6);         // right-aligned in the third tab
    EXPECT_NEAR(memo->XMin, 40.0, 0.6);
}

// Spreadsheet mode --------------------------------------------------------------------------------

QByteArray DoZip(const QString &arquivo, const char *entrada)
{
    int erro = 0;
    zip_t *z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &erro);
    if (!z) return {};
    QByteArray r;
    zip_stat_t st;
    if (zip_stat(z, entrada, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, entrada, 0)) {
            r.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, r.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return r;
}

class TAbertos : public QObject {
    Q_OBJECT
public:
    QStringList Arquivos;
public slots:
    void Abre(const QUrl &u) { Arquivos << u.toLocalFile(); }
};

TEST_F(Relatorio, SpreadsheetReadBack)
{
    TAbertos abertos;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &abertos, "Abre");
    const auto solta = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    const QString nome = QStringLiteral("REL - PLANILHA");
    Configura(nome, {}, {});
    const QString alheio = QDir(Variaveis().PastaTemp).filePath(QStringLiteral("OUTRO.XLSX"));
    ASSERT_TRUE(QFile(alheio).open(QIODevice::WriteOnly));
    Origem.Linhas = 0;
    Origem.Antes = [] {
        ImprimeColuna(10, QStringLiteral("CODIGO"), 0, kColunaAposAnterior, 1, kTodasLinhasRel, 0, 0);
        F_REL->FormataValorExcel = true;
        ImprimeColuna(10, QStringLiteral("1.234,56"), 0, kColunaAposAnterior, 0, 0, 0, 0);
        F_REL->FormataValorExcel = true;
        ImprimeColuna(10, QStringLiteral("12,5%"), 0, kColunaAposAnterior, 0, 0, 0, 0);
        ImprimeColuna(10, QStringLiteral("007"), 1, kColunaAposAnterior, 0, 0, 0, 0);
        NovaLinha(0);
        ImprimeMemo(QStringLiteral("observacao"), QStringLiteral("ARIAL"), 1, 8);
    };
    F_REL->WGERAREXCEL = true;
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, QStringLiteral("Planilha de teste"), {});
    const QString primeiro = F_REL->EXCEL;
    F_REL->GeraRelatorio(&Origem, nome, QStringLiteral("Relatorio"), 8, 1, {}, {});
    const QString segundo = F_REL->EXCEL;
    EXPECT_NE(primeiro, segundo);
    EXPECT_TRUE(QFile::exists(primeiro));
    EXPECT_TRUE(QFile::exists(segundo));
    EXPECT_TRUE(QFile::exists(alheio));
    EXPECT_EQ(abertos.Arquivos, (QStringList{primeiro, segundo}));
    EXPECT_TRUE(Impressoras->Trabalhos.empty());

    const QString folha = QString::fromUtf8(DoZip(primeiro, "xl/worksheets/sheet1.xml"));
    const QString textos = QString::fromUtf8(DoZip(primeiro, "xl/sharedStrings.xml"));
    const QString estilos = QString::fromUtf8(DoZip(primeiro, "xl/styles.xml"));
    ASSERT_FALSE(folha.isEmpty());
    for (const char *m : {"A1:I1", "A2:I2", "A3:I3"})
        EXPECT_TRUE(folha.contains(QStringLiteral("<mergeCell ref=\"%1\"/>").arg(QString::fromLatin1(m)))) << m;
    EXPECT_TRUE(folha.contains(QStringLiteral("orientation=\"landscape\"")));
    EXPECT_TRUE(textos.contains(QStringLiteral("AUTOPECAS QUVA LTDA")));
    EXPECT_TRUE(textos.contains(QStringLiteral("PLANILHA DE TESTE")));
    EXPECT_TRUE(textos.contains(QStringLiteral("observacao")));
    EXPECT_TRUE(estilos.contains(QStringLiteral("numFmtId=\"49\"")));  // "@"
    const auto celula = [&](const QString &ref) {
        const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)>(.*?)</c>").arg(ref)).match(folha);
        return m.hasMatch() ? m.captured(1) + QLatin1Char('|') + m.captured(2) : QString();
    };
    EXPECT_TRUE(celula(QStringLiteral("A5")).contains(QStringLiteral("t=\"s\""))) << celula(QStringLiteral("A5")).toStdString();
    EXPECT_EQ(celula(QStringLiteral("B5")), QStringLiteral("|<v>1234.56</v>"));
    EXPECT_EQ(celula(QStringLiteral("C5")), QStringLiteral("|<v>12.5</v>"));
    EXPECT_TRUE(celula(QStringLiteral("D5")).contains(QStringLiteral("t=\"s\"")));
    EXPECT_TRUE(celula(QStringLiteral("A7")).contains(QStringLiteral("t=\"s\"")));  // the memo, after a line
    // The second report's title: the name part, the first one's title gone.
    EXPECT_TRUE(QString::fromUtf8(DoZip(segundo, "xl/sharedStrings.xml")).contains(QStringLiteral(">PLANILHA<")));
    F_REL->WGERAREXCEL = false;
}

// The settings dialog ------------------------------------------------------------------------------

TEST_F(Relatorio, SettingsDialogRefusesThenSaves)
{
    TF_REL &d = *F_REL;
    d.show();
    EXPECT_FALSE(d.btnExcluir->isEnabled());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuração de  Relatórios"));
    EXPECT_EQ(d.editMargem->text(), QStringLiteral("0,0"));
    const struct {
        std::function<void()> Preenche;
        QWidget *Foco;
        const char *Texto;
    } recusas[] = {
        {[&] {}, d.editDescricao, "Nenhuma descrição para este relatório."},
        {[&] { d.editDescricao->setText(QStringLiteral("rel - novo")); }, d.cbTamanhoFonte, "Tamanho da fonte não definida."},
        {[&] { d.cbTamanhoFonte->setEditText(QStringLiteral("09,5")); }, d.cbTamanhoPapel, "Tamanho do papel não definido."},
        {[&] { d.cbTamanhoPapel->setEditText(QStringLiteral("CARTA")); }, d.cbOrientacao, "Orientação da página não definida."},
        {[&] { d.cbOrientacao->setEditText(QStringLiteral("RETRATO")); }, d.cbCorFonte, "Cor da fonte não definida."},
    };
    for (const auto &r : recusas) {
        SCOPED_TRACE(r.Texto);
        Servicos->Chamadas.clear();
        r.Preenche();
        d.btnGravar->click();
        ASSERT_EQ(Servicos->Chamadas.size(), 1u);
        EXPECT_EQ(Servicos->Chamadas[0].Tipo, TChamadaUsuario::CaixaSistema);
        EXPECT_EQ(Servicos->Chamadas[0].Texto, QString::fromUtf8(r.Texto));
        EXPECT_EQ(Servicos->Chamadas[0].Titulo, QStringLiteral("Mensagem do sistema."));
        EXPECT_TRUE(TestUi::WaitFor([&] { return r.Foco->hasFocus(); }, 2000));
        EXPECT_EQ(Cfg(QStringLiteral("COUNT(*)"), QStringLiteral("REL - NOVO")), QStringLiteral("0"));
    }
    EXPECT_EQ(ColunaPrincipal(QStringLiteral("SELECT COUNT(*) FROM CFGREL")), std::vector<QString>{QStringLiteral("0")});

    Servicos->Chamadas.clear();
    d.cbCorFonte->setEditText(QStringLiteral("AZUL"));
    d.editMargem->setText(QStringLiteral("1,5"));
    d.editLocalImp->setText(QStringLiteral("LASER"));
    d.editQtdeCopias->setValue(2);
    d.chkExibeCabecEmp->setChecked(true);
    d.chkNaoSalvarPrev->setChecked(true);
    d.btnGravar->click();
    const QString nome = QStringLiteral("REL - NOVO");
    EXPECT_EQ(ColunaPrincipal(QStringLiteral(
                  "SELECT EMPCODIGO || '|' || TAMANHOPAPEL || '|' || TAMANHOFONTE || '|' || ORIENTACAO || '|' || LOCALIMP || '|' || "
                  "MARGEM || '|' || EXIBEDATAHORA || EXIBELOGO || EXIBECABECEMP || EXIBEUSUARIO || OCULTAPREVIA || EXIBENRPAG || "
                  "EXIBENOMEREL || '|' || NAOIMPPREV || NAOSALVARPREV || '|' || CORFONTE || '|' || QTDECOPIAS FROM CFGREL "
                  "WHERE DESCRICAO = 'REL - NOVO'")),
              std::vector<QString>{QStringLiteral("1|CARTA|09,5|RETRATO|LASER|1,5|NAONAOSIMNAONAONAONAO|NAOSIM|AZUL|2")});
    ASSERT_EQ(Servicos->Mensagens().size(), 1u);
    EXPECT_EQ(Servicos->Mensagens()[0].Texto, QStringLiteral("Operação realizada com sucesso!"));
    EXPECT_EQ(Servicos->Mensagens()[0].Titulo, QStringLiteral("Mensagem do sistema"));
    EXPECT_EQ(Servicos->Mensagens()[0].Especie, QLatin1Char('I'));
    EXPECT_EQ(d.editDescricao->text(), QString());
    EXPECT_TRUE(d.chkNaoSalvarPrev->isChecked());  // kept by LIMPA

    // Saving again updates the one row; the engine then reads the decimal comma.
    d.editDescricao->setText(nome);
    d.cbTamanhoFonte->setEditText(QStringLiteral("09,5"));
    d.cbTamanhoPapel->setEditText(QStringLiteral("A4"));
    d.cbOrientacao->setEditText(QStringLiteral("PAISAGEM"));
    d.cbCorFonte->setEditText(QStringLiteral("PRETO"));
    d.chkOcultaPrevia->setChecked(true);
    d.btnGravar->click();
    EXPECT_EQ(ColunaPrincipal(QStringLiteral("SELECT COUNT(*) || ORIENTACAO || OCULTAPREVIA FROM CFGREL GROUP BY ORIENTACAO, OCULTAPREVIA")),
              std::vector<QString>{QStringLiteral("1PAISAGEMSIM")});
    d.hide();
    Origem.Linhas = 1;
    EmPdf(nome);
    EXPECT_EQ(F_REL->WTAMANHOFONTE, 9.5);
}

}  // namespace

#include "RelatorioTest.moc"
