/*
 * Runs a report from its stored settings to a printer, a PDF, a preview or a spreadsheet.
 * GeraRelatorio loads the settings row, creating it if needed, and picks the destination; Emite
 * then opens a canvas and calls the origin's method by name. That method prints through the free
 * functions at the end, which find the canvas or the sheet through the global F_REL, while canvas
 * callbacks draw header and footer. Settings must be loaded before the pages are made, and the
 * canvas must outlive every output, because preview, printing and PDF all use the same finished
 * pages.
 */
#include "U_REL.h"

#include "Report.Saida.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "UComandoSQL.h"
#include "UPROGRESSO.h"
#include "U_DM.h"
#include "U_FUNCOES.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include "Ui.Modal.h"
#include "Ds.DataSet.h"
#include "uAjustesBanco.h"
#include "uDmBase.h"
#include "uServicosUsuario.h"
#include "uVariaveis.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// The form the print routines work on. Being a QPointer, it turns null by itself when the form is
// deleted, and the routines test it on each call.
QPointer<TF_REL> F_REL;

QString FonteCabecalho() { return QStringLiteral("ARIAL"); }
QString FonteCorpo() { return QStringLiteral("Courier New"); }

namespace {

// Flags are stored as these words, and a null column reads as empty text, which equals neither.
// Code that tests for Sim and code that tests for Nao therefore treat a blank flag differently.
const QString Sim = QStringLiteral("SIM");
const QString Nao = QStringLiteral("NAO");
// An inch is 2.54 cm, so 100 hundredths times 0.0254 gives 2.54; a column margin of 10 becomes
// 0.254 cm.
constexpr double kCmPorCentesimoPolegada = 0.0254;

// Reads a column of the current row as text, with null turned into an empty string so that callers
// compare text only.
QString Campo(TDataSet &ds, const char *nome)
{
    const TField &f = ds.FieldByName(QString::fromLatin1(nome));
    return f.IsNull() ? QString() : f.AsString();
}

// A number stored with the decimal comma ("09,5", "1,5"); `padrao` when blank or unreadable.
double NumeroDoTexto(const QString &texto, double padrao)
{
    return Rtl::StrToFloatDef(Rtl::Trim(texto), padrao);
}

// The match is exact and in upper case; any other text, including an empty one, means A4.
Report::TPapel PapelDe(const QString &nome)
{
    if (nome == QLatin1String("CARTA")) return Report::PapelCarta();
    if (nome == QLatin1String("OFICIO")) return Report::PapelOficio();
    return Report::PapelA4();
}

// A file of the working folder (the program's current folder) looked up without regard to case; empty when missing.
QString ArquivoDaPasta(const QString &nome)
{
    for (const QFileInfo &f : QDir(AjustesBanco().Pasta()).entryInfoList(QDir::Files))
        if (f.fileName().compare(nome, Qt::CaseInsensitive) == 0) return f.absoluteFilePath();
    return {};
}

// The status window shown while the pages are made, unless the program's progress window serves.
class TStatusRelatorio : public QDialog {
public:
    // Shown without a modal loop, so Emite carries on making pages while it is up and rewrites
    // Rotulo for each one.
    explicit TStatusRelatorio(QWidget *pai) : QDialog(pai)
    {
        setObjectName(QStringLiteral("StatusRelatorio"));
        setWindowTitle(QStringLiteral("Gerando relatório... Aguarde!"));
        auto *l = new QVBoxLayout(this);
        Rotulo = Ui::Make<QLabel>(this, QStringLiteral("labelStatus"));
        l->addWidget(Rotulo);
        setMinimumWidth(320);
    }
    QLabel *Rotulo;
};

}  // namespace

// Takes what follows the first hyphen, or the start of the name when there is none. "REL01 -
// VENDAS" gives "VENDAS", and "A-B-C" gives "B-C". The limit counts characters before trimming,
// and a name ending in its only hyphen gives an empty result.
QString ParteDoNome(const QString &aNome, int aMaximo)
{
    const int hifen = aNome.indexOf(QLatin1Char('-'));
    return Rtl::Trim(hifen < 0 ? aNome.left(aMaximo) : aNome.mid(hifen + 1, aMaximo));
}

