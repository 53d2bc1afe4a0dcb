#pragma once
// The workbench's About window: version history, installation hints and the
// start parameters, as fixed trees of text.
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace tavo::workbench {

class TfmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *laTitle;
    QTabWidget *PageControl1;
    QWidget *TabVersion, *TabHints, *TabStart;
    QTreeWidget *TreeView1, *twDesc, *twStart;
    QPushButton *btExit;
};

} // namespace tavo::workbench
