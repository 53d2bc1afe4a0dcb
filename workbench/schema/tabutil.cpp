/*
 * Builds a window that reports on the tables of one Oracle owner: row counts on one tab,
 * dictionary timestamps on the other. The owner and table boxes feed both reports, and the refresh
 * button runs the one whose tab is showing. A third action counts the rows of a fixed set of
 * schemas in a single PL/SQL block and adds its totals to the row-count memo. All the statements
 * run on the main session held by the shared context, and Oracle errors are caught here, ending in
 * a message box or as a line in the memo.
 */
#include "workbench/schema/tabutil.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::workbench {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtError)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// Makes a dictionary name usable as a quoted identifier: embedded double quotes are doubled and
// the whole is wrapped in quotes, so A"B becomes "A""B". Case and spaces survive, which is why the
// name must be passed exactly as the dictionary spells it.
QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Table names cannot be bound, so each count is parsed as dynamic SQL with the quotes in the names
// doubled. The inner handler swallows a failing count, so one unreadable table does not end the
// run: it is still included in tabel but adds nothing to vseh. Closing the cursor after that inner
// block covers both outcomes; otherwise open cursors would pile up over the loop. The schemas are
// fixed in the text, so the owner and table boxes have no effect here.
const QString kTotalBlock = QStringLiteral(
    "declare\n"
    "  c integer;\n"
    "  n number(12);\n"
    "  r integer;\n"
    "  tabel integer := 0;\n"
    "  vseh number := 0;\n"
    "begin\n"
    "  for t in (select owner, table_name from dba_tables where owner in ('DARV','PLOMEK')) loop\n"
    "    tabel := tabel + 1;\n"
    "    c := dbms_sql.open_cursor;\n"
    "    begin\n"
    "      dbms_sql.parse(c, 'select count(*) from \"' || replace(t.owner, '\"', '\"\"') || '\".\"'\n"
    "                        || replace(t.table_name, '\"', '\"\"') || '\"', dbms_sql.v7);\n"
    "      dbms_sql.define_column(c, 1, n);\n"
    "      r := dbms_sql.execute(c);\n"
    "      if dbms_sql.fetch_rows(c) > 0 then\n"
    "        dbms_sql.column_value(c, 1, n);\n"
    "        vseh := vseh + n;\n"
    "      end if;\n"
    "    exception when others then\n"
    "      null;\n"
    "    end;\n"
    "    dbms_sql.close_cursor(c);\n"
    "  end loop;\n"
    "  dbms_output.put_line(to_char(tabel));\n"
    "  dbms_output.put_line(to_char(vseh));\n"
    "  :retTabel := tabel;\n"
    "  :retVseh := vseh;\n"
    "end;");

} // namespace