// The pattern follows Delphi's date codes, where nn is minutes and mm is months.
QString NomeArquivoPdf(const QString &aNomeRel, TDateTime aAgora)
{
    return ParteDoNome(aNomeRel, 60) + QLatin1Char('_') + Rtl::FormatDateTime(QStringLiteral("yyyymmdd_hhnn"), aAgora) +
           QStringLiteral(".PDF");
}

TF_REL::~TF_REL() = default;

// TamanhoFonte and Orientacao matter only the first time a report runs, when its row is created;
// afterwards the stored settings win. A blank Titulo or Impressora means that nothing is
// overridden. Failures to write a file are raised as exceptions, while cancelling a dialog simply
// returns.
void TF_REL::GeraRelatorio(QObject *Origem, const QString &NomeRel, const QString &Metodo, int TamanhoFonte,
                           int Orientacao, const QString &Titulo, const QString &Impressora)
{
    // The one-shot requests of a caller last for one report, however it ends.
    const auto reinicia = qScopeGuard([this] {
        WTituloRel.clear();
        WENVIAREMAIL = Nao;
        WNOMEARQEMAIL.clear();
        WEMAIL = QStringLiteral("@");
        ImpressaoAuto = false;
        OrigemRelatorio = nullptr;
        NomeDoMetodo.clear();
        // The pages end here, so everything that prints, previews or saves them has to finish
        // before this function returns.
        FCanvas.reset();
    });
    FechaProgresso(false);
    TSQLConnection *conexao = dmBase()->NovaConexao(Variaveis().BancoDados);
    // Guards run in reverse order, so the connection is given back before the requests above are
    // reset, also when an exception passes through.
    const auto libera = qScopeGuard([conexao] { dmBase()->LiberaConexao(conexao); });

    WPrimeiraPag = true;
    WConfigurado = false;
    FormataValorExcel = false;
    WNovaPagina = false;
    WColunasTabela.clear();
    // Rows in CFGREL are keyed by the name in upper case, so the lookup in Carrega depends on this
    // conversion.
    WNOMEREL = NomeRel.toUpper();
    editDescricao->setText(WNOMEREL);
    // A title the caller placed in WTituloRel beforehand survives when the parameter is blank.
    if (!Rtl::Trim(Titulo).isEmpty()) WTituloRel = Titulo.toUpper();
    Carrega(conexao, WNOMEREL, TamanhoFonte, Orientacao);
    // Must follow Carrega, which overwrites WLOCALIMP. The stored row is not changed, so the
    // override holds for this report only.
    if (!Rtl::Trim(Impressora).isEmpty()) WLOCALIMP = Rtl::Trim(Impressora);

    OrigemRelatorio = Origem;
    NomeDoMetodo = Metodo;
    // Spreadsheet mode comes first and ignores mail, printer and preview settings altogether.
    if (WGERAREXCEL) {
        GeraPlanilha();
        return;
    }

    // The chain below reads as follows: a mail request writes a PDF; a stored printer prints at
    // once when the preview is hidden or ImpressaoAuto is set, and otherwise previews and then
    // asks; a hidden preview without a printer goes to the current one; everything else asks the
    // user. A blank OCULTAPREVIA with a stored printer and no ImpressaoAuto also ends in that last
    // case.
    const bool temImpressora = !Rtl::Trim(WLOCALIMP).isEmpty();
    if (WENVIAREMAIL == Sim) {
        if (Rtl::Trim(WNOMEARQEMAIL).isEmpty()) WNOMEARQEMAIL = NomeArquivoPdf(WNOMEREL, Rtl::Now());
        if (Rtl::Trim(WEMAIL).isEmpty()) WEMAIL = QStringLiteral("@");
        Emite();
        // QDir::filePath leaves an absolute name untouched, so a caller may give either a bare
        // file name or a full path.
        if (!Report::GravaPdf(*FCanvas, QDir(AjustesBanco().Pasta()).filePath(WNOMEARQEMAIL),
                              QStringLiteral("Relatório ERP Quva - ") + WNOMEREL))
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + WNOMEARQEMAIL);
    } else if (temImpressora && (WOCULTAPREVIA == Sim || ImpressaoAuto)) {
        Emite();
        ImprimeDireto();
    } else if (temImpressora && WOCULTAPREVIA == Nao) {
        Emite();
        // Testing for "not Sim" makes a blank column permissive. Rows created by Carrega do not
        // set these two columns, so unless the table supplies a value, printing and saving are
        // allowed.
        MostraPrevia(FNaoImpPrev != Sim, FNaoSalvarPrev != Sim);
        // The canvas still holds the pages, so answering Sim prints what was previewed without
        // running the report's method again. The focus starts on Não.
        if (Mensagem(QStringLiteral("Deseja enviar para a impressora?"), QStringLiteral("Imprimir na impressora"),
                     {TBotaoMensagem::bmSim, TBotaoMensagem::bmNao, TBotaoMensagem::bmFocoNao}, QLatin1Char('Q')))
            ImprimeDireto();
    } else if (!temImpressora && WOCULTAPREVIA == Sim) {
        Emite();
        Impressoras->Imprime(*FCanvas, FCopias, QStringLiteral("Relatório ERP Quva - ") + WNOMEREL);
    } else {
        TOpcoesImpressao opcoes(QDir(AjustesBanco().Pasta()).filePath(NomeArquivoPdf(WNOMEREL, Rtl::Now())), this);
        // The question comes before Emite, so cancelling costs no run of the report's method.
        if (Ui::ShowModal(opcoes) != QDialog::Accepted) return;
        switch (opcoes.Destino()) {
        case TOpcoesImpressao::Previa:
            Emite();
            MostraPrevia(true, true);
            break;
        case TOpcoesImpressao::Impressora:
            // The printer is also chosen before the pages are made, for the same reason.
            if (!Impressoras->Escolhe(this)) return;
            Emite();
            Impressoras->Imprime(*FCanvas, FCopias, QStringLiteral("Relatório ERP Quva - ") + WNOMEREL);
            break;
        case TOpcoesImpressao::Arquivo:
            Emite();
            if (!Report::GravaPdf(*FCanvas, opcoes.ArquivoPdf(), QStringLiteral("Relatório ERP Quva - ") + WNOMEREL))
                throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + opcoes.ArquivoPdf());
            break;
        }
    }
}

