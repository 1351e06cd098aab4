/*
 * Gives the settings functions of Ui the folder they work in. Each save or load asks Pasta for it
 * again, so the folder's creation is attempted before a file in it is read or written.
 */
#include "Utils.SalvaDefinicaoComponentes.h"

#include "Infra.Configuracoes.h"
#include "Ui.FormSettings.h"
#include <QDir>
#include <QFileInfo>

QString TSalvaDefinicaoComponentes::Pasta()
{
    // The program's folder need not be writable here: the files live beside the program's settings.
    const QString p = QFileInfo(TConfiguracoesApp::ArquivoPadrao()).path();
    QDir().mkpath(p);
    return p;
}

bool TSalvaDefinicaoComponentes::Salvar(const QWidget &AForm, const QString &ANomeDefinicao, const QString &ADefinicao,
                                        TTipoDefinicoes ATipoDefinicao)
{
    // The kind travels as its position in the enumeration, tdString as 0 up to tdBoolean as 6, so
    // reordering the enumerators changes what Ui receives; Carregar passes the same number.
    return Ui::GravaConfigForm(Pasta(), AForm, ANomeDefinicao, ADefinicao, static_cast<int>(ATipoDefinicao));
}

QString TSalvaDefinicaoComponentes::Carregar(const QWidget &AForm, const QString &ANomeDefinicao,
                                             TTipoDefinicoes ATipoDefinicao)
{
    return Ui::LeConfigForm(Pasta(), AForm, ANomeDefinicao, static_cast<int>(ATipoDefinicao));
}

void TSalvaDefinicaoComponentes::SaveFormStatus(const QWidget &AForm, const QString &ASection)
{
    Ui::SalvaPosicaoForm(Ui::ArquivoPosicaoForms(Pasta()), AForm, ASection);
}

void TSalvaDefinicaoComponentes::LoadFormStatus(QWidget &AForm, const QString &ASection)
{
    Ui::CarregaPosicaoForm(Ui::ArquivoPosicaoForms(Pasta()), AForm, ASection);
}
