/*
 * Manages the table counting job with its parameter row on one page and reports on the other how
 * the counts changed between two dates. RefreshJob is the common path of the first page: it reads
 * the job, sets the start and stop buttons and reopens quParam, whose signals make showParam fill
 * the controls. Typing goes the other way through editParam into the dataset. btOsveziClick finds
 * the range of count runs for the dates, reads their counts and leaves the evaluation to
 * growthReport. DBMemo1 links the two pages, as its table list filters the report.
 */
#include "utilities/jobs/fmdt.h"

#include "common/exceptions.h"
#include "oracle/dataset/oraclenavigator.h"
#include "utilities/jobs/tablegrowth.h"
#include "utilities/frame/widgets.h"
#include "workbench/shared/uppercaseedit.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// A date as the user types it (day.month.year); an error when it is none.
QDateTime typedDate(const QString &text)
{
    // 1.5.2010 gives 1 May 2010 at 00:00. Spaces around the date are ignored, but the error quotes
    // the text as typed.
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw common::Exception(QStringLiteral("'") + text + QStringLiteral("' is not a valid date"));
    return d.startOfDay();
}

} // namespace

// The order at the end matters: quParam's signals are connected before RefreshJob opens it, or the
// controls would miss the first row, and ApplyCaptions needs the tabs and labels to exist.
TFmDolTabel::TFmDolTabel(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main),
      job(main, QStringLiteral("ALL_JOBS"), QStringLiteral("%TAVO_DT%"), this)
{
    setObjectName(QStringLiteral("FmDolTabel"));
    resize(820, 560);
    quParam.SetSession(&main.osOracle);
    quParam.SetSQL(QStringLiteral("select rowid, p.* from tavo_util.tmon_param p"));

    auto *lay = new QVBoxLayout(this);
    pcDT = new QTabWidget(this);
    pcDT->setObjectName(QStringLiteral("pcDT"));
    lay->addWidget(pcDT, 1);

    // Settings page.
    auto *setup = new QWidget(pcDT);
    setup->setObjectName(QStringLiteral("tsNastavitve"));
    auto *sl = new QVBoxLayout(setup);
    auto *jobRow = new QHBoxLayout;
    auto *jobFields = new QFormLayout;
    job.addFields(setup, jobFields, true);
    jobRow->addLayout(jobFields, 1);
    auto *jobButtons = new QVBoxLayout;
    btStart = button(setup, QStringLiteral("btStart"), QStringLiteral("&Start Job"));
    btStop = button(setup, QStringLiteral("btStop"), QStringLiteral("&Stop Job"));
    btJobRefresh = button(setup, QStringLiteral("btJobRefresh"), QStringLiteral("Refresh"));
    for (QPushButton *b : {btStart, btStop, btJobRefresh})
        jobButtons->addWidget(b);
    jobButtons->addStretch();
    jobRow->addLayout(jobButtons);
    sl->addLayout(jobRow);

    auto *params = new QFormLayout;
    // Creates a labelled line edit for one column of the parameter row. The field name is kept as
    // a property for showParam and captured for editParam; the label goes into m_labels, where
    // ApplyCaptions finds it by position.
    const auto edit = [&](QLineEdit *&e, const QString &name, const QString &field, const QString &label) {
        e = new QLineEdit(setup);
        e->setObjectName(name);
        e->setProperty("field", field);
        auto *l = new QLabel(label, setup);
        l->setObjectName(QStringLiteral("la") + name);
        m_labels << l;
        params->addRow(l, e);
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString &t) { editParam(field, t); });
    };
    edit(DBEdit3, QStringLiteral("DBEdit3"), QStringLiteral("DT_OWNERS"), QStringLiteral("Owners:"));
    DBComboBox1 = new QComboBox(setup);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    // These names go into DT_DAY as they stand, so they are not translated with the captions.
    DBComboBox1->addItems({QStringLiteral("PONEDELJEK"), QStringLiteral("TOREK"), QStringLiteral("SREDA"),
                           QStringLiteral("ČETRTEK"), QStringLiteral("PETEK"), QStringLiteral("SOBOTA"),
                           QStringLiteral("NEDELJA")});
    DBComboBox1->setCurrentIndex(-1);
    auto *laDay = new QLabel(QStringLiteral("Day:"), setup);
    laDay->setObjectName(QStringLiteral("laDBComboBox1"));
    m_labels << laDay;
    params->addRow(laDay, DBComboBox1);
    connect(DBComboBox1, &QComboBox::activated, this,
            [this](int) { editParam(QStringLiteral("DT_DAY"), DBComboBox1->currentText()); });
    edit(DBEdit5, QStringLiteral("DBEdit5"), QStringLiteral("DT_TIMEFROM"), QStringLiteral("From  (hour): "));
    edit(DBEdit6, QStringLiteral("DBEdit6"), QStringLiteral("DT_TIMETO"), QStringLiteral("To  (hour) :"));
    edit(DBEdit4, QStringLiteral("DBEdit4"), QStringLiteral("DT_RECORDS"), QStringLiteral("Records >:"));
    DBMemo1 = new QPlainTextEdit(setup);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    params->addRow(QStringLiteral("Predefined tables:"), DBMemo1);
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also comes from setPlainText in showParam; m_showing tells that apart from
        // typing.
        if (!m_showing)
            editParam(QStringLiteral("DT_VIEW_TABLES"), DBMemo1->toPlainText());
    });
    sl->addLayout(params);
    using N = ora::TOracleNavigator;
    onParam = new N(setup);
    onParam->setObjectName(QStringLiteral("onParam"));
    onParam->SetDataSet(&quParam);
    // There is no edit button because editParam starts the editing itself at the first change.
    onParam->SetVisibleButtons({N::nbPost, N::nbCancel, N::nbRefresh});
    onParam->OnClick = [this](N::TNavigateBtn) { guarded([this] { RefreshJob(); }); };
    onParam->ErrorHandler = [](const QString &message) { showPlain(message); };
    sl->addWidget(onParam);
    pcDT->addTab(setup, QStringLiteral("SETUP"));

    // Overview page.
    auto *overview = new QWidget(pcDT);
    overview->setObjectName(QStringLiteral("tsPregledi"));
    auto *ol = new QVBoxLayout(overview);
    sgRez = new QTableWidget(2, 5, overview);
    sgRez->setObjectName(QStringLiteral("sgRez"));
    sgRez->horizontalHeader()->setVisible(false);
    sgRez->verticalHeader()->setVisible(false);
    const int widths[] = {200, 231, 76, 134, 140};
    for (int c = 0; c < 5; ++c)
        sgRez->setColumnWidth(c, widths[c]);
    sgRez->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ol->addWidget(sgRez);
    pcDT->addTab(overview, QStringLiteral("OVERVIEW"));

    // Bottom panel.
    auto *bottom = new QHBoxLayout;
    const auto bottomEdit = [&](QLineEdit *&e, const QString &name, const QString &label, const QString &text) {
        bottom->addWidget(new QLabel(label, this));
        e = new QLineEdit(text, this);
        e->setObjectName(name);
        bottom->addWidget(e);
    };
    bottomEdit(edDatumOD, QStringLiteral("edDatumOD"), QStringLiteral("Od:"), QStringLiteral("1.5.2010"));
    bottomEdit(edDatumDo, QStringLiteral("edDatumDo"), QStringLiteral("Do:"), QStringLiteral("1.6.2010"));
    bottomEdit(edTabela, QStringLiteral("edTabela"), QStringLiteral("Tabela( X-predef, * vse ):"), QStringLiteral("X"));
    // btOsveziClick compares with a capital X and instr is case-sensitive, so the name has to be
    // in upper case.
    workbench::upperCaseAsTyped(edTabela);
    bottomEdit(edZapisov, QStringLiteral("edZapisov"), QStringLiteral("Večje Od:"), QString());
    btOsvezi = button(this, QStringLiteral("btOsvezi"), QStringLiteral("&Osvezi"));
    btExit = button(this, QStringLiteral("btExit"), QStringLiteral("Exit"));
    bottom->addWidget(btOsvezi);
    bottom->addWidget(btExit);
    lay->addLayout(bottom);

    connect(btStart, &QPushButton::clicked, this, [this] { guarded([this] { btStartClick(); }); });
    connect(btStop, &QPushButton::clicked, this, [this] { guarded([this] { btStopClick(); }); });
    connect(btJobRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btJobRefreshClick(); }); });
    connect(btOsvezi, &QPushButton::clicked, this, [this] { guarded([this] { btOsveziClick(); }); });
    connect(btExit, &QPushButton::clicked, this, [this] { btExitClick(); });
    connect(&quParam, &ora::TOracleDataSet::dataSetReset, this, &TFmDolTabel::showParam);
    connect(&quParam, &ora::TOracleDataSet::stateChanged, this, &TFmDolTabel::showParam);

    ApplyCaptions();
    guarded([this] { RefreshJob(); });
    pcDT->setCurrentIndex(0);
}

