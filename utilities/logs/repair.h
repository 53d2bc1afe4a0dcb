#pragma once
// TfmRepairTable: saves a table whose data blocks are damaged. The check
// tells whether the table can be read, which is its primary-key index and
// whether its rows can be counted by a full scan or only through that
// index. Two methods follow: DBMS_REPAIR (mark the damaged blocks, let later
// scans skip them) and the copy method (find the row where reading starts to
// fail, move the rows before it into a new table, then the readable rows
// after it one by one through the key index).
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavo::utilities {

class TfmRepairTable : public QWidget
{
    Q_OBJECT
public:
    explicit TfmRepairTable(workbench::TMainContext &main, QWidget *parent = nullptr);
    // A new form shown without blocking; closing only hides it.
    static TfmRepairTable *open(workbench::TMainContext &main);

    // The smallest m in 1..n whose probe fails, halving the interval (the
    // first probe at n/2 rounded up); 0 when no probe fails.
    static int firstFailing(int n, const std::function<bool(int)> &fails);

    // --- controls
    QLineEdit *edUser = nullptr, *edTabela = nullptr;
    QPushButton *btOsvezi = nullptr, *btKonec = nullptr;
    QLabel *laTrenutna = nullptr, *laPK = nullptr, *laPKKljuc = nullptr, *laZapisi = nullptr, *laNapaka = nullptr,
           *laStatus = nullptr;
    QTabWidget *pcRepair = nullptr;
    QWidget *TabPrazno = nullptr, *tabDBMS = nullptr, *tabRocno = nullptr;
    QPushButton *btFix = nullptr, *btFIndErrorRepair = nullptr;
    QLabel *laRepaired = nullptr, *laPoprZap = nullptr, *laPoprIndex = nullptr;
    QLineEdit *edNewTable = nullptr, *edRownum = nullptr, *edUseIndex = nullptr, *edIndexFields = nullptr;
    QPushButton *btCreateNew = nullptr, *btAddRec = nullptr, *btFindError = nullptr;

    // --- state
    QString p_trenTabela, P_nizPK, p_nizPKKljuc;
    int p_zapisov = 0;
    int p_napaka = 0;
    bool p_tabelaOK = true, p_pkOK = true;
    QString nizNotExists, nizCount, nizDel, nizNiNi, nizCopy, nizCopyEnd, nizCrEnd, nizPoprIndex;

    void btOsveziClick();
    void btFixClick();
    void btFIndErrorRepairClick();
    void btFindErrorClick();
    void btCreateNewClick();
    void btAddRecClick();
    void prikaziStatus(const QString &text);

private:
    void setTexts();
    // Whether every name is a valid or quoted identifier; else the message.
    bool namesOk(const QStringList &names);
    // The fix count of DBMS_REPAIR.FIX_CORRUPT_BLOCKS for the table.
    int fixCorruptBlocks();
    void runRepairCall(const QString &call);
    QString table() const;

    workbench::TMainContext &m_main;
};

} // namespace tavo::utilities
