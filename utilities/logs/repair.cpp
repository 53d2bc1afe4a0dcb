/*
 * Checks whether an Oracle table can still be read and offers two ways to rescue one with damaged
 * blocks. btOsveziClick comes first: it looks for the table and its key index, counts the rows and
 * makes the method tabs visible. One tab drives DBMS_REPAIR through PL/SQL blocks; the other finds
 * the first unreadable position, moves the rows before it into a new table and then moves further
 * rows by key. The handlers share the name fields, the row count p_zapisov and the one Oracle
 * session, whose commit and rollback decide whether moved rows stay moved. Names typed by the user
 * pass namesOk before they become part of a statement.
 */
#include "utilities/logs/repair.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/dataset/oranames.h"
#include "workbench/shared/uppercaseedit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// A plain or quoted identifier: the only names that enter a statement.
bool identifier(const QString &name)
{
    // Double quotes around one to thirty characters that are not quotes themselves. Since no inner
    // quote is allowed, the text cannot end the name early and carry on as SQL.
    static const QRegularExpression quoted(QStringLiteral("^\"[^\"]{1,30}\"$"));
    return veljavnoOracleIme(name) || quoted.match(name).hasMatch();
}

// A dictionary name as it may stand in a statement.
QString asName(const QString &name)
{
    // Needed for the index name that btOsveziClick reads from ALL_INDEXES and puts into a hint: it
    // comes from the dictionary and has not been through namesOk.
    return veljavnoOracleIme(name) ? name : navedenoIme(name);
}

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

// The object name matters: setTexts looks up laUser, laTabela, laNewTable and laUseIndex by it,
// since no member points to them.
QLabel *label(QWidget *parent, const QString &name, bool red = false)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    if (red)
        l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

} // namespace