TFmDolTabel *TFmDolTabel::open(workbench::TMainContext &main)
{
    // Closing only hides the form; it lives until the program ends.
    auto *form = new TFmDolTabel(main);
    form->show();
    return form;
}

void TFmDolTabel::ApplyCaptions()
{
    job.ApplyCaptions();
    // The grant message stays English in both languages.
    job.nizStartGrant = QStringLiteral("User ") + main.connUser + QStringLiteral(" need EXECUTE ANY PROCEDURE privilegee");
    if (main.slovenian()) {
        setWindowTitle(QStringLiteral("Izračunaj dolžine tabel"));
        pcDT->setTabText(0, QStringLiteral("NASTAVITVE"));
        btStart->setText(QStringLiteral("Vključi opravilo"));
        btStop->setText(QStringLiteral("Zaključi opravilo"));
        btJobRefresh->setText(QStringLiteral("Osveži"));
        btExit->setText(QStringLiteral("Izhod"));
        // Follows the order in which the constructor filled m_labels: owners, day, from, to,
        // records. A new label there needs its text at the same place here; value(i) gives an
        // empty text past the end of the list, so a missing one shows as blank.
        const QStringList labels{QStringLiteral("Lastniki:"), QStringLiteral("Dan:"), QStringLiteral("OD  (ura):"),
                                 QStringLiteral("DO  (ura):"), QStringLiteral("Zapisov> :")};
        for (int i = 0; i < m_labels.size(); ++i)
            m_labels[i]->setText(labels.value(i));
        job.nizKillMess = QStringLiteral("ALI ZARES USTAVLJAŠ PROCESS?");
        nizStartJobYN = QStringLiteral("POTRDI ZAGON OPRAVILA ZA DOLŽINE TABEL !");
        job.nizStartError = QStringLiteral("Zagon opravila NEUSPEŠEN !");
    } else {
        setWindowTitle(QStringLiteral("Calculate Tables size"));
        nizStartJobYN = QStringLiteral("Starting Job?");
        job.nizStartError = QStringLiteral("Cannot start job !");
    }
}

