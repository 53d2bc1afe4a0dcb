// The SQL monitor's catalogue pages: open cursors ("Kazalci"), the shared SQL area
// ("SQL-področje"), the library cache ("Predpomnenje"), buffer hit ratios per session
// ("HitRazmerje"), the object cache ("Predpomnjenje OBJ"), the data dictionary ("Slovar")
// and the parameters ("Parameteri"). Filters are bind values; an empty filter binds what
// each page's query takes as "no filter".
#include "monitor/shared/cthemeddbgrid.h"

#include "common/dialoghooks.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "monitor/sqlmonitor/opencur.h"
#include "monitor/sqlmonitor/pregled.h"
#include "monitor/sqlmonitor/sistem.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tavo::monitor {

namespace {

// Makes one caption and edit pair, caption first, and returns the edit so that the caller can keep
// it in a member. Both widgets get the page as their parent, the same widget whose layout later
// takes the bar in, so they belong to the page although the bar itself has no owner yet.
QLineEdit *labelled(QHBoxLayout *bar, QWidget *parent, const QString &label, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    auto *lb = new QLabel(label, parent);
    lb->setBuddy(edit);
    bar->addWidget(lb);
    bar->addWidget(edit);
    return edit;
}

// Runs the query again with the bind values set at that moment. The result of guarded() is
// dropped, so a caller that must know whether the list really opened has to ask the dataset, as
// koloneRefresh does with Active().
void reopen(ora::TOracleDataSet *ds)
{
    ds->Close();
    guarded([&] { ds->Open(); });
}

} // namespace

