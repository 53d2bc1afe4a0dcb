#pragma once
// TfmTableContent: one table's primary key, indexes, referential, unique and
// check constraints and triggers as a read-only tree under six fixed headings.
// Shared by tavo_sql (ALL_ views) and TAVO_MON (DBA_ views, debug switch);
// the opener sets the owner, the table and the link suffix and shows it modally.
#include "common/hostprogram.h"

#include <QDialog>
#include <QList>
#include <QPair>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavo::ora {
class TOracleSession;
}

namespace tavo::common {

class TfmTableContent : public QDialog
{
    Q_OBJECT
public:
    TfmTableContent(Program program, ora::TOracleSession *session, bool debug = false, QWidget *parent = nullptr);

    QString cUpor, cTabela;
    QString cDBL;   // "@" + link name, or empty

    QTreeWidget *TvTable = nullptr;
    QPushButton *btExit = nullptr;

    // The heading a kind of entry goes under (0 primary key ... 5 triggers).
    QTreeWidgetItem *heading(int index) const;
    // The column list of the first (object, columns) pair named name, empty when none.
    QString vrniKolone(const QString &name) const;

public slots:
    // Fills the tree anew: every heading loses its entries first.
    void FormActivate();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void readColumns(const QString &sql);

    Program m_program;
    ora::TOracleSession *m_session;
    bool m_debug;
    QList<QPair<QString, QString>> aKolone;
    QString m_lastError;
};

} // namespace tavo::common