// p_jobIsRunning means that the job row has a positive number, not that the job is executing at
// this moment. One of the two buttons is enabled and the other disabled, so a second start is not
// offered while a job is queued.
void TFmDolTabel::RefreshJob()
{
    job.RefreshJob();
    p_jobIsRunning = job.hasJob() && job.quJobs.FieldByName(QStringLiteral("JOB")).AsInteger() > 0;
    btStart->setEnabled(!p_jobIsRunning);
    btStop->setEnabled(p_jobIsRunning);
    quParam.Close();
    quParam.Open();
}

// Fills the controls from the parameter row, with empty texts when there is none. Equal texts are
// left alone, since setting them would move the cursor. A DT_DAY that is not in the list gives -1
// from findText and clears the choice.
void TFmDolTabel::showParam()
{
    m_showing = true;
    const bool row = quParam.Active() && (!quParam.IsEmpty() || quParam.State() == ora::dsInsert);
    const auto text = [this, row](const QString &field) {
        ora::TField *f = row ? quParam.FindField(field) : nullptr;
        return f ? f->AsString() : QString();
    };
    for (QLineEdit *e : {DBEdit3, DBEdit5, DBEdit6, DBEdit4})
        if (e->text() != text(e->property("field").toString()))
            e->setText(text(e->property("field").toString()));
    DBComboBox1->setCurrentIndex(DBComboBox1->findText(text(QStringLiteral("DT_DAY"))));
    if (DBMemo1->toPlainText() != text(QStringLiteral("DT_VIEW_TABLES")))
        DBMemo1->setPlainText(text(QStringLiteral("DT_VIEW_TABLES")));
    m_showing = false;
}

