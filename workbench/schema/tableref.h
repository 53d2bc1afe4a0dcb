#pragma once
// TfmRef: for one table, the tree of the tables it references through
// foreign keys (followed upwards, each table expanded once), or the tables
// whose foreign keys reference its primary key.
#include "workbench/frame/maincontext.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tavo::workbench {

class TfmRef : public QDialog
{
    Q_OBJECT
public:
    explicit TfmRef(TMainContext &main, QWidget *parent = nullptr);

    // Set by the opener before showing.
    QString currUser, currTable;

    QLineEdit *edUser = nullptr, *edTabela = nullptr;
    QPushButton *btPrikazi = nullptr, *btDep = nullptr, *btExit = nullptr;
    QTreeWidget *tvRef = nullptr;
    // Tables placed in the references tree (names alone, without owner).
    QStringList tabTabela;

    void btPrikaziClick();
    void btDepClick();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TMainContext &m_main;
};

} // namespace tavo::workbench
