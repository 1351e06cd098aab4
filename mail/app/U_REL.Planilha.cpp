// Spreadsheet mode: the print routines fill an .xlsx file instead of pages.
#include "U_REL.h"

#include "Os.Descritores.h"
#include "Rtl.Exception.h"
#include "Rtl.SysUtils.h"
#include "U_FUNCOES.Gerais.h"
#include "uVariaveis.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <xlsxwriter.h>

namespace {

QByteArray U8(const QString &s) { return s.toUtf8(); }

QString SoLetrasEDigitos(const QString &s)
{
    QString r = s;
    r.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    return r.isEmpty() ? QStringLiteral("_") : r;
}

}  // namespace

// A folder of this terminal and user inside PastaTemp, which terminals may share: only the files
// this program made for this user are ever deleted.
QString TF_REL::PastaPlanilhas() const
{
    const TVariaveis &v = Variaveis();
    QString temp = v.PastaTemp;
    temp.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (temp.isEmpty()) temp = QDir::tempPath();
    return QDir(temp).filePath(QStringLiteral("PLANILHAS_") + SoLetrasEDigitos(v.Terminal) + QLatin1Char('_') +
                               SoLetrasEDigitos(v.NomeUsuario)) +
           QLatin1Char('/');
}

void TF_REL::GeraPlanilha()
{
    const QString pasta = PastaPlanilhas();
    if (!QDir().mkpath(pasta)) throw Exception(QStringLiteral("Não foi possível criar a pasta ") + pasta);
    // What earlier runs left; this run's files may still be open in the spreadsheet program.
    if (!FPlanilhasLimpas) {
        ApagaArquivos(pasta, QStringLiteral("*.XLS"));
        ApagaArquivos(pasta, QStringLiteral("*.XLSX"));
        FPlanilhasLimpas = true;
    }
    EXCEL = pasta + QStringLiteral("RELATORIO_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
            QStringLiteral("_%1.XLSX").arg(++FSequenciaPlanilha);

    FPasta = workbook_new(QFile::encodeName(EXCEL).constData());
    if (!FPasta) throw Exception(QStringLiteral("Não foi possível criar a planilha ") + EXCEL);
    const auto fecha = qScopeGuard([this] {
        if (FPasta) workbook_close(FPasta);
        FPasta = nullptr;
        FPlanilha = nullptr;
        FFormatoTexto = nullptr;
    });
    FPlanilha = workbook_add_worksheet(FPasta, nullptr);
    worksheet_set_landscape(FPlanilha);
    lxw_format *centro = workbook_add_format(FPasta);
    format_set_align(centro, LXW_ALIGN_CENTER);
    FFormatoTexto = workbook_add_format(FPasta);
    format_set_num_format_index(FFormatoTexto, 49);  // the built-in "@" (text)
    const QString titulo = Rtl::Trim(WTituloRel).isEmpty() ? ParteDoNome(WNOMEREL, 100) : WTituloRel;
    worksheet_merge_range(FPlanilha, 0, 0, 0, 8, U8(Variaveis().DadosEmpresa.NOMERAZAO).constData(), centro);
    worksheet_merge_range(FPlanilha, 1, 0, 1, 8, "", centro);
    worksheet_merge_range(FPlanilha, 2, 0, 2, 8, U8(titulo).constData(), centro);

    WLINHAEXCEL = 5;
    WColunasTabela.clear();
    ChamaMetodo();

    lxw_workbook *pronta = FPasta;
    FPasta = nullptr;
    FPlanilha = nullptr;
    FFormatoTexto = nullptr;
    const lxw_error erro = workbook_close(pronta);
    if (erro != LXW_NO_ERROR)
        throw Exception(QStringLiteral("Não foi possível gravar a planilha ") + EXCEL + QStringLiteral(": ") +
                        QString::fromUtf8(lxw_strerror(erro)));
    // Qt starts the spreadsheet's program detached, with nothing run in the child: what this process
    // holds (the engine's files) is marked here.
    Os::SoFluxosPadraoAosProgramas();
    QDesktopServices::openUrl(QUrl::fromLocalFile(EXCEL));
}

void TF_REL::EscreveCelula(int aColuna, const QString &aTexto)
{
    if (!FPlanilha || aColuna < 1) return;
    const lxw_row_t linha = static_cast<lxw_row_t>(WLINHAEXCEL - 1);
    const lxw_col_t coluna = static_cast<lxw_col_t>(aColuna - 1);
    if (FormataValorExcel) {
        FormataValorExcel = false;
        QString numero = aTexto;
        numero.remove(QLatin1Char('.')).remove(QLatin1Char('%'));
        double valor = 0;
        if (Rtl::TryStrToFloat(Rtl::Trim(numero), valor)) {
            worksheet_write_number(FPlanilha, linha, coluna, valor, nullptr);
            return;
        }
    }
    worksheet_write_string(FPlanilha, linha, coluna, U8(aTexto).constData(), FFormatoTexto);
}