// Loads the settings of one report into the fields. When no row exists it inserts one with
// defaults and reads it back, so both paths fill the fields from the table. WConfigurado stays
// false for a row that was just created.
void TF_REL::Carrega(TSQLConnection *aConexao, const QString &aNome, int aTamanhoFonte, int aOrientacao)
{
    IComandoSQLPtr cmd = TComandoSQL::New(TDataSetComandoSQL::dcsClientDataSet, aConexao);
    const auto abre = [&] {
        cmd->Reset().Add(QStringLiteral("SELECT * FROM CFGREL")).Add(QStringLiteral("WHERE DESCRICAO = ") + Rtl::QuotedStr(aNome));
        cmd->Open(false);
    };
    abre();
    if (!cmd->DataSet()->IsEmpty()) {
        WConfigurado = true;
    } else {
        cmd->Reset()
            .Add(QStringLiteral("INSERT INTO CFGREL"))
            .Add(QStringLiteral("(EMPCODIGO,DESCRICAO,TAMANHOPAPEL,MARGEM,TAMANHOFONTE,ORIENTACAO,EXIBEDATAHORA,EXIBELOGO,"))
            .Add(QStringLiteral("EXIBECABECEMP,EXIBENRPAG,EXIBENOMEREL,EXIBEUSUARIO,OCULTAPREVIA,CORFONTE)"))
            .Add(QStringLiteral("VALUES("));
        // These values are matched to the column list above by position alone; fourteen columns,
        // fourteen values. Adding a column means adding its value at the same place. Orientation 0
        // is landscape and any other number is portrait.
        const QStringList valores = {
            FormataNumeroSQL(Variaveis().CodigoEmpresa), Rtl::QuotedStr(aNome), Rtl::QuotedStr(QStringLiteral("A4")),
            Rtl::QuotedStr(QStringLiteral("1")), Rtl::QuotedStr(QString::number(aTamanhoFonte)),
            Rtl::QuotedStr(aOrientacao == 0 ? QStringLiteral("PAISAGEM") : QStringLiteral("RETRATO")),
            Rtl::QuotedStr(Sim), Rtl::QuotedStr(Sim), Rtl::QuotedStr(Sim), Rtl::QuotedStr(Sim), Rtl::QuotedStr(Sim),
            Rtl::QuotedStr(Sim), Rtl::QuotedStr(Nao), Rtl::QuotedStr(QStringLiteral("PRETO"))};
        // A comma follows each value except the last, which gets the closing parenthesis of
        // VALUES.
        for (int i = 0; i < valores.size(); ++i)
            cmd->Add(valores[i] + (i + 1 < valores.size() ? QStringLiteral(",") : QStringLiteral(")")));
        cmd->Exec();
        abre();
    }
    TDataSet &ds = *cmd->DataSet();
    WTAMANHOPAPEL = Campo(ds, "TAMANHOPAPEL");
    WCORFONTE = Campo(ds, "CORFONTE");
    // Parsed with the decimal comma: "09,5" gives 9.5, while a blank or unreadable size gives 8.
    WTAMANHOFONTE = NumeroDoTexto(Campo(ds, "TAMANHOFONTE"), 8);
    WEXIBELOGO = Campo(ds, "EXIBELOGO");
    WEXIBEDATAHORA = Campo(ds, "EXIBEDATAHORA");
    WEXIBEUSUARIO = Campo(ds, "EXIBEUSUARIO");
    WEXIBECABECEMP = Campo(ds, "EXIBECABECEMP");
    WOCULTAPREVIA = Campo(ds, "OCULTAPREVIA");
    WEXIBENRPAG = Campo(ds, "EXIBENRPAG");
    WEXIBENOMEREL = Campo(ds, "EXIBENOMEREL");
    WLOCALIMP = Campo(ds, "LOCALIMP");
    FNaoImpPrev = Campo(ds, "NAOIMPPREV");
    FNaoSalvarPrev = Campo(ds, "NAOSALVARPREV");
    FMargemEsquerda = NumeroDoTexto(Campo(ds, "MARGEM"), 1);
    const TField &copias = ds.FieldByName(QStringLiteral("QTDECOPIAS"));
    // Null, zero and negative counts all become one copy.
    FCopias = copias.IsNull() ? 1 : std::max(1, copias.AsInteger());
    // Anything but the two names leaves the paper upright.
    FOrientacaoPaisagem = Campo(ds, "ORIENTACAO") == QLatin1String("PAISAGEM");
}

