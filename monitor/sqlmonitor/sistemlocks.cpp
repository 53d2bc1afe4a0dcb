// The SQL monitor's pages of transactions and locks: "Transakcije - seje",
// "Transakcije - objekti" and "Zaklenjeno", each refreshing itself by a timer
// while its "Osveži" box is checked.
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/sqlscan.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo::monitor {

namespace {

// Builds the two transaction pages and the lock page, runs their queries on the monitor's session,
// and shows rows in grids with the SQL text of a chosen session beside them. Both transaction
// pages share one set of handlers, which get the TTransactionPage to work on; the lock page has
// handlers of its own. For locks the database returns one string, which showlockRecords cuts into
// rows for sgLock, and a click on a row opens the locked record and its statement in the panel
// below. buildTransactions has to create quSQLText before it calls buildLocks, which copies that
// query's text. Leaving a page stops its timer, and a kill needs both SID and serial number of the
// session.
const QStringList kLockTitles = {QStringLiteral("USER"),    QStringLiteral("TABLE"),    QStringLiteral("CONN."),
                                 QStringLiteral("SECONDS"), QStringLiteral("ROWID"),    QStringLiteral("OWNER"),
                                 QStringLiteral("SQLTXTID")};
// The order is both the order of the fields in a showlock record and the column order of sgLock.
// kLockFields must stay last: it is the count, 7, that sizes the grid and pads short records.
enum { kUser, kTable, kConn, kSeconds, kRowid, kOwner, kSqlTxtId, kLockFields };

// The columns both transaction lists share after their first ones.
const QStringList kTransactionColumns = {
    QStringLiteral("SUBSTR(TO_CHAR(se.sid),1,5) as Conn,"),
    QStringLiteral("(SYSDATE - TO_DATE(tr.start_time,'MM/DD/YY HH24:MI:SS')) * 86400 as Sec,"),
    QStringLiteral("SUBSTR(tr.start_time,1,17) as StartTime,"),
    QStringLiteral("tr.cr_change as Changed,"),
    QStringLiteral("cr_get as Get,"),
    QStringLiteral("tr.used_urec as Used,"),
    QStringLiteral("se.serial# as Serial,"),
    QStringLiteral("se.sql_hash_value as currSQL"),
};

// Cuts blanks only at the end, where QString::trimmed would also take the leading ones: "  AB  "
// becomes "  AB". Text of nothing but blanks comes back empty.
QString rightTrimmed(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QSlider *trackBar(QWidget *parent)
{
    // The value is read as seconds and multiplied by 1000 for the timers. Range and start value
    // are set before the callers connect valueChanged, so building a page runs no handler.
    auto *tb = new QSlider(Qt::Horizontal, parent);
    tb->setRange(1, 10);
    tb->setValue(5);
    tb->setPageStep(1);
    tb->setTickPosition(QSlider::TicksBelow);
    tb->setMaximumWidth(160);
    return tb;
}

} // namespace

// A record ends with "##" and its fields are divided by "#*"; text after the last "##" is not a
// finished record and is dropped. "A#*T#*12##" gives one row: "A", "T", "12" and four empty
// strings. An empty text gives no rows.
QList<QStringList> showlockRecords(const QString &text)
{
    QList<QStringList> rows;
    qsizetype from = 0;
    for (qsizetype end = text.indexOf(QStringLiteral("##"), from); end >= 0;
         end = text.indexOf(QStringLiteral("##"), from)) {
        // With a separator added, the last field ends like the others and the loop below needs no
        // special case for it.
        QString record = text.mid(from, end - from) + QStringLiteral("#*");
        from = end + 2;
        QStringList row;
        // Stops at seven fields, so further ones in a record are ignored and a row cannot outgrow
        // the grid.
        for (qsizetype cut = record.indexOf(QStringLiteral("#*")); cut >= 0 && row.size() < kLockFields;
             cut = record.indexOf(QStringLiteral("#*"))) {
            row << rightTrimmed(record.left(cut));
            // Skips the two characters of the separator and keeps at most 100 characters of what
            // follows, the added separator counted in. Fields beyond that limit come out empty
            // through the padding below.
            record = record.mid(cut + 2, 100);
        }
        // lockRefresh reads each row by index up to kLockFields without checking its length, so a
        // short record has to be filled up here.
        while (row.size() < kLockFields)
            row << QString();
        rows << row;
    }
    return rows;
}

void TfmSistem::buildTransactions()
{
    quTransakcijeSeje = new ora::TOracleDataSet(this);
    quTransakcijeSeje->setObjectName(QStringLiteral("quTransakcijeSeje"));
    // The shared columns bring their own commas, the last one having none because "from" follows
    // it. Sec is a difference of dates in days times 86400: half an hour, 1/48 of a day, gives
    // 1800. The longest transaction comes first, and addr settles ties so that rows do not change
    // places between refreshes.
    quTransakcijeSeje->SQL() = QStringList{QStringLiteral("SELECT tr.addr as addr,"),
                                           QStringLiteral("SUBSTR(se.username,1,12) as UserName,")}
                               + kTransactionColumns
                               + QStringList{QStringLiteral("from v$transaction tr, v$session se"),
                                             QStringLiteral("where se.saddr = tr.ses_addr"),
                                             QStringLiteral("order by Sec desc, addr desc")};
    quAktTran = new ora::TOracleDataSet(this);
    quAktTran->setObjectName(QStringLiteral("quAktTran"));
    // The join with v$locked_object gives a row for each object locked, so a transaction that
    // holds three tables is listed three times, unlike in the query above.
    quAktTran->SQL() = QStringList{QStringLiteral("select tr.addr as addr,"),
                                   QStringLiteral("SUBSTR(TAVO_UTIL.TAVO_SYS.ObjectName(lo.object_id),1,15) as ObjectName,"),
                                   QStringLiteral("SUBSTR(lo.oracle_username,1,12) as UserName,")}
                       + kTransactionColumns
                       + QStringList{QStringLiteral("from v$transaction tr, v$locked_object lo, v$session se"),
                                     QStringLiteral("where tr.xidsqn = lo.xidsqn and se.saddr = tr.ses_addr"),
                                     QStringLiteral("order by Sec desc, addr desc")};
    quSQLText = new ora::TOracleQuery(this);
    quSQLText->setObjectName(QStringLiteral("quSQLText"));
    quSQLText->SetSession(&m_fmMonitor.osOracle);
    // The view holds a statement in numbered pieces. Without the order by piece, statementText
    // would join them in whatever order the rows arrive.
    quSQLText->SQL() = QStringList{QStringLiteral("select sql_text from  v$sqltext_with_newLines"),
                                   QStringLiteral("where  hash_value=:currSQL"), QStringLiteral("order by piece")};
    // Declared as a float because a hash value can exceed the range of a signed 32-bit integer,
    // while a double holds it exactly.
    quSQLText->DeclareVariable(QStringLiteral("currSQL"), ora::otFloat);

    buildTransactionPage(pgTransakcijeSeje, quTransakcijeSeje, QStringLiteral("Transakcije - seje"),
                         QStringLiteral("TransakcijeSeje"));
    buildTransactionPage(pgAktTran, quAktTran, QStringLiteral("Transakcije - objekti"), QStringLiteral("AktTran"));
    // Must come after quSQLText has its SQL, since buildLocks copies it into quLockSQL.
    buildLocks();
}

// Fills one page and connects it to the shared handlers. The name is only the ending of the object
// names, so "AktTran" gives tabAktTran, dbgAktTran and tiAktTran and the two pages stay distinct.
void TfmSistem::buildTransactionPage(TTransactionPage &page, ora::TOracleDataSet *qu, const QString &caption,
                                     const QString &name)
{
    page.tab = new QWidget;
    page.tab->setObjectName(QStringLiteral("tab") + name);
    page.qu = qu;
    qu->SetSession(&m_fmMonitor.osOracle);
    qu->SetReadOnly(true);
    // Runs at each opening, because a refresh closes and reopens the dataset. ADDR is there for
    // the sort, not for the reader; Oracle returns the unquoted alias in upper case.
    qu->AfterOpen = [](ora::TOracleDataSet &ds) {
        if (ora::TField *addr = ds.FindField(QStringLiteral("ADDR")))
            addr->SetVisible(false);
    };
    page.ds = new ora::TOracleDataModel(this);
    page.ds->SetDataSet(qu);
    page.dbg = new TThemedDBGrid(page.tab);
    page.dbg->setObjectName(QStringLiteral("dbg") + name);
    page.dbg->setSelectionBehavior(QAbstractItemView::SelectRows);
    page.dbg->SetDataSource(page.ds);
    page.me = new QPlainTextEdit(page.tab);
    page.me->setObjectName(QStringLiteral("me") + name);
    page.me->setReadOnly(true);
    page.me->setVisible(false);
    page.btOsvezi = new QPushButton(QStringLiteral("&Osveži"), page.tab);
    page.btOsvezi->setObjectName(QStringLiteral("btOsvezi") + name);
    page.cbOsvezi = new QCheckBox(QStringLiteral("Osveži"), page.tab);
    page.cbOsvezi->setObjectName(QStringLiteral("cbOsvezi") + name);
    page.tb = trackBar(page.tab);
    page.tb->setObjectName(QStringLiteral("tb") + name);
    page.btPrekiniSejo = new QPushButton(QStringLiteral("&Prekini sejo"), page.tab);
    page.btPrekiniSejo->setObjectName(QStringLiteral("btPrekiniSejo") + name);
    page.ti = new QTimer(this);
    page.ti->setObjectName(QStringLiteral("ti") + name);
    // Agrees with the track bar's first value of 5. The timer is not started here: the first
    // transactionRefresh does that.
    page.ti->setInterval(5000);

    auto *top = new QHBoxLayout;
    top->addWidget(page.btOsvezi);
    top->addWidget(page.cbOsvezi);
    top->addWidget(new QLabel(QStringLiteral("1 sek"), page.tab));
    top->addWidget(page.tb);
    top->addWidget(new QLabel(QStringLiteral("10 sek"), page.tab));
    top->addStretch();
    top->addWidget(page.btPrekiniSejo);
    auto *lay = new QVBoxLayout(page.tab);
    lay->addLayout(top);
    lay->addWidget(page.dbg, 3);
    lay->addWidget(page.me, 1);
    insertPage(page.tab, caption);

    // The lambdas keep this pointer, so the page has to stay at the same address for as long as
    // the form can receive signals.
    TTransactionPage *p = &page;
    connect(page.btOsvezi, &QPushButton::clicked, this, [this, p] { transactionRefresh(*p); });
    // clicked comes only from the user and not from setChecked, so pageExit and
    // transactionCellClick can clear the box without running this handler.
    connect(page.cbOsvezi, &QCheckBox::clicked, this, [this, p] { transactionOsveziClick(*p); });
    connect(page.tb, &QSlider::valueChanged, this, [this, p] { transactionTrackChange(*p); });
    connect(page.ti, &QTimer::timeout, this, [this, p] { transactionTick(*p); });
    connect(page.dbg, &QAbstractItemView::clicked, this, [this, p] { transactionCellClick(*p); });
    connect(page.btPrekiniSejo, &QPushButton::clicked, this, [this, p] { transactionKill(*p); });
}

void TfmSistem::buildLocks()
{
    tabZaklenjeno = new QWidget;
    tabZaklenjeno->setObjectName(QStringLiteral("tabZaklenjeno"));
    btOsveziLock = new QPushButton(QStringLiteral("&Osveži"), tabZaklenjeno);
    btOsveziLock->setObjectName(QStringLiteral("btOsveziLock"));
    cbOsveziLock = new QCheckBox(QStringLiteral("Osveži"), tabZaklenjeno);
    cbOsveziLock->setObjectName(QStringLiteral("cbOsveziLock"));
    cbSamoCakajoci = new QCheckBox(QStringLiteral("Samo čakajoči"), tabZaklenjeno);
    cbSamoCakajoci->setObjectName(QStringLiteral("cbSamoCakajoci"));
    // Set before the connection below, so it starts no query. Checked, it sends samowait as "Y" to
    // showlock.
    cbSamoCakajoci->setChecked(true);
    tbLock = trackBar(tabZaklenjeno);
    tbLock->setObjectName(QStringLiteral("tbLock"));
    btPrekiniSejoLock = new QPushButton(QStringLiteral("&Prekini sejo"), tabZaklenjeno);
    btPrekiniSejoLock->setObjectName(QStringLiteral("btPrekiniSejoLock"));
    tiLock = new QTimer(this);
    tiLock->setObjectName(QStringLiteral("tiLock"));
    tiLock->setInterval(10000);

    // Starts with one blank row, the same look that lockRefresh leaves when there are no locks.
    sgLock = new QTableWidget(1, kLockFields, tabZaklenjeno);
    sgLock->setObjectName(QStringLiteral("sgLock"));
    sgLock->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgLock->setSelectionMode(QAbstractItemView::SingleSelection);
    sgLock->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgLock->verticalHeader()->setVisible(false);

    quLock = new ora::TOracleQuery(this);
    quLock->setObjectName(QStringLiteral("quLock"));
    quLock->SetSession(&m_fmMonitor.osOracle);
    // An anonymous block, because the function's value comes back through the bind variable
    // :result and not as rows to fetch.
    quLock->SQL() = QStringList{QStringLiteral("begin"), QStringLiteral(":result:=tavo_util.showlock(:samowait);"),
                                QStringLiteral("end;")};
    quLock->DeclareVariable(QStringLiteral("result"), ora::otString);
    quLock->DeclareVariable(QStringLiteral("samowait"), ora::otString);

    // Gets no SQL here: the table to select from is known only after a click in sgLock, and
    // sgLockClick writes the statement then.
    quLockRow = new ora::TOracleDataSet(this);
    quLockRow->setObjectName(QStringLiteral("quLockRow"));
    quLockRow->SetSession(&m_fmMonitor.osOracle);
    quLockRow->SetReadOnly(true);
    quLockRow->DeclareVariable(QStringLiteral("rid"), ora::otString);
    dsLockRow = new ora::TOracleDataModel(this);
    dsLockRow->SetDataSet(quLockRow);
    quLockSQL = new ora::TOracleDataSet(this);
    quLockSQL->setObjectName(QStringLiteral("quLockSQL"));
    quLockSQL->SetSession(&m_fmMonitor.osOracle);
    quLockSQL->SetReadOnly(true);
    // The same statement as quSQLText, but shown in a grid, where each piece is a row of its own
    // instead of being joined into one text.
    quLockSQL->SQL() = quSQLText->SQL();
    quLockSQL->DeclareVariable(QStringLiteral("currSQL"), ora::otFloat);
    dsLockSQL = new ora::TOracleDataModel(this);
    dsLockSQL->SetDataSet(quLockSQL);

    pnLock = new QWidget(tabZaklenjeno);
    pnLock->setObjectName(QStringLiteral("pnLock"));
    dbgLockRow = new TThemedDBGrid(pnLock);
    dbgLockRow->setObjectName(QStringLiteral("dbgLockRow"));
    dbgLockRow->SetDataSource(dsLockRow);
    dbgLockSQL = new TThemedDBGrid(pnLock);
    dbgLockSQL->setObjectName(QStringLiteral("dbgLockSQL"));
    dbgLockSQL->SetDataSource(dsLockSQL);
    auto *layPanel = new QVBoxLayout(pnLock);
    layPanel->setContentsMargins(0, 0, 0, 0);
    layPanel->addWidget(dbgLockRow);
    layPanel->addWidget(dbgLockSQL);
    // Stays hidden until sgLockClick has opened something to show in it.
    pnLock->setVisible(false);

    auto *top = new QHBoxLayout;
    top->addWidget(btOsveziLock);
    top->addWidget(cbOsveziLock);
    top->addWidget(cbSamoCakajoci);
    top->addWidget(new QLabel(QStringLiteral("1sek"), tabZaklenjeno));
    top->addWidget(tbLock);
    top->addWidget(new QLabel(QStringLiteral("10 sek"), tabZaklenjeno));
    top->addStretch();
    top->addWidget(btPrekiniSejoLock);
    auto *lay = new QVBoxLayout(tabZaklenjeno);
    lay->addLayout(top);
    lay->addWidget(sgLock, 2);
    lay->addWidget(pnLock, 1);
    insertPage(tabZaklenjeno, QStringLiteral("Zaklenjeno"));

    connect(btOsveziLock, &QPushButton::clicked, this, &TfmSistem::lockRefresh);
    connect(cbOsveziLock, &QCheckBox::clicked, this, &TfmSistem::cbOsveziLockClick);
    // The box changes the argument of showlock, so the list is read again at once instead of at
    // the next tick.
    connect(cbSamoCakajoci, &QCheckBox::clicked, this, &TfmSistem::lockRefresh);
    connect(tbLock, &QSlider::valueChanged, this, &TfmSistem::tbLockChange);
    connect(tiLock, &QTimer::timeout, this, &TfmSistem::tiLockTimer);
    connect(sgLock, &QTableWidget::cellClicked, this, [this](int row) { sgLockClick(row); });
    connect(btPrekiniSejoLock, &QPushButton::clicked, this, &TfmSistem::btPrekiniSejoLockClick);
    // Runs from the start although the box is unchecked; until it is checked, tiLockTimer lets the
    // ticks pass.
    tiLock->start();
}

// Ends the refreshing of the page being left and clears its box, so coming back does not resume it
// unasked. The transaction datasets keep their rows, while those of the jobs and catalog pages are
// closed.
void TfmSistem::pageExit(QWidget *page)
{
    for (TTransactionPage *p : {&pgTransakcijeSeje, &pgAktTran})
        if (p->tab == page) {
            p->ti->stop();
            p->cbOsvezi->setChecked(false);
        }
    if (page == tabZaklenjeno) {
        tiLock->stop();
        cbOsveziLock->setChecked(false);
    }
    if (page == tabOpravila)
        quJobs->Close();
    for (const TCatalogPage *p : {&pgKazalci, &pgSQLArea, &pgPredpomnenje, &pgHitRazmerje, &pgPredpomnjenjeObj,
                                  &pgSlovar, &pgParameteri})
        if (p->tab == page)
            p->qu->Close();
}

// Reads the list again and starts the timer anew, whoever asked for it: button, box or tick. The
// statement text is hidden because it belonged to a row of the old list.
void TfmSistem::transactionRefresh(TTransactionPage &page)
{
    page.me->setVisible(false);
    // Stopped during the query and started after it, so the pause is counted from the end. With
    // the bar at 5, a query of 3 seconds is followed by 5 full seconds of rest.
    page.ti->stop();
    page.qu->Close();
    guarded([&] { page.qu->Open(); });
    page.ti->setInterval(page.tb->value() * 1000);
    page.ti->start();
}

void TfmSistem::transactionTick(TTransactionPage &page)
{
    // The refresh button starts the timer too, so ticks also arrive with the box unchecked and
    // have to be ignored.
    if (page.cbOsvezi->isChecked())
        transactionRefresh(page);
}

void TfmSistem::transactionOsveziClick(TTransactionPage &page)
{
    if (page.cbOsvezi->isChecked())
        transactionRefresh(page);
    else
        page.ti->stop();
}

void TfmSistem::transactionTrackChange(TTransactionPage &page)
{
    // A running timer begins its count again with the new interval; a stopped one only remembers
    // it. Nothing is queried here, unlike in tbLockChange.
    page.ti->setInterval(page.tb->value() * 1000);
}

// Runs quSQLText for one hash and gathers its pieces. A null hash equals no row in SQL, so a
// session without a current statement gives an empty string, as does a hash no longer in the view.
QString TfmSistem::statementText(const QVariant &hash)
{
    QStringList pieces;
    guarded([&] {
        quSQLText->Close();
        quSQLText->SetVariable(QStringLiteral("currSQL"), hash);
        for (quSQLText->Execute(); !quSQLText->Eof(); quSQLText->Next())
            pieces << quSQLText->FieldAsString(0);
        quSQLText->Close();
    });
    return pieces.join(u' ');
}

// Takes the hash from the dataset's current record, not from the clicked cell, so a click in
// whichever column gives the same statement.
void TfmSistem::transactionCellClick(TTransactionPage &page)
{
    if (!page.qu->Active() || page.qu->IsEmpty())
        return;
    ora::TField *hash = page.qu->FindField(QStringLiteral("CURRSQL"));
    if (!hash)
        return;
    page.me->setPlainText(statementText(hash->IsNull() ? QVariant() : QVariant(hash->AsFloat())));
    page.me->setVisible(true);
    // The next automatic refresh would hide the text within seconds, so refreshing ends until the
    // user asks for it again.
    page.cbOsvezi->setChecked(false);
    page.ti->stop();
}

void TfmSistem::transactionKill(TTransactionPage &page)
{
    // With the dataset closed or empty there is no current record to take a session from, and the
    // button does nothing.
    if (!page.qu->Active() || page.qu->IsEmpty())
        return;
    killSession(page.qu->FieldByName(QStringLiteral("CONN")).AsString().trimmed(),
                page.qu->FieldByName(QStringLiteral("SERIAL")).AsString().trimmed(), true);
}

// Asks showlock for the locks and fills the grid anew. The timer is left alone, so its ticks keep
// their rhythm whether a tick, the button or a box called this.
void TfmSistem::lockRefresh()
{
    // The panel shows details of a row in the old list, which may be gone or stand elsewhere after
    // the refresh.
    quLockRow->Close();
    quLockSQL->Close();
    pnLock->setVisible(false);
    QString result;
    const bool ok = guarded([&] {
        quLock->SetVariable(QStringLiteral("samowait"),
                            cbSamoCakajoci->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
        quLock->Execute();
        result = quLock->GetVariable(QStringLiteral("result")).toString();
    });
    // A failed call counts as no locks: the grid is emptied, so old locks do not pass for current
    // ones.
    const QList<QStringList> rows = ok ? showlockRecords(result) : QList<QStringList>();
    // Needed because setRowCount keeps the rows that remain: with no locks, the first row would
    // still show the previous one.
    sgLock->clearContents();
    sgLock->setRowCount(std::max<int>(1, int(rows.size())));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < kLockFields; ++c)
            sgLock->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

void TfmSistem::tiLockTimer()
{
    if (cbOsveziLock->isChecked())
        lockRefresh();
}

void TfmSistem::cbOsveziLockClick()
{
    if (cbOsveziLock->isChecked()) {
        // Unchecking the box or leaving the page has stopped the timer, so it is started here; the
        // refresh right after spares the user the first wait.
        tiLock->start();
        lockRefresh();
    } else {
        tiLock->stop();
    }
}

// Called for each value the slider passes, so dragging it from 5 to 8 can run the query three
// times.
void TfmSistem::tbLockChange()
{
    tiLock->setInterval(tbLock->value() * 1000);
    lockRefresh();
}

// Opens up to two details for the row: the locked record, if table and ROWID are known, and the
// statement, if there is a hash. Either one that opens is enough to show the panel.
void TfmSistem::sgLockClick(int row)
{
    auto cell = [&](int column) {
        // Cells of the blank row have no item, so they read as empty and both parts below are
        // skipped.
        const QTableWidgetItem *item = sgLock->item(row, column);
        return item ? item->text() : QString();
    };
    const QString table = cell(kTable), rowid = cell(kRowid), owner = cell(kOwner), sqlId = cell(kSqlTxtId);
    if (!table.isEmpty() && !rowid.isEmpty()) {
        quLockRow->Close();
        // A table name cannot be a bind variable, so it goes into the text through sqlName; the
        // ROWID is a value and is bound. Without an owner the name stands alone and Oracle
        // resolves it for the current user.
        quLockRow->SQL() = QStringList{QStringLiteral("SELECT * FROM ")
                                       + (owner.isEmpty() ? QString() : ora::sqlName(owner) + u'.') + ora::sqlName(table)
                                       + QStringLiteral(" WHERE ROWID=:rid")};
        quLockRow->SetVariable(QStringLiteral("rid"), rowid);
        if (guarded([&] { quLockRow->Open(); }))
            pnLock->setVisible(true);
    }
    if (!sqlId.isEmpty()) {
        bool isNumber = false;
        const double hash = sqlId.toDouble(&isNumber);
        // Leaves only the statement out: a record opened above stays visible.
        if (!isNumber)
            return;
        quLockSQL->Close();
        quLockSQL->SetVariable(QStringLiteral("currSQL"), hash);
        if (guarded([&] { quLockSQL->Open(); }))
            pnLock->setVisible(true);
    }
}

// Kills the session of the selected row. Its SID is in the grid, but the serial number has to be
// fetched first, as the kill takes both.
void TfmSistem::btPrekiniSejoLockClick()
{
    const int row = sgLock->currentRow();
    const QTableWidgetItem *conn = row >= 0 ? sgLock->item(row, kConn) : nullptr;
    const QString sid = conn ? conn->text().trimmed() : QString();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Covers no selected row, the blank row and text that is not a number, so toLongLong below
    // gets digits only.
    if (!digits.match(sid).hasMatch())
        return;
    // The lock record has no serial number: the session's own, by its SID.
    QString serial;
    guarded([&] {
        ora::TOracleQuery q;
        q.SetSession(&m_fmMonitor.osOracle);
        q.SetDebug(m_fmMonitor.debugFlag);
        q.SQL() = QStringList{QStringLiteral("select serial# from v$session where sid = :sid")};
        q.DeclareVariable(QStringLiteral("sid"), ora::otInteger);
        q.SetVariable(QStringLiteral("sid"), sid.toLongLong());
        q.Execute();
        if (!q.Eof())
            serial = q.FieldAsString(0);
    });
    // A session that has gone has no serial: the kill reports that it was not done.
    killSession(sid, serial.isEmpty() ? QStringLiteral("0") : serial, true);
}

} // namespace tavo::monitor
