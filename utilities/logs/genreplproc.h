#pragma once
// TfmGenReplProc: writes a PL/SQL block that replaces one key value by another in every
// column holding that key (the foreign-key columns and same-named columns of the listed
// owners), with the user's removals and additions kept per key table in a replace list.
#include "workbench/frame/maincontext.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace tavo::utilities {

class TfmGenReplProc : public QWidget
{
    Q_OBJECT
public:
    // One column: owner, table, column. An empty owner marks a removed entry.
    struct Entry
    {
        QString owner, table, column;
        bool operator==(const Entry &) const = default;
    };

    explicit TfmGenReplProc(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmGenReplProc *open(workbench::TMainContext &main);

    // One replace-list line: its sign ("-" removed, anything else added) and entry.
    static Entry razcleniVrstico(const QString &line, bool *minus);

    workbench::TMainContext &main;
    QLineEdit *edLastnik, *edTabela, *edLastniki, *edPolje, *edPK, *edType, *edLength, *edFilter, *edOldNiz,
        *edNewNiz;
    QTableWidget *sgTab;
    QPushButton *btRefresh, *btExit, *spDelete, *spInsert, *spSaveInsert, *spSave, *btDodat, *spPrenos,
        *btPripraviProc;
    QListWidget *cbDodatno;
    QPlainTextEdit *meBeri;
    // The current list, the user's additions and removals (they grow as needed).
    QList<Entry> aIzbvse, aIzbPlus, aIzbMinus;

    void preberiKljuc();
    void edTabelaExit();
    void btRefreshClick();
    void spDeleteClick();
    void spInsertClick();
    void spSaveInsertClick();
    void spSaveClick();
    void btDodatClick();
    void spPrenosClick();
    void btPripraviProcClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLabel *> m_labels;
    bool m_tabelaChanged = false;
    QString fileName(const QString &extension) const;
    QString lastniki() const;
    bool namesValid();
    bool typeMatches(const QString &type, const QString &precision) const;
    bool isKeyTable(const Entry &e) const;
    void showList();
    void appendRow(const Entry &e);
    bool writeFile(const QString &name);
    void applyCaptions();
};

} // namespace tavo::utilities