TfmRepairTable::TfmRepairTable(workbench::TMainContext &main, QWidget *parent) : QWidget(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmRepairTable"));
    setWindowFlag(Qt::Window);
    resize(620, 420);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    laTrenutna = label(this, QStringLiteral("laTrenutna"));
    laPK = label(this, QStringLiteral("laPK"));
    laPKKljuc = label(this, QStringLiteral("laPKKljuc"));
    laZapisi = label(this, QStringLiteral("laZapisi"));
    laNapaka = label(this, QStringLiteral("laNapaka"), true);
    laStatus = label(this, QStringLiteral("laStatus"), true);
    QFont big = laStatus->font();
    big.setPointSize(big.pointSize() + 4);
    laStatus->setFont(big);
    top->addWidget(laTrenutna, 0, 0);
    top->addWidget(laPK, 0, 1);
    top->addWidget(laPKKljuc, 0, 2);
    top->addWidget(laZapisi, 1, 0);
    top->addWidget(laNapaka, 1, 1, 1, 2);
    top->addWidget(laStatus, 2, 0, 1, 3);
    outer->addLayout(top);

    pcRepair = new QTabWidget(this);
    pcRepair->setObjectName(QStringLiteral("pcRepair"));
    TabPrazno = new QWidget(pcRepair);
    TabPrazno->setObjectName(QStringLiteral("TabPrazno"));
    tabDBMS = new QWidget(pcRepair);
    tabDBMS->setObjectName(QStringLiteral("tabDBMS"));
    tabRocno = new QWidget(pcRepair);
    tabRocno->setObjectName(QStringLiteral("tabRocno"));
    pcRepair->addTab(TabPrazno, QString());
    pcRepair->addTab(tabDBMS, QString());
    pcRepair->addTab(tabRocno, QString());
    {
        auto *l = new QGridLayout(tabDBMS);
        btFix = button(tabDBMS, QStringLiteral("btFix"));
        laRepaired = label(tabDBMS, QStringLiteral("laRepaired"));
        laPoprZap = label(tabDBMS, QStringLiteral("laPoprZap"));
        laPoprIndex = label(tabDBMS, QStringLiteral("laPoprIndex"), true);
        btFIndErrorRepair = button(tabDBMS, QStringLiteral("btFIndErrorRepair"));
        l->addWidget(btFix, 0, 0);
        l->addWidget(laRepaired, 0, 1);
        l->addWidget(laPoprZap, 0, 2);
        l->addWidget(laPoprIndex, 1, 0, 1, 3);
        l->addWidget(btFIndErrorRepair, 2, 0);
    }
    {
        auto *l = new QGridLayout(tabRocno);
        edNewTable = edit(tabRocno, QStringLiteral("edNewTable"));
        edRownum = edit(tabRocno, QStringLiteral("edRownum"));
        edUseIndex = edit(tabRocno, QStringLiteral("edUseIndex"));
        edIndexFields = edit(tabRocno, QStringLiteral("edIndexFields"));
        // These fields hold names that are compared with dictionary entries or put into
        // statements, and Oracle keeps unquoted names in upper case. edRownum holds a number and
        // is left out.
        for (QLineEdit *e : {edNewTable, edUseIndex, edIndexFields})
            workbench::upperCaseAsTyped(e);
        btCreateNew = button(tabRocno, QStringLiteral("btCreateNew"));
        btAddRec = button(tabRocno, QStringLiteral("btAddRec"));
        btFindError = button(tabRocno, QStringLiteral("btFindError"));
        l->addWidget(btFindError, 0, 0);
        l->addWidget(new QLabel(QStringLiteral("Rownum< :"), tabRocno), 1, 0);
        l->addWidget(edRownum, 1, 1);
        l->addWidget(label(tabRocno, QStringLiteral("laNewTable")), 2, 0);
        l->addWidget(edNewTable, 2, 1);
        l->addWidget(btCreateNew, 2, 2);
        l->addWidget(label(tabRocno, QStringLiteral("laUseIndex")), 3, 0);
        l->addWidget(edUseIndex, 3, 1);
        l->addWidget(edIndexFields, 3, 2);
        l->addWidget(btAddRec, 4, 2);
    }
    outer->addWidget(pcRepair, 1);

    auto *bottom = new QHBoxLayout;
    edUser = edit(this, QStringLiteral("edUser"));
    edTabela = edit(this, QStringLiteral("edTabela"));
    workbench::upperCaseAsTyped(edUser);
    workbench::upperCaseAsTyped(edTabela);
    btOsvezi = button(this, QStringLiteral("btOsvezi"));
    btOsvezi->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btOsvezi->setDefault(true);
    btKonec = button(this, QStringLiteral("btKonec"));
    bottom->addWidget(label(this, QStringLiteral("laUser")));
    bottom->addWidget(edUser);
    bottom->addWidget(label(this, QStringLiteral("laTabela")));
    bottom->addWidget(edTabela);
    bottom->addWidget(btOsvezi);
    bottom->addStretch(1);
    bottom->addWidget(btKonec);
    outer->addLayout(bottom);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmRepairTable::btOsveziClick);
    connect(btKonec, &QPushButton::clicked, this, &QWidget::hide);
    connect(btFix, &QPushButton::clicked, this, &TfmRepairTable::btFixClick);
    connect(btFIndErrorRepair, &QPushButton::clicked, this, &TfmRepairTable::btFIndErrorRepairClick);
    connect(btFindError, &QPushButton::clicked, this, &TfmRepairTable::btFindErrorClick);
    connect(btCreateNew, &QPushButton::clicked, this, &TfmRepairTable::btCreateNewClick);
    connect(btAddRec, &QPushButton::clicked, this, &TfmRepairTable::btAddRecClick);

    // Algorithm 1.
    setTexts();
    // Starts with the current owner, so often just the table name has to be typed.
    edUser->setText(m_main.currOwner);
    for (QLabel *l : {laTrenutna, laPK, laPKKljuc, laZapisi, laNapaka, laStatus})
        l->clear();
    if (m_main.connUser.toUpper() == QStringLiteral("SYS")) {
        // The repair tables may be there already: the block's errors do not matter.
        try {
            ora::TOracleQuery q;
            q.SetSession(&m_main.osOracle);
            // REPAIR_TABLE must keep this name, because fixCorruptBlocks passes it as
            // repair_table_name. The block runs only for a SYS login; for other users the branch
            // below switches off btFIndErrorRepair instead.
            q.SetSQL(QStringLiteral(
                "begin\n"
                "  DBMS_REPAIR.ADMIN_TABLES(table_name => 'REPAIR_TABLE', table_type => DBMS_REPAIR.REPAIR_TABLE,\n"
                "    action => DBMS_REPAIR.CREATE_ACTION, tablespace => 'USERS');\n"
                "  DBMS_REPAIR.ADMIN_TABLES(table_name => 'ORPHAN_KEY_TABLE', table_type => DBMS_REPAIR.ORPHAN_TABLE,\n"
                "    action => DBMS_REPAIR.CREATE_ACTION, tablespace => 'USERS');\n"
                "end;"));
            q.Execute();
        } catch (const ora::EOracleError &) {
        }
    } else {
        btFIndErrorRepair->setEnabled(false);
    }
    // Stays off until btFindErrorClick has found a position to cut at.
    btCreateNew->setEnabled(false);
    // All tabs stay hidden until btOsveziClick has read from the table successfully, so neither
    // method can be started on a table that was not found.
    for (int i = 0; i < pcRepair->count(); ++i)
        pcRepair->setTabVisible(i, false);
    pcRepair->setCurrentWidget(tabDBMS);
}