// Text such as "250" or " 250 " gives 250. "0", "-5", an empty edit, "1e3" and a number too large
// for an int all give 1, so the query gets a positive limit whatever was typed.
int TfmSistem::executionsLimit(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

// Zero is a legal limit here and means that the percentage excludes nothing.
int TfmSistem::loadsLimit(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // A failed toInt also returns 0, so n alone can't tell "0" from "abc"; ok does. "0" gives 0,
    // while "abc", an empty edit and "-3" give 10.
    return ok && n >= 0 ? n : 10;
}

// Makes the parts that the catalogue pages have in common; name is the suffix of their object
// names. The caller must still declare the statement's bind variables, put the grid and the button
// into a layout and connect the button. The dataset and its model belong to the form, the grid and
// the button to the page.
void TfmSistem::catalogPage(TCatalogPage &page, const QString &name, const QString &caption, const QStringList &sql)
{
    page.tab = new QWidget;
    page.tab->setObjectName(QStringLiteral("tab") + name);
    page.qu = new ora::TOracleDataSet(this);
    page.qu->setObjectName(QStringLiteral("qu") + name);
    page.qu->SetSession(&m_fmMonitor.osOracle);
    page.qu->SetReadOnly(true);
    page.qu->SQL() = sql;
    page.ds = new ora::TOracleDataModel(this);
    page.ds->SetDataSet(page.qu);
    page.dbg = new TThemedDBGrid(page.tab);
    page.dbg->setObjectName(QStringLiteral("dbg") + name);
    page.dbg->SetDataSource(page.ds);
    page.btOsvezi = new QPushButton(QStringLiteral("&Osveži"), page.tab);
    page.btOsvezi->setObjectName(QStringLiteral("btOsvezi") + name);
    insertPage(page.tab, caption);
}

// Each block calls catalogPage first, because the variables, edits and layouts that follow need
// its dataset and tab. Nothing is queried here: the lists open in the refresh methods, which read
// the edits made here. A new filter therefore needs a bind in the statement, a DeclareVariable, an
// edit and a SetVariable in the page's refresh.
void TfmSistem::buildCatalog()
{
    // "Kazalci"
    catalogPage(pgKazalci, QStringLiteral("Kazalci"), QStringLiteral("Kazalci"),
                {QStringLiteral("select substr(user_name,1,30) UserName,sql_text Tekst"),
                 QStringLiteral("from v$open_cursor"),
                 QStringLiteral("where (:tekst is null or upper(sql_text) like upper(:tekst))"),
                 QStringLiteral("and (:upor is null or upper(user_name) like upper(:upor))")});
    // Each name occurs twice in the statement, in the "is null" test and in the comparison, but is
    // declared and set once. The names must match the placeholders in the text.
    for (const char *v : {"tekst", "upor"})
        pgKazalci.qu->DeclareVariable(QString::fromLatin1(v), ora::otString);
    {
        auto *bar = new QHBoxLayout;
        edKazalciTekst = labelled(bar, pgKazalci.tab, QStringLiteral("Iskanje teksta:"), QStringLiteral("edKazalciTekst"));
        edKazalciUpor = labelled(bar, pgKazalci.tab, QStringLiteral("Uporabnik:"), QStringLiteral("edKazalciUpor"));
        bar->addWidget(pgKazalci.btOsvezi);
        btPrestej = new QPushButton(QStringLiteral("Preštej odprte kazalce"), pgKazalci.tab);
        btPrestej->setObjectName(QStringLiteral("btPrestej"));
        bar->addWidget(btPrestej);
        auto *lay = new QVBoxLayout(pgKazalci.tab);
        lay->addLayout(bar);
        lay->addWidget(pgKazalci.dbg);
        connect(pgKazalci.btOsvezi, &QPushButton::clicked, this, &TfmSistem::kazalciRefresh);
        connect(btPrestej, &QPushButton::clicked, this, &TfmSistem::btPrestejClick);
    }

    // "SQL-področje"
    catalogPage(pgSQLArea, QStringLiteral("SQLArea"), QStringLiteral("SQL-področje"),
                {QStringLiteral("select substr(sql_text,1,50) as TEXT, to_char(executions,'99999999') as EXEC,"),
                 QStringLiteral("to_char(loads,'99999999') as LOADS, to_char(rows_processed,'9999999999') as ROWS_PROC,"),
                 QStringLiteral("to_char(parse_calls,'99999999') as PARSE_C, disk_reads, buffer_gets, sql_text as SQL_TEXT_CEL"),
                 QStringLiteral("from v$sqlarea"),
                 QStringLiteral("where parsing_user_id<>0 and (:text = 'CEL_TEXT' or upper(sql_text) like upper(:text))"),
                 QStringLiteral("and (not lower(sql_text) like '%v$%') and executions>=:exec"),
                 // As a product: a statement without executions never divides by zero.
                 QStringLiteral("and loads*100>=:proc*executions and loads<>0 and executions<>0"),
                 QStringLiteral("order by exec desc")});
    // The binds exec and proc are integers because the where clause compares them with the view's
    // numeric columns, not with the to_char texts of the select list that carry similar names.
    pgSQLArea.qu->DeclareVariable(QStringLiteral("text"), ora::otString);
    pgSQLArea.qu->DeclareVariable(QStringLiteral("exec"), ora::otInteger);
    // A percentage of loads to executions: with proc 10, a statement executed 1000 times is listed
    // from 100 loads on, since 100*100 >= 10*1000.
    pgSQLArea.qu->DeclareVariable(QStringLiteral("proc"), ora::otInteger);
    {
        auto *bar = new QHBoxLayout;
        edSQLTekst = labelled(bar, pgSQLArea.tab, QStringLiteral("Išči v tekstu :"), QStringLiteral("edSQLTekst"));
        edIzvajanj = labelled(bar, pgSQLArea.tab, QStringLiteral("Izvajanj>="), QStringLiteral("edIzvajanj"));
        // The starting limits list statements with at least 1000 executions and, with 0 percent,
        // any load count other than zero. Clearing the edits does not bring these values back:
        // empty text falls to 1 and 10 in executionsLimit and loadsLimit.
        edIzvajanj->setText(QStringLiteral("1000"));
        edNalaganj = labelled(bar, pgSQLArea.tab, QStringLiteral("Nalaganj>="), QStringLiteral("edNalaganj"));
        edNalaganj->setText(QStringLiteral("0"));
        bar->addWidget(new QLabel(QStringLiteral("%"), pgSQLArea.tab));
        bar->addWidget(pgSQLArea.btOsvezi);
        meSQLText = new QPlainTextEdit(pgSQLArea.tab);
        meSQLText->setObjectName(QStringLiteral("meSQLText"));
        meSQLText->setReadOnly(true);
        auto *lay = new QVBoxLayout(pgSQLArea.tab);
        lay->addLayout(bar);
        lay->addWidget(pgSQLArea.dbg, 3);
        lay->addWidget(meSQLText, 1);
        // The grid's TEXT column holds only the first 50 characters, so the memo takes the whole
        // statement from SQL_TEXT_CEL. A closed or empty dataset, or one without that column,
        // clears the memo instead of leaving the previous statement in it.
        auto showText = [this](ora::TOracleDataSet &ds) {
            ora::TField *f = ds.Active() && !ds.IsEmpty() ? ds.FindField(QStringLiteral("SQL_TEXT_CEL")) : nullptr;
            meSQLText->setPlainText(f ? f->AsString() : QString());
        };
        // One handler serves three events: moving to another row, a fresh result, and the close,
        // where the Active() test empties the memo.
        pgSQLArea.qu->AfterScroll = showText;
        pgSQLArea.qu->AfterOpen = showText;
        pgSQLArea.qu->AfterClose = showText;
        connect(pgSQLArea.btOsvezi, &QPushButton::clicked, this, &TfmSistem::sqlAreaRefresh);
    }

    // "Predpomnenje"
    catalogPage(pgPredpomnenje, QStringLiteral("Predpomnenje"), QStringLiteral("Predpomnenje"),
                {QStringLiteral("select namespace, gets, to_char(gethitratio*100,'999.9') GETHITRATIO, pins,"),
                 QStringLiteral("to_char(pinhitratio*100,'999.9') PINHITRATIO, reloads, invalidations,"),
                 QStringLiteral("DLM_LOCK_REQUESTS, DLM_PIN_REQUESTS, DLM_PIN_RELEASES, DLM_INVALIDATION_REQUESTS,"),
                 QStringLiteral("DLM_INVALIDATIONS from v$libraryCache")});
    {
        auto *bar = new QHBoxLayout;
        bar->addWidget(pgPredpomnenje.btOsvezi);
        bar->addStretch();
        auto *lay = new QVBoxLayout(pgPredpomnenje.tab);
        lay->addLayout(bar);
        lay->addWidget(pgPredpomnenje.dbg);
        connect(pgPredpomnenje.btOsvezi, &QPushButton::clicked, this, &TfmSistem::predpomnenjeRefresh);
    }

    // "HitRazmerje"
    catalogPage(pgHitRazmerje, QStringLiteral("HitRazmerje"), QStringLiteral("HitRazmerje"),
                {QStringLiteral("select s.username UserName, substr(s.program,1,30) Program, io.physical_reads Reads,"),
                 QStringLiteral("to_char((io.block_gets+io.consistent_gets)/(io.block_gets+io.consistent_gets+io.physical_reads),'9.9999') Hit_ratio,"),
                 QStringLiteral("s.status status from V$Session s, V$Sess_io io"),
                 QStringLiteral("where (:shema is null or upper(s.schemaname) like upper(:shema))"),
                 QStringLiteral("and (:program is null or upper(s.program) like upper(:program))"),
                 QStringLiteral("and (s.status ='INACTIVE' or s.status='ACTIVE') and s.sid = io.sid"),
                 QStringLiteral("and (io.block_gets+io.consistent_gets+io.physical_reads) > 0")});
    // The statement's last condition keeps sessions without any reads away from the ratio's
    // division. With 200 block gets, 700 consistent gets and 100 physical reads the ratio is
    // 900/1000, or 0.9. The bind shema is compared with schemaname, while the list shows username;
    // the two can differ within one session.
    for (const char *v : {"shema", "program"})
        pgHitRazmerje.qu->DeclareVariable(QString::fromLatin1(v), ora::otString);
    {
        auto *bar = new QHBoxLayout;
        edHitUpor = labelled(bar, pgHitRazmerje.tab, QStringLiteral("Uporabnik:"), QStringLiteral("edHitUpor"));
        edHitProgram = labelled(bar, pgHitRazmerje.tab, QStringLiteral("Išči program::"), QStringLiteral("edHitProgram"));
        bar->addWidget(pgHitRazmerje.btOsvezi);
        auto *lay = new QVBoxLayout(pgHitRazmerje.tab);
        lay->addLayout(bar);
        lay->addWidget(pgHitRazmerje.dbg);
        connect(pgHitRazmerje.btOsvezi, &QPushButton::clicked, this, &TfmSistem::hitRazmerjeRefresh);
    }

    // "Predpomnjenje OBJ"
    catalogPage(pgPredpomnjenjeObj, QStringLiteral("PredpomnjenjeObj"), QStringLiteral("Predpomnjenje OBJ"),
                {QStringLiteral("select substr(owner,1,12) OWNER, substr(name,1,12) NAME, substr(TYPE,1,12) TYPE,"),
                 QStringLiteral("sharable_mem SHR_MEM, loads, executions EXEC, locks, to_char(pins,'9999') PINS, kept"),
                 QStringLiteral("from v$db_object_cache"),
                 QStringLiteral("where (:tip is null or type=:tip)"),
                 QStringLiteral("and (((:upor ='NIL') and (not owner ='SYS')) or owner like :upor)"),
                 QStringLiteral("and (:imeTabele is null or name like :imeTabele)")});
    // The type is compared with "=", so it must be the exact name; owner and object name use like.
    // For the owner the word NIL stands for "no filter" and then leaves out the objects of SYS.
    for (const char *v : {"tip", "upor", "imeTabele"})
        pgPredpomnjenjeObj.qu->DeclareVariable(QString::fromLatin1(v), ora::otString);
    {
        auto *bar = new QHBoxLayout;
        edObjUpor = labelled(bar, pgPredpomnjenjeObj.tab, QStringLiteral("Uporabnik:"), QStringLiteral("edObjUpor"));
        edObjekt = labelled(bar, pgPredpomnjenjeObj.tab, QStringLiteral("Objekt:"), QStringLiteral("edObjekt"));
        // This statement puts no upper() around owner, name or the binds, unlike the other
        // filtered pages, so the text of these two edits has to be in the same case as the names
        // in the cache.
        upperCaseEdit(edObjUpor);
        upperCaseEdit(edObjekt);
        cbTip = new QComboBox(pgPredpomnjenjeObj.tab);
        cbTip->setObjectName(QStringLiteral("cbTip"));
        // The items go to the server as they stand, so each must be spelled like a value of the
        // view's TYPE column. ALL is the exception: predpomnjenjeObjRefresh turns it into a null
        // bind. A further type needs only another item.
        cbTip->addItems({QStringLiteral("TABLE"), QStringLiteral("TRIGGER"), QStringLiteral("VIEW"),
                         QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("PROCEDURE"),
                         QStringLiteral("FUNCTION"), QStringLiteral("ALL")});
        cbTip->setCurrentIndex(0);
        bar->addWidget(cbTip);
        bar->addWidget(pgPredpomnjenjeObj.btOsvezi);
        auto *lay = new QVBoxLayout(pgPredpomnjenjeObj.tab);
        lay->addLayout(bar);
        lay->addWidget(pgPredpomnjenjeObj.dbg);
        connect(pgPredpomnjenjeObj.btOsvezi, &QPushButton::clicked, this, &TfmSistem::predpomnjenjeObjRefresh);
    }

    // "Slovar"
    catalogPage(pgSlovar, QStringLiteral("Slovar"), QStringLiteral("Slovar"),
                {QStringLiteral("select table_name TableName, substr(comments,1,80) Comments from dict"),
                 QStringLiteral("where (:cTable is null or table_name like upper(:cTable))"),
                 QStringLiteral("and (:cComm is null or upper(comments) like upper(:cComm))")});
    for (const char *v : {"cTable", "cComm"})
        pgSlovar.qu->DeclareVariable(QString::fromLatin1(v), ora::otString);
    // The column list is a second dataset on this page, outside TCatalogPage, so its session,
    // read-only flag and model are set by hand as catalogPage does for the main list.
    quKolone = new ora::TOracleDataSet(this);
    quKolone->setObjectName(QStringLiteral("quKolone"));
    quKolone->SetSession(&m_fmMonitor.osOracle);
    quKolone->SetReadOnly(true);
    quKolone->SQL() = QStringList{
        QStringLiteral("select substr(column_name,1,15) ColumnName, data_type Ttpe, data_length DataLength,"),
        QStringLiteral("nullable Null1 from DBA_TAB_COLUMNS where table_name=:TableName order by column_id")};
    quKolone->DeclareVariable(QStringLiteral("TableName"), ora::otString);
    dsKolone = new ora::TOracleDataModel(this);
    dsKolone->SetDataSet(quKolone);
    {
        auto *bar = new QHBoxLayout;
        edSlovarFilter = labelled(bar, pgSlovar.tab, QStringLiteral("Filter:"), QStringLiteral("edSlovarFilter"));
        cbTabela = new QCheckBox(QStringLiteral("Tabela"), pgSlovar.tab);
        cbTabela->setObjectName(QStringLiteral("cbTabela"));
        // Checked, the filter text is compared with the table names; unchecked, with the comments.
        // slovarRefresh reads the box, so a change shows only at the next refresh.
        cbTabela->setChecked(true);
        cbKolone = new QCheckBox(QStringLiteral("Kolone"), pgSlovar.tab);
        cbKolone->setObjectName(QStringLiteral("cbKolone"));
        bar->addWidget(cbTabela);
        bar->addWidget(cbKolone);
        bar->addWidget(pgSlovar.btOsvezi);
        dbgKolone = new TThemedDBGrid(pgSlovar.tab);
        dbgKolone->setObjectName(QStringLiteral("dbgKolone"));
        dbgKolone->SetDataSource(dsKolone);
        // Matches the unchecked start of cbKolone. The box's toggled signal comes only when its
        // state changes, so it would not hide the grid at the beginning.
        dbgKolone->setVisible(false);
        auto *grids = new QHBoxLayout;
        grids->addWidget(pgSlovar.dbg, 3);
        grids->addWidget(dbgKolone, 2);
        auto *lay = new QVBoxLayout(pgSlovar.tab);
        lay->addLayout(bar);
        lay->addLayout(grids);
        // The columns are fetched for each row reached, even while their grid is hidden, so
        // checking "Kolone" shows the current table at once without a query of its own.
        pgSlovar.qu->AfterScroll = [this](ora::TOracleDataSet &) { koloneRefresh(); };
        connect(pgSlovar.btOsvezi, &QPushButton::clicked, this, &TfmSistem::slovarRefresh);
        connect(cbKolone, &QCheckBox::toggled, dbgKolone, &QWidget::setVisible);
        // The slot drops the clicked index and reads the dataset's current row, so it relies on
        // the click having made that row current.
        connect(pgSlovar.dbg, &QAbstractItemView::doubleClicked, this, &TfmSistem::dbgSlovarDblClick);
    }

    // "Parameteri"
    catalogPage(pgParameteri, QStringLiteral("Parameteri"), QStringLiteral("Parameteri"),
                {QStringLiteral("select name Name, substr(value,1,50) Value from v$parameter"),
                 QStringLiteral("where (:isciIme is null or upper(name) like upper(:isciIme))"),
                 QStringLiteral("and (:isciVred is null or upper(value) like upper(:isciVred))")});
    // The list shows the first 50 characters of a value, but the filter is compared with the whole
    // value, so a row can match through text that is not visible.
    for (const char *v : {"isciIme", "isciVred"})
        pgParameteri.qu->DeclareVariable(QString::fromLatin1(v), ora::otString);
    {
        auto *bar = new QHBoxLayout;
        edParIme = labelled(bar, pgParameteri.tab, QStringLiteral("Ime:"), QStringLiteral("edParIme"));
        edParTekst = labelled(bar, pgParameteri.tab, QStringLiteral("Tekst:"), QStringLiteral("edParTekst"));
        bar->addWidget(pgParameteri.btOsvezi);
        auto *lay = new QVBoxLayout(pgParameteri.tab);
        lay->addLayout(bar);
        lay->addWidget(pgParameteri.dbg);
        connect(pgParameteri.btOsvezi, &QPushButton::clicked, this, &TfmSistem::parameteriRefresh);
    }

    // The three user filters start with the base user and follow one another.
    for (QLineEdit *e : {edKazalciUpor, edHitUpor, edObjUpor}) {
        // The loop stands at the end because the three edits are made in different blocks above
        // and are null until then.
        e->setText(m_fmMonitor.currBaseUser);
        // The edit is captured by value, as the loop variable is gone by the time the signal
        // arrives. editingFinished comes on Enter as well as on leaving the edit.
        connect(e, &QLineEdit::editingFinished, this, [this, e] { userFilterExit(e); });
    }
}

// Copies the text only; the other pages' lists stay as they are until their own refresh. setText
// does not emit editingFinished, so the copies don't call this method again.
void TfmSistem::userFilterExit(QLineEdit *edit)
{
    for (QLineEdit *e : {edKazalciUpor, edHitUpor, edObjUpor})
        if (e != edit)
            e->setText(edit->text());
}

void TfmSistem::kazalciRefresh()
{
    pgKazalci.qu->Close();
    // The added "%" makes the text a prefix: "select" finds statements that begin with it in
    // either case, and "%emp" finds emp anywhere, since typed wildcards are kept. An empty edit
    // gives a lone "%", which matches any text but not NULL.
    pgKazalci.qu->SetVariable(QStringLiteral("tekst"), edKazalciTekst->text() + u'%');
    pgKazalci.qu->SetVariable(QStringLiteral("upor"), edKazalciUpor->text() + u'%');
    reopen(pgKazalci.qu);
}

// Each click makes a new window, and no pointer to it is kept here. Its two settings are given
// before showChild, so they are in place when the window appears.
void TfmSistem::btPrestejClick()
{
    auto *fmOpenCur = new TfmOpenCur(m_fmMonitor);
    fmOpenCur->currSID = 0;
    fmOpenCur->currType = QStringLiteral("ALL");
    m_fmMonitor.showChild(fmOpenCur);
}

void TfmSistem::sqlAreaRefresh()
{
    const QString text = edSQLTekst->text();
    pgSQLArea.qu->Close();
    // CEL_TEXT switches the text condition off in the statement. It can't be met by typing it,
    // because typed text gets a "%" and arrives as "CEL_TEXT%", an ordinary pattern.
    pgSQLArea.qu->SetVariable(QStringLiteral("text"), text.isEmpty() ? QStringLiteral("CEL_TEXT") : text + u'%');
    // Both limits pass through their functions, so unusable input becomes the default and never
    // reaches the bind. The edit keeps what was typed and does not show the limit that was used.
    pgSQLArea.qu->SetVariable(QStringLiteral("exec"), executionsLimit(edIzvajanj->text()));
    pgSQLArea.qu->SetVariable(QStringLiteral("proc"), loadsLimit(edNalaganj->text()));
    reopen(pgSQLArea.qu);
}

// The library cache statement has no binds, so rerunning it is all there is to do.
void TfmSistem::predpomnenjeRefresh()
{
    reopen(pgPredpomnenje.qu);
}

void TfmSistem::hitRazmerjeRefresh()
{
    pgHitRazmerje.qu->Close();
    // Both conditions must hold: "SCO" and "sql" list the sessions whose schema begins with SCO
    // and whose program begins with sql, in either case.
    pgHitRazmerje.qu->SetVariable(QStringLiteral("shema"), edHitUpor->text() + u'%');
    pgHitRazmerje.qu->SetVariable(QStringLiteral("program"), edHitProgram->text() + u'%');
    reopen(pgHitRazmerje.qu);
}

void TfmSistem::predpomnjenjeObjRefresh()
{
    auto *qu = pgPredpomnjenjeObj.qu;
    qu->Close();
    // The empty text is NULL to the server: the query's "is null" branch.
    qu->SetVariable(QStringLiteral("imeTabele"), edObjekt->text().isEmpty() ? QString() : edObjekt->text() + u'%');
    // A null type makes the condition true for every row, which is how ALL lists the types that
    // the combo box does not name as well.
    qu->SetVariable(QStringLiteral("tip"), cbTip->currentText() == QLatin1String("ALL") ? QString() : cbTip->currentText());
    // An empty edit gives every owner but SYS. A typed prefix has no such exception: "S" becomes
    // "S%" and brings the objects of SYS along with those of SYSTEM.
    qu->SetVariable(QStringLiteral("upor"),
                    edObjUpor->text().isEmpty() ? QStringLiteral("NIL") : edObjUpor->text() + u'%');
    reopen(qu);
}

// One filter edit serves two binds. The bind that is not chosen is null, which makes its condition
// true, so only the chosen column restricts the list.
void TfmSistem::slovarRefresh()
{
    const QString filter = edSlovarFilter->text() + u'%';
    const bool table = cbTabela->isChecked();
    pgSlovar.qu->Close();
    // With "v$ses" and "Tabela" checked, cTable is "v$ses%" and finds V$SESSION; unchecked, the
    // same pattern goes to cComm and looks for comments that begin so.
    pgSlovar.qu->SetVariable(QStringLiteral("cTable"), table ? filter : QString());
    pgSlovar.qu->SetVariable(QStringLiteral("cComm"), table ? QString() : filter);
    reopen(pgSlovar.qu);
    // Called directly as well as from AfterScroll, so that the columns of an earlier table also
    // disappear when the new list is empty or could not be opened.
    koloneRefresh();
}

// The close comes before the test, so that leaving early shows no columns rather than those of the
// previous row.
void TfmSistem::koloneRefresh()
{
    quKolone->Close();
    if (!pgSlovar.qu->Active() || pgSlovar.qu->IsEmpty())
        return;
    // The alias TableName is not quoted in the statement, so Oracle returns it in upper case and
    // the field is looked up as TABLENAME.
    quKolone->SetVariable(QStringLiteral("TableName"), pgSlovar.qu->FieldByName(QStringLiteral("TABLENAME")).AsString());
    guarded([&] { quKolone->Open(); });
}

// Shows the rows of the current dictionary view in a modal window. A table name can't be a bind
// value, so it has to be joined into the statement's text, and the pattern below decides which
// names may be: V$SESSION passes, a name with lower-case letters, blanks or quotes does nothing.
void TfmSistem::dbgSlovarDblClick()
{
    if (!pgSlovar.qu->Active() || pgSlovar.qu->IsEmpty())
        return;
    const QString table = pgSlovar.qu->FieldByName(QStringLiteral("TABLENAME")).AsString();
    // A name from the dictionary's own rows; anything else stays out of the text.
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    if (!plain.match(table).hasMatch())
        return;
    // The window lives on the stack, so it and its dataset last until showModal returns and need
    // no deleting.
    TfmPregled fmPregled(m_fmMonitor, this);
    fmPregled.quPregled->Close();
    fmPregled.quPregled->SQL() = QStringList{QStringLiteral("select * from ") + table};
    // The window is shown only when the query opened; after a failure the method ends without it.
    if (guarded([&] { fmPregled.quPregled->Open(); }))
        common::showModal(fmPregled);
}

// Name and value must both match; with "nls" as the name and an empty value edit, the parameters
// beginning with NLS that have a value are listed.
void TfmSistem::parameteriRefresh()
{
    pgParameteri.qu->Close();
    pgParameteri.qu->SetVariable(QStringLiteral("isciIme"), edParIme->text() + u'%');
    pgParameteri.qu->SetVariable(QStringLiteral("isciVred"), edParTekst->text() + u'%');
    reopen(pgParameteri.qu);
}

} // namespace tavo::monitor
