#include "PageControls.Utils.h"

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    // Document mode draws no frame around the pages, so they reach the edges.
    setDocumentMode(true);
}