TfmRepairTable *TfmRepairTable::open(workbench::TMainContext &main)
{
    auto *f = new TfmRepairTable(main);
    f->show();
    return f;
}

// Sets the captions and the niz texts in the language of the main context. It must run after the
// controls have been built, because it uses their pointers and looks up some labels by object name
// without testing the result.
void TfmRepairTable::setTexts()
{
    const bool slo = m_main.slovenian();
    // The Slovenian literals contain letters outside ASCII, hence the conversion from UTF-8.
    auto t = [slo](const char *en, const char *sl) { return QString::fromUtf8(slo ? sl : en); };
    setWindowTitle(t("Repair table", "Popravi tabelo"));
    nizNotExists = t("Table does not exists", "Tabela ne obstaja");
    nizCount = t("Counting", "Štetje zapisov");
    nizDel = t("Deleting records", "Brisanje zapisov");
    nizNiNi = t("No parameters", "Pomanjkljivi podatki");
    nizCopy = t("Copying records", "Kopiranje ostalih zapisov");
    nizCopyEnd = t("End of copying records", "Kopiranje zapisov končano");
    nizCrEnd = t("End of creating table", "Tabela je kreirana");
    nizPoprIndex = t("Some of indexes are broken !", "Nekateri indexi na tabeli so pokvarjeni !");
    findChild<QLabel *>(QStringLiteral("laUser"))->setText(t("Owner:", "Lastnik:"));
    findChild<QLabel *>(QStringLiteral("laTabela"))->setText(t("Table:", "Tabela:"));
    btOsvezi->setText(QString());
    btKonec->setText(t("End", "Konec"));
    pcRepair->setTabText(pcRepair->indexOf(tabDBMS), t("DBMS_REPAIR method", "DBMS_REPAIR metoda"));
    pcRepair->setTabText(pcRepair->indexOf(tabRocno), t("COPY method", "Ročna metoda"));
    btFix->setText(QStringLiteral("&FIX_CORRUPT_BLOCKS"));
    laRepaired->setText(t("Repaired records : ", "Popravljenih zapisov:"));
    btFIndErrorRepair->setText(t("&Find Error", "Išči napake"));
    findChild<QLabel *>(QStringLiteral("laNewTable"))->setText(t("New table: ", "Nova tabela:"));
    btCreateNew->setText(t("Create New Table", "Kreiranje nove tabele"));
    findChild<QLabel *>(QStringLiteral("laUseIndex"))->setText(t("Use Index:", "Uporabi index:"));
    btAddRec->setText(t("Add  Records", "Dodaj zapise"));
    btFindError->setText(t("&Find Error", "Išči napake"));
}

// Shows the text at once, although the caller is about to block in an Oracle call: repaint draws
// the label and processEvents lets the rest of the window catch up. Waiting clicks are delivered
// here too, so other handlers may run before it returns. An empty text clears the line.
void TfmRepairTable::prikaziStatus(const QString &text)
{
    laStatus->setText(text);
    laStatus->repaint();
    QCoreApplication::processEvents();
}