// Makes the pages: header and footer per page, the body by the origin's method.
void TF_REL::Emite()
{
    // In centimetres. Only the left margin comes from the settings, and Cabecalho moves the top
    // and bottom ones again on each page.
    Report::TMargens margens;
    margens.Base = 0.5;
    margens.Esquerda = FMargemEsquerda;
    margens.Direita = 1;
    margens.Topo = 1;
    FCanvas = std::make_unique<Report::TCanvas>(
        PapelDe(WTAMANHOPAPEL), FOrientacaoPaisagem ? Report::TOrientacao::Paisagem : Report::TOrientacao::Retrato,
        margens);

    // The program's progress window takes the place of the status window when there is one.
    std::unique_ptr<TStatusRelatorio> proprio;
    // Both point into whichever window is in use. The page callback keeps a copy of the label
    // pointer, so that window has to stay alive until Termina returns.
    QLabel *rotulo = nullptr;
    QWidget *status = nullptr;
    if (FPROGRESSO) {
        FPROGRESSO->setWindowTitle(QStringLiteral("Gerando relatório... Aguarde!"));
        FPROGRESSO->ReportSystem = this;
        rotulo = FPROGRESSO->Label1;
        status = FPROGRESSO;
    } else {
        proprio = std::make_unique<TStatusRelatorio>(this);
        rotulo = proprio->Rotulo;
        status = proprio.get();
    }
    // Declared after the window's owner, so it runs first on the way out and never hides a window
    // already destroyed.
    const auto esconde = qScopeGuard([status] { status->hide(); });
    status->show();
    Ui::TCursorEspera espera;

    // The callbacks are set before Inicia so that they are in place from the first page on.
    // WNovaPagina tells a print method that a page was started; the NovaLinha routine clears it
    // before advancing.
    FCanvas->AoNovaPagina = [this, rotulo] {
        WNovaPagina = true;
        rotulo->setText(QStringLiteral("Imprimindo página %1").arg(FCanvas->PaginaAtual()));
        Rodape();
    };
    FCanvas->AoCabecalho = [this] { Cabecalho(); };
    FCanvas->Inicia();
    ChamaMetodo();
    FCanvas->Termina();
}

