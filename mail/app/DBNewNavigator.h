#pragma once
// TDBNewNavigator: the data-set navigator with Portuguese captions under its glyphs: first, prior,
// next, last, insert, delete, edit, post, cancel and refresh of the data set it is bound to.
#include <QWidget>
#include <array>
#include <functional>

class QToolButton;
class TDataSet;

enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

class TDBNewNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNewNavigator(QWidget *parent = nullptr);

    static QString Legenda(TNavigateBtn b);
    QToolButton *Buttons(TNavigateBtn b) const { return FBotoes[static_cast<size_t>(b)]; }

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *ds) { FDataSet = ds; }
    // What refresh does; the data set has no way of its own to read its rows again.
    std::function<void()> OnRefresh;

    void BtnClick(TNavigateBtn b);

private:
    std::array<QToolButton *, 10> FBotoes{};
    TDataSet *FDataSet = nullptr;
};