// Puts a typed value into the dataset and starts the edit if the row is only being browsed; the
// navigator's post button then saves it. Without a parameter row the text is dropped, as no row is
// inserted here. Empty text clears the field.
void TFmDolTabel::editParam(const QString &field, const QString &text)
{
    if (m_showing || !quParam.Active() || quParam.IsEmpty())
        return;
    guarded([&] {
        m_showing = true;
        if (quParam.State() == ora::dsBrowse)
            quParam.Edit();
        ora::TField &f = quParam.FieldByName(field);
        if (text.isEmpty())
            f.Clear();
        else
            f.SetAsString(text);
        m_showing = false;
    });
    // Resets the flag also after an exception that guarded has dealt with, since the reset inside
    // the lambda is then skipped; left set, it would drop further typing.
    m_showing = false;
}

void TFmDolTabel::btStartClick()
{
    if (!job.privilegeOk())
        return;
    if (!workbench::TMainContext::sporocilo(nizStartJobYN))
        return;
    // No row (or no hour) reads as midnight: the job then runs at once.
    qlonglong hour = 0;
    if (quParam.Active() && !quParam.IsEmpty())
        hour = quParam.FieldByName(QStringLiteral("DT_TIMEFROM")).AsInteger();
    // With hour 22 the first run is due today at 22:00; an hour already past makes the job due at
    // once. The interval sysdate+1 counts from the moment it is evaluated, so later runs follow
    // the actual run time and not the chosen hour.
    if (job.submit(QStringLiteral("begin TAVO_DT_COUNT; end;"), QStringLiteral("trunc(sysdate)+:startnaUra/24"),
                   QStringLiteral("sysdate+1"), false,
                   {{QStringLiteral("startnaUra"), ora::otInteger, hour}}) == TJobControl::Submitted::Failed)
        showPlain(job.nizStartError);
    RefreshJob();
}

void TFmDolTabel::btStopClick()
{
    job.removeJob(&workbench::TMainContext::sporocilo, false);
    // removeJob refreshed the job row only; the buttons and the parameter row
    // follow it.
    RefreshJob();
}

void TFmDolTabel::btJobRefreshClick()
{
    RefreshJob();
}