bool TfmRepairTable::namesOk(const QStringList &names)
{
    // Bad names are collected first, so that one message lists them all.
    QStringList bad;
    for (const QString &n : names)
        if (!identifier(n))
            bad << n;
    if (bad.isEmpty())
        return true;
    message((m_main.slovenian() ? QStringLiteral("Neveljavno ime: ") : QStringLiteral("Invalid name: ")) + bad.join(u' '));
    return false;
}

// Joins the two fields as they stand now, for example SCOTT.EMP, without checking them. Its
// callers run namesOk first, and a new caller must do the same.
QString TfmRepairTable::table() const
{
    return edUser->text() + u'.' + edTabela->text();
}

// Works only if failures are unbroken: once some m fails, all larger ones must fail too. With n =
// 10 and failures from 7 on, it probes 5 (passes), 8 (fails), 6 (passes) and 7 (fails), then
// returns 7. For n = 0 the loop does not run and the answer is 0.
int TfmRepairTable::firstFailing(int n, const std::function<bool(int)> &fails)
{
    int lo = 1, hi = n, found = 0;
    while (lo <= hi) {
        const int m = (lo + hi) / 2;
        if (fails(m)) {
            // A failing m is kept as the best answer so far, and the search goes on below it for a
            // smaller one.
            found = m;
            hi = m - 1;
        } else {
            lo = m + 1;
        }
    }
    return found;
}

// ---------------------------------------------------------------------------
// The check

