#pragma once
// TfmGrantAll: grants or revokes rights on the objects of one owner (names
// matching a filter, types in a list) to or from one grantee, in one block
// run on the server; tables get the rights typed, other objects EXECUTE.
#include "workbench/frame/maincontext.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tavo::workbench {

class TfmGrantAll : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kFailureLimit = 50;

    explicit TfmGrantAll(TMainContext &main, QWidget *parent = nullptr);

    // Shown without blocking (the menu item); frees itself when closed.
    static TfmGrantAll *open(TMainContext &main);
    // The GRANT command: automatic mode, shown modally; one run, then closed.
    static void runAutomatic(TMainContext &main, const QString &owner, const QString &grantee);

    QLineEdit *edOwner = nullptr, *edFilter = nullptr, *edTip = nullptr, *edPravice = nullptr,
              *edUporabnik = nullptr;
    QRadioButton *rbGrant = nullptr, *rbRevoke = nullptr;
    QPushButton *btGrantee = nullptr, *btExit = nullptr;
    QLabel *laAction = nullptr;
    QPlainTextEdit *meError = nullptr;
    QTimer *tiAuto = nullptr;
    bool pAuto = false;

    void btGranteeClick();
    // The blocks: the direct one, and the one that calls the owner's
    // DODELIPRAVICE ("XXXXX" stands for the owner).
    static QString directBlock();
    static QString ownerProcedureBlock();
    // The check of step 1: empty when the values are good, else why not.
    QString invalidInput();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMainContext &m_main;
};

} // namespace tavo::workbench