// In edTabela * reports all tables, X those named in DBMemo1, and any other text is taken as a
// table name with detail on. The grid is emptied before the input is checked, so a wrong date or
// number leaves it empty.
void TFmDolTabel::btOsveziClick()
{
    const QString tabela = edTabela->text();
    const bool detail = tabela != u"*" && tabela != u"X";
    sgRez->setRowCount(2);
    sgRez->clearContents();
    iTrenutnaVrsta = 0;
    // Both dates mean midnight: with Do 1.6.2010 a run stamped 14:00 on that day lies outside the
    // between.
    const QDateTime od = typedDate(edDatumOD->text()), dokler = typedDate(edDatumDo->text());
    ora::TOracleQuery runs;
    runs.SetSession(&main.osOracle);
    // The first value is the last run before the period, so that the counts from before it are
    // read too; the second is the last run within it. With run 5 in April and runs 6 and 7 in May,
    // the dates of May give 5 and 7. Without an earlier run the first value is 0; without a run in
    // the period both are 0.
    runs.SetSQL(QStringLiteral(
        "select nvl((select max(idxofdt) from tavo_util.tavo_dt_main where idxofdt < "
        "(select min(idxofdt) from tavo_util.tavo_dt_main where dateofdt between :od and :do)), 0), "
        "nvl((select max(idxofdt) from tavo_util.tavo_dt_main where dateofdt between :od and :do), 0) from dual"));
    runs.DeclareVariable(QStringLiteral("od"), ora::otDate);
    runs.DeclareVariable(QStringLiteral("do"), ora::otDate);
    runs.SetVariable(QStringLiteral("od"), od);
    runs.SetVariable(QStringLiteral("do"), dokler);
    runs.Execute();
    const qlonglong start = runs.Field(0).toLongLong(), end = runs.Field(1).toLongLong();
    runs.Close();
    bool ok = true;
    // An empty limit means 0; text that is not a whole number ends in the exception below.
    const qlonglong minimum = edZapisov->text().isEmpty() ? 0 : edZapisov->text().toLongLong(&ok);
    if (!ok)
        throw common::Exception(QStringLiteral("'") + edZapisov->text() + QStringLiteral("' is not a valid integer value"));
    const QString filter = detail ? tabela : DBMemo1->toPlainText();
    ora::TOracleQuery counts;
    counts.SetSession(&main.osOracle);
    // instr looks for the table name inside the filter, so a name that is part of a listed one
    // matches too: INVOICE_LINES in the filter also finds INVOICE. An empty filter is null in
    // Oracle and finds nothing. The order by hands growthReport each table's counts together and
    // in run order. The third column is the count as text: 1234567 becomes 1,234,567, and above
    // 999,999,999 Oracle gives # signs.
    counts.SetSQL(QStringLiteral("select tableofdt, recofdt, trim(to_char(recofdt, '999,999,999')) "
                                 "from tavo_util.tavo_dt_col where idxofdt between :zacetek and :konec "
                                 "and (:oznaka = '*' or instr(:filter, tableofdt) > 0) order by tableofdt, idxofdt"));
    counts.DeclareVariable(QStringLiteral("zacetek"), ora::otInteger);
    counts.DeclareVariable(QStringLiteral("konec"), ora::otInteger);
    counts.DeclareVariable(QStringLiteral("oznaka"), ora::otString);
    counts.DeclareVariable(QStringLiteral("filter"), ora::otString);
    counts.SetVariable(QStringLiteral("zacetek"), start);
    counts.SetVariable(QStringLiteral("konec"), end);
    // * switches the filter off in the where clause; the dash only has to be something else.
    counts.SetVariable(QStringLiteral("oznaka"), tabela == u"*" ? QStringLiteral("*") : QStringLiteral("-"));
    counts.SetVariable(QStringLiteral("filter"), filter);
    QList<TableCount> rows;
    for (counts.Execute(); !counts.Eof(); counts.Next())
        rows << TableCount{counts.Field(0).toString(), counts.Field(1).toLongLong(), counts.Field(2).toString()};
    counts.Close();
    const QList<QStringList> grid = growthReport(rows, detail, minimum);
    sgRez->setRowCount(int(grid.size()));
    // Each report row must hold at least five texts, one for each column. The grid takes ownership
    // of the items.
    for (int r = 0; r < grid.size(); ++r)
        for (int c = 0; c < 5; ++c)
            sgRez->setItem(r, c, new QTableWidgetItem(grid[r][c]));
    // Index of the last report row, or -1 when the report is empty.
    iTrenutnaVrsta = int(grid.size()) - 1;
}

void TFmDolTabel::btExitClick()
{
    close();
}

} // namespace tavo::utilities