// Calls the origin's method by name, without arguments. "Imprime" is looked up as "Imprime()", so
// it must be a slot or be marked Q_INVOKABLE. A missing origin or an unknown name is passed over
// silently, and the output then has no body.
void TF_REL::ChamaMetodo()
{
    if (!OrigemRelatorio) return;
    const QByteArray assinatura = QMetaObject::normalizedSignature((NomeDoMetodo + QStringLiteral("()")).toLatin1().constData());
    if (OrigemRelatorio->metaObject()->indexOfMethod(assinatura.constData()) < 0) return;
    // A direct call runs the method to its end right here; a queued one would start only after the
    // canvas or the workbook had been closed.
    QMetaObject::invokeMethod(OrigemRelatorio.data(), NomeDoMetodo.toLatin1().constData(), Qt::DirectConnection);
}

// Draws the top of a page and leaves the top margin just below it, so the body starts there. Each
// printed block pushes the margin down by its own height, and Home then moves to the new position.
// An unknown colour name keeps the canvas's present colour.
void TF_REL::Cabecalho()
{
    Report::TCanvas &c = *FCanvas;
    if (WCORFONTE == QLatin1String("VERMELHO")) c.DefineCor(Qt::red);
    else if (WCORFONTE == QLatin1String("PRETO")) c.DefineCor(Qt::black);
    else if (WCORFONTE == QLatin1String("AZUL")) c.DefineCor(Qt::blue);
    // The previous page left the top margin pushed down by its header, so it goes back to 1 cm
    // first.
    c.DefineMargemSuperior(1);
    c.DefineMargemEsquerda(FMargemEsquerda);
    // The body stays above the footer's lines.
    const bool comRodape = WEXIBENOMEREL == Sim || WEXIBENRPAG == Sim || WEXIBEDATAHORA == Sim || WEXIBEUSUARIO == Sim;
    // Rodape relies on this pair of values: it drops to 0.5 to write its lines and sets 1.5 again
    // afterwards.
    c.DefineMargemInferior(comRodape ? 1.5 : 0.5);

    bool comLogo = false;
    if (WEXIBELOGO == Sim) {
        QString logo = ArquivoDaPasta(QStringLiteral("LOGOEMP.BMP"));
        const QString area = Variaveis().AreaTrabalho;
        // An area other than "001" may have its own picture: area "002" looks for LOGOEMP002.BMP
        // and keeps the general one if that is missing. The area's picture is considered only when
        // the general LOGOEMP.BMP exists.
        if (!logo.isEmpty() && area != QLatin1String("001")) {
            const QString daArea = ArquivoDaPasta(QStringLiteral("LOGOEMP") + area + QStringLiteral(".BMP"));
            if (!daArea.isEmpty()) logo = daArea;
        }
        const QImage imagem = logo.isEmpty() ? QImage() : QImage(logo);
        if (!imagem.isNull()) {
            // A box 2 cm wide and 1 cm high with its corner at (1, 1). The rules further down
            // start at 3.2 cm to stay clear of it.
            c.Imagem(QRectF(QPointF(1, 1), QPointF(3, 2)), imagem);
            comLogo = true;
        }
    }

    // A request to leave out the company heading and the title, good for one page: the flag
    // returns to Sim before leaving. The top margin still drops by one heading line, and the
    // body's font and size are set as in the normal path.
    if (WIMPRIMECABECEMP == Nao) {
        c.Home();
        c.DefineFonte(FonteCabecalho());
        c.DefineTamanho(kTamanhoFonteCabecalho);
        c.DefineMargemSuperior(c.Margens().Topo + c.AlturaLinhaCm());
        c.Home();
        c.NovaLinha();
        c.DefineNegrito(false);
        c.DefineTamanho(WTAMANHOFONTE);
        c.DefineFonte(FonteCorpo());
        WIMPRIMECABECEMP = Sim;
        return;
    }

    const TDadosEmpresa &emp = Variaveis().DadosEmpresa;
    if (WEXIBECABECEMP == Sim) {
        c.Home();
        c.DefineFonte(FonteCabecalho());
        c.DefineTamanho(kTamanhoFonteCabecalho);
        c.DefineNegrito(true);
        c.ImprimeCentro(emp.NOMERAZAO);
        c.DefineNegrito(false);
        // The rules run from the left margin, or from the right of the picture when one was drawn,
        // to the right margin.
        const double x1 = comLogo ? 3.2 : c.Margens().Esquerda, x2 = c.LarguraPaginaCm() - c.Margens().Direita;
        c.Regua(x1, x2, c.Margens().Topo + c.AlturaLinhaCm() + 0.1);
        // Address, documents and contacts appear on the first page only. Later pages get the
        // company name and rule, followed by a gap of 0.5 cm.
        if (WPrimeiraPag) {
            c.DefineMargemSuperior(c.Margens().Topo + c.AlturaLinhaCm() + 0.1);
            c.DefineTamanho(8);
            QString fone = QStringLiteral("Fone: ") + Rtl::Trim(emp.DDD + QLatin1Char('-') + emp.TELEFONE1);
            // The second telephone is added only when there is a first one, with the same area
            // code repeated in front of it.
            if (!Rtl::Trim(emp.TELEFONE1).isEmpty() && !Rtl::Trim(emp.TELEFONE2).isEmpty())
                fone += QStringLiteral(" / ") + emp.DDD + QLatin1Char('-') + emp.TELEFONE2;
            fone += QStringLiteral(" e-mail: ") + Rtl::Trim(emp.EMAIL);
            const QStringList linhas = {
                QStringLiteral("CNPJ: ") + emp.CNPJ + QStringLiteral("   IE: ") + emp.IE,
                Rtl::Trim(emp.LOGRADOURO) + QStringLiteral(", ") + Rtl::Trim(emp.NUMERO) + QStringLiteral(" - ") +
                    Rtl::Trim(emp.BAIRRO) + QStringLiteral(" - CEP:") + emp.CEP + QStringLiteral(" - ") + emp.CIDADE +
                    QStringLiteral(" / ") + emp.UF,
                fone};
            // Each line is printed at the top margin, which then moves down by one line height, so
            // the next one falls below it.
            for (const QString &l : linhas) {
                c.Home();
                c.ImprimeCentro(l);
                c.DefineMargemSuperior(c.Margens().Topo + c.AlturaLinhaCm());
            }
            c.Regua(x1, x2, c.Margens().Topo + 0.1);
            c.DefineMargemSuperior(c.Margens().Topo + c.AlturaLinhaCm() + 0.1);
            WPrimeiraPag = false;
        } else {
            c.DefineMargemSuperior(c.Margens().Topo + c.AlturaLinhaCm() + 0.5);
        }
    }

    c.DefineMargemEsquerda(FMargemEsquerda);
    c.Home();
    c.DefineFonte(FonteCabecalho());
    c.DefineTamanho(kTamanhoFonteCabecalho);
    c.DefineNegrito(true);
    // Without a title the report's name serves, cut after its hyphen: "REL01 - VENDAS" is headed
    // "VENDAS".
    c.ImprimeCentro(Rtl::Trim(WTituloRel).isEmpty() ? ParteDoNome(WNOMEREL, 100) : WTituloRel);
    c.DefineMargemSuperior(c.Margens().Topo + c.AlturaLinhaCm());
    c.DefineNegrito(false);
    // The heading changed font and size, so both are set back for the body before control returns
    // to the canvas.
    c.DefineTamanho(WTAMANHOFONTE);
    c.DefineFonte(FonteCorpo());
    c.Home();
}