TfmtableUtil::TfmtableUtil(TMainContext &main, QWidget *parent) : QMainWindow(parent), m_main(main)
{
    // Closing the window destroys it, so it has to be created with new and not be used by the
    // caller after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmtableUtil"));
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Tabele- pomožni programi") : QStringLiteral("Tables-Utilities"));
    errNumber = slo ? QStringLiteral("Številka je napačna") : QStringLiteral("Number is incorrect");
    auto *central = new QWidget(this);
    auto *l = new QVBoxLayout(central);
    auto *row = new QHBoxLayout;
    // Upper-cases while the user types. textEdited fires for user edits only, so the setText
    // inside the handler does not trigger it again.
    auto upper = [this](QLineEdit *e) {
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper())
                e->setText(t.toUpper());
        });
    };
    edOwner = new QLineEdit(central);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    upper(edOwner);
    edTable = new QLineEdit(central);
    edTable->setObjectName(QStringLiteral("edTable"));
    upper(edTable);
    btRefresh = new QPushButton(m_main.nizRefresh.isEmpty() ? QStringLiteral("Refresh") : m_main.nizRefresh, central);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    btExit = new QPushButton(slo ? QStringLiteral("Konec") : QStringLiteral("Exit"), central);
    btExit->setObjectName(QStringLiteral("btExit"));
    row->addWidget(new QLabel(slo ? QStringLiteral("Lastnik:") : QStringLiteral("Owner: "), central));
    row->addWidget(edOwner);
    row->addWidget(new QLabel(slo ? QStringLiteral("Tabela:") : QStringLiteral("Table:"), central));
    row->addWidget(edTable);
    row->addWidget(btRefresh);
    row->addWidget(btExit);
    l->addLayout(row);
    pcPages = new QTabWidget(central);
    tsReccounts = new QWidget(pcPages);
    auto *rl = new QVBoxLayout(tsReccounts);
    auto *rr = new QHBoxLayout;
    edRecc = new QLineEdit(QStringLiteral("0"), tsReccounts);
    edRecc->setObjectName(QStringLiteral("edRecc"));
    btVseh = new QPushButton(QStringLiteral("Vseh vrstic"), tsReccounts);
    btVseh->setObjectName(QStringLiteral("btVseh"));
    rr->addWidget(new QLabel(slo ? QStringLiteral("Zapisov >:") : QStringLiteral("Records >= :"), tsReccounts));
    rr->addWidget(edRecc);
    rr->addWidget(btVseh);
    rr->addStretch();
    rl->addLayout(rr);
    meReccounts = new QPlainTextEdit(tsReccounts);
    meReccounts->setObjectName(QStringLiteral("meReccounts"));
    meReccounts->setReadOnly(true);
    rl->addWidget(meReccounts);
    tsLastUpdates = new QWidget(pcPages);
    auto *ul = new QVBoxLayout(tsLastUpdates);
    meLastUpdates = new QPlainTextEdit(tsLastUpdates);
    meLastUpdates->setObjectName(QStringLiteral("meLastUpdates"));
    meLastUpdates->setReadOnly(true);
    ul->addWidget(meLastUpdates);
    pcPages->addTab(tsReccounts, slo ? QStringLiteral("Št.Zapisov") : QStringLiteral("Reccounts"));
    pcPages->addTab(tsLastUpdates, slo ? QStringLiteral("Zadnja ažuriranja") : QStringLiteral("Last Updates"));
    l->addWidget(pcPages, 1);
    setCentralWidget(central);
    resize(600, 480);
    // Text set from code does not emit textEdited, so the upper-casing has to be done here by
    // hand.
    edOwner->setText(m_main.currOwner.toUpper());
    connect(btRefresh, &QPushButton::clicked, this, &TfmtableUtil::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btVseh, &QPushButton::clicked, this, &TfmtableUtil::btVsehClick);
}

// Pads the number to ten places so that counts line up on the right: 42 gets eight leading spaces.
// A longer number is kept whole, not cut.
QString TfmtableUtil::countLine(const QString &table, qlonglong count)
{
    return table + QStringLiteral("\t\t\t") + QString::number(count).rightJustified(10, u' ');
}

void TfmtableUtil::btRefreshClick()
{
    if (pcPages->currentWidget() == tsLastUpdates)
        lastUpdates();
    else
        reccounts();
}