void TfmRepairTable::btOsveziClick()
{
    // Results of the previous check are dropped before the names are tested, so a rejected name
    // cannot leave another table's index or key columns in the fields.
    btCreateNew->setEnabled(false);
    P_nizPK.clear();
    p_nizPKKljuc.clear();
    edUseIndex->clear();
    edIndexFields->clear();
    if (!namesOk({edUser->text(), edTabela->text()}))
        return;
    p_trenTabela = table();
    try {
        ora::TOracleQuery probe;
        probe.SetSession(&m_main.osOracle);
        // Asks for one row at most, which shows that the table exists and can be queried without
        // scanning it.
        probe.SetSQL(QStringLiteral("select * from ") + p_trenTabela + QStringLiteral(" where rownum < 2"));
        probe.Execute();
        pcRepair->setTabVisible(pcRepair->indexOf(tabDBMS), true);
        pcRepair->setTabVisible(pcRepair->indexOf(tabRocno), true);
    } catch (const ora::EOracleError &) {
        message(nizNotExists);
        // The empty name makes the block below skip the index lookup. P_nizPK then stays empty as
        // well, so nothing is counted.
        p_trenTabela.clear();
    }
    p_tabelaOK = true;
    p_pkOK = true;
    try {
        if (!p_trenTabela.isEmpty()) {
            ora::TOracleQuery q;
            q.SetSession(&m_main.osOracle);
            // The key index is found by its name, not by its constraint. The underscore in LIKE
            // stands for one character of any kind, so PK_EMP and EMP_PK match, and so does PKX1.
            q.SetSQL(QStringLiteral("select * from  all_INDEXES where owner=:lastnik and table_name=:tabela \n"
                                    " and  (index_name like 'PK_%' or index_name like '%_PK')"));
            q.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
            q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
            q.SetVariable(QStringLiteral("lastnik"), edUser->text());
            q.SetVariable(QStringLiteral("tabela"), edTabela->text());
            q.Execute();
            // Without a match P_nizPK stays empty, and the key columns and the count are skipped.
            P_nizPK = q.Eof() ? QString() : q.FieldAsString(QStringLiteral("INDEX_NAME"));
            edUseIndex->setText(P_nizPK);
        }
        if (!P_nizPK.isEmpty()) {
            ora::TOracleQuery c;
            c.SetSession(&m_main.osOracle);
            // The order by column_position keeps the columns in index order, which is also the
            // order btAddRecClick later selects them in.
            c.SetSQL(QStringLiteral("select * from  ALL_IND_COLUMNS where index_owner=:lastnik and "
                                    "index_name=:konstraint\norder by column_position"));
            c.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
            c.DeclareVariable(QStringLiteral("konstraint"), ora::otString);
            c.SetVariable(QStringLiteral("lastnik"), edUser->text());
            c.SetVariable(QStringLiteral("konstraint"), P_nizPK);
            // Each name is preceded by a blank, so the columns ID and LINE give " ID LINE".
            // btAddRecClick trims this text and splits it at the blanks again.
            for (c.Execute(); !c.Eof(); c.Next())
                p_nizPKKljuc += u' ' + c.FieldAsString(QStringLiteral("COLUMN_NAME"));
            edIndexFields->setText(p_nizPKKljuc);
            prikaziStatus(nizCount);
            QString result;
            // Counts the rows with or without a hint. p_zapisov changes only once the query has
            // succeeded; btFindErrorClick later takes it as the upper end of its search.
            auto count = [this](const QString &hint) {
                ora::TOracleQuery n;
                n.SetSession(&m_main.osOracle);
                n.SetSQL(QStringLiteral("select ") + hint + QStringLiteral("count(*) from ") + p_trenTabela);
                n.Execute();
                p_zapisov = int(n.FieldAsInteger(0));
                laZapisi->setText(QString::number(p_zapisov));
            };
            try {
                count(QString());
            } catch (const ora::EOracleError &) {
                p_tabelaOK = false;
                result = QStringLiteral("POKVARJENA TABELA");
            }
            // The count through the index is tried only when the plain one failed. If it works,
            // the status still names the table as damaged but the row count is known; if it fails
            // too, the index text replaces the first one. An undamaged table leaves the status
            // empty.
            if (!p_tabelaOK) {
                try {
                    // The hint names the table without its owner, because Oracle hints do not take
                    // a schema name there.
                    count(QStringLiteral("/*+ INDEX(") + edTabela->text() + u' ' + asName(P_nizPK) + QStringLiteral(") */ "));
                } catch (const ora::EOracleError &) {
                    p_pkOK = false;
                    result = QStringLiteral("POKVARJEN PRIMARY KEY: ") + P_nizPK;
                }
            }
            prikaziStatus(result);
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    // Also runs after an error, so the labels match the state: a table that was not found leaves
    // its label blank.
    laTrenutna->setText(p_trenTabela);
    laPK->setText(P_nizPK);
    laPKKljuc->setText(p_nizPKKljuc);
}

// ---------------------------------------------------------------------------
// The DBMS_REPAIR method

int TfmRepairTable::fixCorruptBlocks()
{
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    q.SetSQL(QStringLiteral("declare\n"
                            "  n number := 0;\n"
                            "begin\n"
                            "  DBMS_REPAIR.FIX_CORRUPT_BLOCKS(schema_name => :upor, object_name => :tabela,\n"
                            "    object_type => DBMS_REPAIR.TABLE_OBJECT, repair_table_name => 'REPAIR_TABLE',\n"
                            "    fix_count => n);\n"
                            "  :popravljeno := n;\n"
                            "end;"));
    q.DeclareVariable(QStringLiteral("upor"), ora::otString);
    q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    q.DeclareVariable(QStringLiteral("popravljeno"), ora::otInteger);
    q.SetVariable(QStringLiteral("upor"), edUser->text());
    q.SetVariable(QStringLiteral("tabela"), edTabela->text());
    q.Execute();
    return q.GetVariable(QStringLiteral("popravljeno")).toInt();
}

// Wraps one procedure call, given without its semicolon, in a PL/SQL block. The call is pasted in
// as it is, so it should be fixed text from the code, and it has to refer to the table through
// :upor and :tabela, the two variables bound here.
void TfmRepairTable::runRepairCall(const QString &call)
{
    ora::TOracleQuery q;
    q.SetSession(&m_main.osOracle);
    q.SetSQL(QStringLiteral("begin\n  ") + call + QStringLiteral(";\nend;"));
    q.DeclareVariable(QStringLiteral("upor"), ora::otString);
    q.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    q.SetVariable(QStringLiteral("upor"), edUser->text());
    q.SetVariable(QStringLiteral("tabela"), edTabela->text());
    q.Execute();
}

void TfmRepairTable::btFixClick()
{
    if (!namesOk({edUser->text(), edTabela->text()}))
        return;
    try {
        const int popravljeno = fixCorruptBlocks();
        laPoprZap->setText(QString::number(popravljeno));
        // A count of zero ends the work here: the free lists are rebuilt and skipping is switched
        // on only after blocks were fixed.
        if (popravljeno > 0) {
            // The index check: the same call again, its count as the answer.
            if (fixCorruptBlocks() > 0)
                laPoprIndex->setText(nizPoprIndex);
            runRepairCall(QStringLiteral("DBMS_REPAIR.REBUILD_FREELISTS(schema_name => :upor, object_name => :tabela, "
                                         "object_type => DBMS_REPAIR.TABLE_OBJECT)"));
            // From here on, scans of the table pass over the blocks marked corrupt instead of
            // stopping with an error. Rows in those blocks are no longer returned.
            runRepairCall(QStringLiteral("DBMS_REPAIR.SKIP_CORRUPT_BLOCKS(schema_name => :upor, object_name => :tabela, "
                                         "object_type => DBMS_REPAIR.TABLE_OBJECT, flags => DBMS_REPAIR.SKIP_FLAG)"));
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

// Makes the same fixCorruptBlocks call as btFixClick, so it is more than a read: it can mark
// blocks as well. The difference is that the count goes to laNapaka and no further repair call
// follows.
void TfmRepairTable::btFIndErrorRepairClick()
{
    if (!namesOk({edUser->text(), edTabela->text()}))
        return;
    try {
        laNapaka->setText(QString::number(fixCorruptBlocks()));
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

// ---------------------------------------------------------------------------
// The copy method

void TfmRepairTable::btFindErrorClick()
{
    if (!namesOk({edUser->text(), edTabela->text()}))
        return;
    // Taken once, so that all probes of the search read the same table.
    const QString target = table();
    // The upper end is the count from the last btOsveziClick, so the check has to have been run
    // for this table first. With a count of 0 there is no probe and the result is 0.
    const int m = firstFailing(p_zapisov, [&](int at) {
        try {
            ora::TOracleQuery q;
            q.SetSession(&m_main.osOracle);
            // Reads the first m rows of the scan. A larger m covers the same rows and more, so
            // once one probe hits a damaged block the larger ones do too, which is what
            // firstFailing relies on.
            q.SetSQL(QStringLiteral("select count(*) from ") + target + QStringLiteral(" where rownum <= :m"));
            q.DeclareVariable(QStringLiteral("m"), ora::otInteger);
            q.SetVariable(QStringLiteral("m"), at);
            q.Execute();
            return false;
        } catch (const ora::EOracleError &) {
            return true;
        }
    });
    if (m == 0) {
        // Every row up to the count could be read: nothing to cut at.
        laNapaka->setText(m_main.slovenian() ? QStringLiteral("Napake ni") : QStringLiteral("No error found"));
        btCreateNew->setEnabled(false);
        return;
    }
    p_napaka = m;
    laNapaka->setText(QString::fromUtf8("Napaka se začne pri zapisu : ") + QString::number(m));
    edRownum->setText(QString::number(m));
    // Only a found position opens the way to the new table. The next btOsveziClick closes it
    // again.
    btCreateNew->setEnabled(true);
}

void TfmRepairTable::btCreateNewClick()
{
    if (edNewTable->text().isEmpty() || edRownum->text().isEmpty()) {
        message(nizNiNi);
        return;
    }
    bool number = false;
    const int rownum = edRownum->text().toInt(&number);
    if (!namesOk({edUser->text(), edTabela->text(), edNewTable->text()}))
        return;
    // toInt alone would also accept a sign or blanks around the digits, which the pattern rules
    // out. A number too large for int leaves the flag false and is refused here as well.
    if (!number || rownum < 1 || !QRegularExpression(QStringLiteral("^[0-9]+$")).match(edRownum->text()).hasMatch()) {
        message((m_main.slovenian() ? QStringLiteral("Neveljavno število: ") : QStringLiteral("Invalid number: ")) +
                edRownum->text());
        return;
    }
    const QString newTable = edUser->text() + u'.' + edNewTable->text();
    // The position itself is left out: with 7 in the field, rows 1 to 6 are moved. The statement
    // gets the converted number, not the typed text.
    const QString before = QStringLiteral(" where rownum < ") + QString::number(rownum);
    try {
        // The new table takes the damaged one's columns, then the rows before the
        // position; the delete must take exactly as many, or rows would be lost.
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        // The condition 1=0 is never true, so only the columns are taken over; indexes and the
        // primary key do not come along. Oracle commits DDL by itself, so a later rollback undoes
        // the insert and the delete but leaves the new table in place.
        q.SetSQL(QStringLiteral("create table ") + newTable + QStringLiteral(" as select * from ") + table() +
                 QStringLiteral(" where 1=0"));
        q.Execute();
        ora::TOracleQuery copy;
        copy.SetSession(&m_main.osOracle);
        copy.SetSQL(QStringLiteral("insert into ") + newTable + QStringLiteral(" select * from ") + table() + before);
        copy.Execute();
        prikaziStatus(nizDel);
        ora::TOracleQuery del;
        del.SetSession(&m_main.osOracle);
        del.SetSQL(QStringLiteral("delete from ") + table() + before);
        del.Execute();
        // The insert and the delete each choose their rows by rownum in a scan of their own. If
        // the insert took 6 rows and the delete 5, both are rolled back and the message shows the
        // two numbers.
        if (del.RowsProcessed() != copy.RowsProcessed()) {
            m_main.osOracle.Rollback();
            prikaziStatus(QString());
            message(QStringLiteral("%1: %2 / %3").arg(nizDel).arg(del.RowsProcessed()).arg(copy.RowsProcessed()),
                    common::mtError);
            return;
        }
        // The insert and the delete are committed together, so the moved rows are never missing
        // from both tables.
        m_main.osOracle.Commit();
        prikaziStatus(QString());
        message(nizCrEnd);
    } catch (const ora::EOracleError &e) {
        // Rows copied but not deleted would be copied again by Add Records.
        m_main.osOracle.Rollback();
        prikaziStatus(QString());
        message(e.Message(), common::mtError);
    }
}

// Moves rows one at a time from the damaged table into the new one, found through the key index.
// The new table must already exist, so this step comes after btCreateNewClick.
void TfmRepairTable::btAddRecClick()
{
    if (edUseIndex->text().isEmpty() || edIndexFields->text().trimmed().isEmpty() || edNewTable->text().isEmpty()) {
        message(nizNiNi);
        return;
    }
    // The check leaves a blank at the start of the field and the user may type more. Trimming and
    // skipping empty parts keep empty names out of the key list.
    const QStringList keys = edIndexFields->text().trimmed().split(u' ', Qt::SkipEmptyParts);
    // The key columns and the index name are checked too, because they can be edited and are put
    // into the statement as text.
    if (!namesOk(QStringList{edUser->text(), edTabela->text(), edNewTable->text(), edUseIndex->text()} + keys))
        return;
    QStringList match;
    // Builds the condition that finds one row by its key. The keys ID and LINE give: where ID =
    // r.ID and LINE = r.LINE, with r being the loop record.
    for (const QString &k : keys)
        match << k + QStringLiteral(" = r.") + k;
    const QString where = QStringLiteral(" where ") + match.join(QStringLiteral(" and "));
    prikaziStatus(nizCopy);
    try {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        // The loop selects just the key columns, which the index itself holds, so it can walk the
        // keys without reading the damaged blocks. Those are touched only when a row is fetched by
        // its key. The inner block catches the error of such a row, so the loop goes on to the
        // next key instead of ending at the first unreadable one.
        q.SetSQL(QStringLiteral("begin\n"
                                "  for r in (select /*+ INDEX(%1 %2) */ %3 from %4) loop\n"
                                "    begin\n"
                                "      insert into %5 select * from %4%6;\n"
                                "      delete from %4%6;\n"
                                "    exception when others then null;\n"
                                "    end;\n"
                                "  end loop;\n"
                                "end;")
                     .arg(edTabela->text(), edUseIndex->text(), keys.join(u','), table(),
                          edUser->text() + u'.' + edNewTable->text(), where));
        q.Execute();
        // One commit after the whole loop makes the moved rows permanent. Rows skipped inside the
        // block raise no error here, so the end message appears for them too.
        m_main.osOracle.Commit();
        prikaziStatus(QString());
        message(nizCopyEnd);
    } catch (const ora::EOracleError &e) {
        prikaziStatus(QString());
        message(e.Message(), common::mtError);
    }
}

} // namespace tavo::utilities