// Writes up to three texts at the foot of the page: name on the left, page number in the centre,
// date and user on the right. The test at its start must match the one in Cabecalho that reserves
// the space.
void TF_REL::Rodape()
{
    if (!FCanvas) return;
    if (WEXIBENOMEREL != Sim && WEXIBENRPAG != Sim && WEXIBEDATAHORA != Sim && WEXIBEUSUARIO != Sim) return;
    Report::TCanvas &c = *FCanvas;
    c.DefineMargemInferior(0.5);
    c.IrParaRodape();
    if (WEXIBENOMEREL == Sim) {
        c.DefineNegrito(false);
        c.DefineTamanho(5);
        c.ImprimeEsquerda(QStringLiteral("ERP Quva  - versão: ") + Variaveis().VersaoSistema + QStringLiteral(" - ") + WNOMEREL);
    }
    if (WEXIBENRPAG == Sim) {
        c.DefineNegrito(false);
        c.DefineTamanho(8);
        // The final number of pages is not known while they are still being made, so the text of
        // Report::TotalPaginas() goes where the total belongs.
        c.ImprimeCentro(QStringLiteral("Pág. %1 de ").arg(c.PaginaAtual()) + Report::TotalPaginas());
    }
    if (WEXIBEDATAHORA == Sim || WEXIBEUSUARIO == Sim) {
        c.DefineNegrito(false);
        c.DefineTamanho(6);
        // Taken once, so that date and time describe the same instant even around midnight.
        const TDateTime agora = Rtl::Now();
        const QString data = Rtl::FormatDateTime(QStringLiteral("dddddd"), agora) + QStringLiteral(" - ") +
                             Rtl::FormatDateTime(QStringLiteral("tt"), agora);
        const QString usuario = Variaveis().NomeUsuario;
        if (WEXIBEDATAHORA == Sim && WEXIBEUSUARIO == Sim) c.ImprimeDireita(usuario + QStringLiteral(" - ") + data);
        else if (WEXIBEDATAHORA == Sim && WEXIBEUSUARIO == Nao) c.ImprimeDireita(data);
        else if (WEXIBEDATAHORA == Nao && WEXIBEUSUARIO == Sim) c.ImprimeDireita(usuario);
    }
    c.DefineMargemInferior(1.5);
}

