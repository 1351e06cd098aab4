#pragma once
// The page control of the sales program's forms: its pages take the whole area below the tabs,
// frame included, so a page's own colour reaches the control's edges.
#include <QTabWidget>

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
};
