/*
 * Shows one button per navigation action and turns a click into a single call on the bound data
 * set. The constructor builds the buttons from parallel tables and binds each one's enum value
 * into its handler, which runs BtnClick under Ui::Guarded. BtnClick hands refresh to the OnRefresh
 * callback and the other actions to the data set, a plain pointer that the navigator does not own:
 * whoever binds a data set must unbind it before destroying it.
 */
#include "DBNewNavigator.h"

#include "Ds.DataSet.h"
#include "Ui.Controls.h"
#include "Ui.Messages.h"
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

TDBNewNavigator::TDBNewNavigator(QWidget *parent) : QWidget(parent)
{
    // Both tables are indexed by the value of TNavigateBtn, so their order must follow the enum. A
    // new button needs an entry in each, a caption in Legenda and a larger FBotoes.
    static const QStyle::StandardPixmap icones[] = {
        QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSeekForward,
        QStyle::SP_MediaSkipForward,  QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
        QStyle::SP_BrowserReload};
    static const char *const nomes[] = {"First", "Prior", "Next",  "Last",   "Insert",
                                        "Delete", "Edit", "Post", "Cancel", "Refresh"};
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (int i = 0; i <= nbRefresh; ++i) {
        const auto b = static_cast<TNavigateBtn>(i);
        auto *t = Ui::Make<QToolButton>(this, QStringLiteral("btn") + QString::fromLatin1(nomes[i]));
        t->setText(Legenda(b));
        t->setToolTip(Legenda(b));  // the hint is the caption
        t->setIcon(style()->standardIcon(icones[i]));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(t, &QToolButton::clicked, this, [this, b] { Ui::Guarded([this, b] { BtnClick(b); }); });
        l->addWidget(t);
        FBotoes[static_cast<size_t>(i)] = t;
    }
}

QString TDBNewNavigator::Legenda(TNavigateBtn b)
{
    switch (b) {
    case nbFirst: return QStringLiteral("Inicio");
    case nbPrior: return QStringLiteral("Anterior");
    case nbNext: return QStringLiteral("Próximo");
    case nbLast: return QStringLiteral("Último");
    case nbInsert: return QStringLiteral("Novo");
    case nbDelete: return QStringLiteral("Apagar");
    case nbEdit: return QStringLiteral("Alterar");
    case nbPost: return QStringLiteral("Gravar");
    case nbCancel: return QStringLiteral("Cancelar");
    case nbRefresh: return QStringLiteral("Atualizar");
    }
    return QString();
}

void TDBNewNavigator::BtnClick(TNavigateBtn b)
{
    // Refresh comes before the data-set check, so it works with no data set or a closed one.
    if (b == nbRefresh) {
        if (OnRefresh)
            OnRefresh();
        return;
    }
    if (!FDataSet || !FDataSet->Active())
        return;
    switch (b) {
    case nbFirst: FDataSet->First(); break;
    case nbPrior: FDataSet->Prior(); break;
    case nbNext: FDataSet->Next(); break;
    case nbLast: FDataSet->Last(); break;
    case nbInsert: FDataSet->Insert(); break;
    case nbDelete:
        // The empty test comes first, so an empty data set raises no question.
        if (!FDataSet->IsEmpty() &&
            Ui::MessageDlg(QStringLiteral("Excluir registro?"), Ui::mtConfirmation, Ui::mbOKCancel) == Ui::mrOk)
            FDataSet->Delete();
        break;
    case nbEdit: FDataSet->Edit(); break;
    case nbPost: FDataSet->Post(); break;
    case nbCancel: FDataSet->Cancel(); break;
    case nbRefresh: break;
    }
}