// Prints on the report's printer and puts the printer in use back, also when printing fails.
void TF_REL::ImprimeDireto()
{
    const QString anterior = Impressoras->Atual();
    const auto devolve = qScopeGuard([this, anterior] { Impressoras->Seleciona(anterior); });
    // A printer that is not found does not stop the report: Seleciona has already fallen back to
    // the default one, and the warning records where the pages went.
    if (!Impressoras->Seleciona(WLOCALIMP))
        qWarning().noquote() << QStringLiteral("Impressora \"%1\" do relatório %2 não encontrada; impresso na impressora padrão \"%3\".")
                                    .arg(WLOCALIMP, WNOMEREL, Impressoras->Atual());
    Impressoras->Imprime(*FCanvas, FCopias, QStringLiteral("Relatório ERP Quva - ") + WNOMEREL);
    ImpressaoAuto = false;
}

// Shows the finished pages and returns when the window closes. The handlers refer to this local
// window, which is sound because the modal call keeps it alive and the connections end with it.
void TF_REL::MostraPrevia(bool aPodeImprimir, bool aPodeSalvar)
{
    Report::TPrevia previa(*FCanvas, QStringLiteral("Visualizador de relatório - ") + WNOMEREL, aPodeImprimir,
                           aPodeSalvar, this);
    connect(&previa, &Report::TPrevia::ImprimirPedido, &previa, [this, &previa] {
        Ui::Guarded([&] {
            // May be used repeatedly while the preview is open, since printing does not consume
            // the canvas; cancelling the choice prints nothing.
            if (Impressoras->Escolhe(&previa))
                Impressoras->Imprime(*FCanvas, FCopias, QStringLiteral("Relatório ERP Quva - ") + WNOMEREL);
        });
    });
    connect(&previa, &Report::TPrevia::SalvarPedido, &previa, [this] { Ui::Guarded([&] { SalvaPdfDaPrevia(); }); });
    // A preview behind other windows asks for attention.
    QTimer::singleShot(0, &previa, [&previa] {
        if (!previa.isActiveWindow()) QApplication::alert(&previa, 5000);
    });
    Ui::ShowModal(previa);
}