// Lists the matching tables, then runs one count per table and prints those that reach the minimum
// in edRecc. With the minimum at 0, empty tables are listed too; with 100, a table of 99 rows is
// left out.
void TfmtableUtil::reccounts()
{
    bool ok = false;
    // Empty text, letters or a decimal such as 1.5 leave ok false. The check comes before the memo
    // is cleared, so a bad number keeps the previous list on screen.
    const qlonglong minimum = edRecc->text().trimmed().toLongLong(&ok);
    if (!ok) {
        message(errNumber);
        edRecc->setFocus();
        return;
    }
    meReccounts->clear();
    const QString owner = edOwner->text().toUpper();
    try {
        ora::TOracleQuery tables;
        tables.SetSession(&m_main.osOracle);
        tables.SetSQL(QStringLiteral("select owner, table_name from all_tables where owner = :owner\n"
                                     "   and (:tabela is null or table_name like :tabela)\n"
                                     " order by table_name"));
        tables.DeclareVariable(QStringLiteral("owner"), ora::otString);
        tables.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        tables.SetVariable(QStringLiteral("owner"), owner);
        // An empty box binds null, which switches the name condition off and lists all the owner's
        // visible tables. Otherwise the text is a prefix: KUP becomes KUP% and finds KUPCI. A
        // typed % or _ acts as a LIKE wildcard.
        tables.SetVariable(QStringLiteral("tabela"),
                           edTable->text().isEmpty() ? QVariant() : QVariant(edTable->text().toUpper() + u'%'));
        for (tables.Execute(); !tables.Eof(); tables.Next()) {
            const QString table = tables.FieldAsString(QStringLiteral("table_name"));
            // The names as the dictionary gives them, quoted: "T 1" is that
            // table and nothing else.
            ora::TOracleQuery count;
            // The count needs a query object of its own, because the outer one is still being
            // stepped through for the table names.
            count.SetSession(&m_main.osOracle);
            count.SetSQL(QStringLiteral("select count(*) stevec from ") +
                         quoted(tables.FieldAsString(QStringLiteral("owner"))) + u'.' + quoted(table));
            // This inner try confines a failure to its table: the server's message takes the place
            // of the count, whatever the minimum, and the loop goes on. An error in the list query
            // itself reaches the outer handler and ends the report.
            try {
                count.Execute();
                const qlonglong n = count.FieldAsInteger(0);
                if (n >= minimum)
                    meReccounts->appendPlainText(countLine(table, n));
            } catch (const ora::EOracleError &e) {
                meReccounts->appendPlainText(table + QStringLiteral("\t\t\t") + e.Message());
            }
            QCoreApplication::processEvents();
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmtableUtil::lastUpdates()
{
    meLastUpdates->clear();
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        // The timestamp in ALL_OBJECTS follows the table's definition, not changes to its rows. It
        // is character data with the year first, so sorting it as text in descending order puts
        // the newest on top.
        q.SetSQL(QStringLiteral("select object_name, timestamp from all_objects\n"
                                " where object_type = 'TABLE' and owner = :owner\n"
                                "   and (:tabela is null or object_name like :tabela)\n"
                                " order by timestamp desc"));
        q.DeclareVariable(QStringLiteral("owner"), ora::otString);
        q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        q.SetVariable(QStringLiteral("owner"), edOwner->text().toUpper());
        q.SetVariable(QStringLiteral("tabela"),
                      edTable->text().isEmpty() ? QVariant() : QVariant(edTable->text().toUpper() + u'%'));
        for (q.Execute(); !q.Eof(); q.Next())
            meLastUpdates->appendPlainText(q.FieldAsString(0) + QStringLiteral("\t\t\t") + q.FieldAsString(1));
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

// Appends two lines without clearing the memo, so the totals appear below the last list of counts
// until the next refresh of that tab wipes them.
void TfmtableUtil::btVsehClick()
{
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(kTotalBlock);
        // Both variables are outputs: they are declared before Execute so that the block can
        // assign them, and read only afterwards.
        q.DeclareVariable(QStringLiteral("retTabel"), ora::otInteger);
        q.DeclareVariable(QStringLiteral("retVseh"), ora::otFloat);
        q.Execute();
        meReccounts->appendPlainText(QStringLiteral("Tabel   : ") + q.GetVariable(QStringLiteral("retTabel")).toString());
        // The total comes back as a floating value; converting it to a whole number first prints
        // plain digits, with no fraction or exponent.
        meReccounts->appendPlainText(QStringLiteral("Zapisov : ") +
                                     QString::number(q.GetVariable(QStringLiteral("retVseh")).toLongLong()));
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

} // namespace tavo::workbench