// Proposes a dated name in the working folder and writes the previewed pages there. Cancelling
// returns without writing.
void TF_REL::SalvaPdfDaPrevia()
{
    QFileDialog dialogo(this, QStringLiteral("Salvar relatório"), QDir(AjustesBanco().Pasta()).filePath(NomeArquivoPdf(WNOMEREL, Rtl::Now())),
                        QStringLiteral("PDF (*.pdf *.PDF)"));
    dialogo.setObjectName(QStringLiteral("SalvarRelatorio"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    if (Ui::ShowModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    const QString arquivo = dialogo.selectedFiles().constFirst();
    if (!Report::GravaPdf(*FCanvas, arquivo, QStringLiteral("Relatório ERP Quva - ") + WNOMEREL))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
}

// The print routines -----------------------------------------------------------------------------

namespace {
// Null when there is no form or no report being made. The print routines then do nothing instead
// of failing, so a print method may be called outside a report.
Report::TCanvas *CanvasAtivo() { return F_REL ? F_REL->Canvas() : nullptr; }
bool EmPlanilha() { return F_REL && F_REL->Planilha(); }
}  // namespace

// Columns gather until one arrives with FimLinha above zero. Three calls with 0, 0 and 1 put
// nothing on the page until the third, which prints all three texts, moves to the next line and
// forgets the columns. In a spreadsheet each text is written at once, and the last call only
// advances the row.
void ImprimeColuna(int Largura, const QString &Texto, int FimLinha, double Posicao, int Alinhamento, int Linhas,
                   int Sombra, int Margem)
{
    if (EmPlanilha()) {
        F_REL->WColunasTabela << Texto;
        // The text was added just before, so the list's size is this cell's column, counted from
        // 1: the second text of a row goes to column 2.
        F_REL->EscreveCelula(F_REL->WColunasTabela.size(), Texto);
        if (FimLinha > 0) {
            F_REL->AvancaLinhaExcel();
            F_REL->WColunasTabela.clear();
        }
        return;
    }
    Report::TCanvas *c = CanvasAtivo();
    if (!c) return;
    // One tab stop per text, defined in the same order, so that the texts printed below fall into
    // their own columns.
    c->DefineTab(Posicao, Largura, Report::AlinhamentoDoCodigo(Alinhamento), Linhas, Sombra,
                 Margem * kCmPorCentesimoPolegada);
    F_REL->WColunasTabela << Texto;
    if (FimLinha > 0) {
        for (const QString &t : std::as_const(F_REL->WColunasTabela)) c->ImprimeTab(t);
        NovaLinha(0);
        c->LimpaTabs();
        F_REL->WColunasTabela.clear();
    }
}

// On paper, Fonte and Tamanho stay in force afterwards; FontePadrao and TamanhoFontePadrao bring
// back the body's. In a spreadsheet the whole text goes into the first column and the row does not
// advance.
void ImprimeMemo(const QString &Texto, const QString &Fonte, double Inicio, double Tamanho)
{
    if (EmPlanilha()) {
        F_REL->EscreveCelula(1, Texto);
        return;
    }
    Report::TCanvas *c = CanvasAtivo();
    if (!c) return;
    c->DefineFonte(Fonte);
    c->DefineTamanho(Tamanho);
    QString texto = Texto;
    // Tabs are dropped without a space in their place, so "a", tab, "b" prints as "ab".
    texto.remove(QLatin1Char('\t'));
    c->ImprimeParagrafo(texto, Inicio);
}

// Quantidade counts the extra lines: 0 advances one line and 2 advances three. A spreadsheet moves
// on by one call of AvancaLinhaExcel whatever the number.
void NovaLinha(int Quantidade)
{
    if (EmPlanilha()) {
        F_REL->AvancaLinhaExcel();
        return;
    }
    Report::TCanvas *c = CanvasAtivo();
    if (!c) return;
    // Cleared before advancing, so that afterwards the flag is true only if these lines started a
    // new page.
    F_REL->WNovaPagina = false;
    for (int i = 0; i <= Quantidade; ++i) c->NovaLinha();
}

void DefineFonte(const QString &Nome)
{
    if (Report::TCanvas *c = CanvasAtivo()) c->DefineFonte(Nome);
}

void DefineTamanhoFonte(double Tamanho)
{
    if (Report::TCanvas *c = CanvasAtivo()) c->DefineTamanho(Tamanho);
}

// Sets the body size on the canvas and also returns it, so callers can compute from it. Without a
// form the result is 0.
double TamanhoFontePadrao()
{
    if (!F_REL) return 0;
    if (Report::TCanvas *c = CanvasAtivo()) c->DefineTamanho(F_REL->WTAMANHOFONTE);
    return F_REL->WTAMANHOFONTE;
}

// The name is returned even when there is no canvas to apply it to, so it can be passed on to
// ImprimeMemo.
QString FontePadrao()
{
    if (Report::TCanvas *c = CanvasAtivo()) c->DefineFonte(FonteCorpo());
    return FonteCorpo();
}

void NegritoLigado()
{
    if (Report::TCanvas *c = CanvasAtivo()) c->DefineNegrito(true);
}

void NegritoDesligado()
{
    if (Report::TCanvas *c = CanvasAtivo()) c->DefineNegrito(false);
}
