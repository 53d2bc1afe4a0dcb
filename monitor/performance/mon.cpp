/*
 * Samples server statistics on a timer, draws them as paged line charts and manages the server
 * jobs that collect statistics. Live samples and stored results share the buffers p_bufPonovitve
 * and p_bufPonovitveDat, counted by p_ponovitve; p_stevecGraf is the next sample to draw. Live
 * data runs from the marks in sgSampling through btStartClick and takeSample to drawSamples,
 * stored data from a definition through btGrafClick. Nothing is drawn until btPaintClick has tied
 * marked chart rows to series. FormCreate must run after construction, as it fills the sampling
 * grid and sets the marking limits.
 */
#include "monitor/performance/mon.h"

#include "common/dialoghooks.h"
#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "monitor/shared/edits.h"
#include "monitor/performance/utils.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oraclequery.h"
#include "oracle/oraclesession.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "platform/paths.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <optional>

namespace tavo::monitor {

namespace {

const QString kYes = QStringLiteral("Yes");
const QString kCrLf = QStringLiteral("\r\n");

// Reads a whole number from an edit, ignoring blanks around it. Text that is not a number, an
// empty edit included, shows a message and gives nullopt, so callers leave before they change
// anything.
std::optional<qint64> intOf(const QLineEdit *edit)
{
    bool ok = false;
    const qint64 n = edit->text().trimmed().toLongLong(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("'") + edit->text() + QStringLiteral("' is not a valid integer value"));
        return std::nullopt;
    }
    return n;
}

// Makes a cell the user can select but not edit: marks change through markCell or a loaded file,
// not by typing.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A cell without an item counts as empty, so callers can compare texts without a null check.
QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

int markedCount(const QTableWidget *grid)
{
    int n = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        n += cellText(grid, r, 0) == kYes;
    return n;
}

QPushButton *button(const QString &caption, const char *name, const QString &hint = QString())
{
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

} // namespace

// Builds the pages and connections but reads nothing from the server; FormCreate does that. The
// build methods create the grids, edits and queries that the slots use, so they run before any
// menu action can be triggered.
TfmMon::TfmMon(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), mmMon(new QMenuBar(this)), pcMon(new QTabWidget(this)), tsSampling(new QWidget),
      tsChart(new QWidget), tsServerView(new QWidget), tsServerSettings(new QWidget), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmMon"));
    setWindowTitle(kDesignCaption);
    mmMon->setObjectName(QStringLiteral("mmMon"));
    QMenu *mnFile = mmMon->addMenu(QStringLiteral("File"));
    mnLoadParameters = mnFile->addAction(QStringLiteral("Load Parameters"));
    mnSaveParameters = mnFile->addAction(QStringLiteral("Save Parameters"));
    mnMonitor = mmMon->addAction(QStringLiteral("Monitor"));
    QMenu *mnGraf = mmMon->addMenu(QStringLiteral("Graf"));
    mnGrafShow = mnGraf->addAction(QStringLiteral("Show"));
    mnClearGraf = mnGraf->addAction(QStringLiteral("Clear Graf"));
    mnClearData = mnGraf->addAction(QStringLiteral("Clear Data"));
    mnSettings = mnGraf->addAction(QStringLiteral("Settings ON"));
    QMenu *mnServer = mmMon->addMenu(QStringLiteral("Server"));
    mnServerView = mnServer->addAction(QStringLiteral("View"));
    mnServerSettings = mnServer->addAction(QStringLiteral("Settings"));
    mnExit = mmMon->addAction(QStringLiteral("Exit"));

    quBlock = new ora::TOracleQuery(this);
    quBlock->setObjectName(QStringLiteral("quBlock"));
    quBlock->SetSession(&m_fmMonitor.osOracle);
    buildSamplingPage();
    buildChartPage();
    buildServerViewPage();
    buildServerSettingsPage();
    pcMon->setObjectName(QStringLiteral("pcMon"));
    pcMon->addTab(tsSampling, QString());
    pcMon->addTab(tsChart, QString());
    pcMon->addTab(tsServerView, QString());
    pcMon->addTab(tsServerSettings, QString());
    // With the tab bar hidden, pages change only through the menu and through code such as
    // showGraph.
    pcMon->tabBar()->hide();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setMenuBar(mmMon);
    lay->addWidget(pcMon);
    resize(1000, 700);

    // Both buffers get their full size here, because takeSample and btGrafClick write by index and
    // do not append.
    p_bufPonovitve.fill(QString(), kMaxSamples);
    p_bufPonovitveDat.fill(QString(), kMaxSamples);

    connect(mnLoadParameters, &QAction::triggered, this, &TfmMon::mnLoadParametersClick);
    connect(mnSaveParameters, &QAction::triggered, this, &TfmMon::mnSaveParametersClick);
    connect(mnMonitor, &QAction::triggered, this, [this] { pcMon->setCurrentWidget(tsSampling); });
    connect(mnGrafShow, &QAction::triggered, this, &TfmMon::showGraph);
    connect(mnClearGraf, &QAction::triggered, this, &TfmMon::mnClearGrafClick);
    connect(mnClearData, &QAction::triggered, this, &TfmMon::mnClearDataClick);
    connect(mnSettings, &QAction::triggered, this, &TfmMon::mnSettingsClick);
    // The page is read again at each visit. With the jobs' view on, refreshJobs also reloads the
    // definitions, so one call is enough.
    connect(mnServerView, &QAction::triggered, this, [this] {
        pcMon->setCurrentWidget(tsServerView);
        if (chJobsView->isChecked())
            guarded([&] { refreshJobs(); });
        else
            guarded([&] { showDefinitionsOfJob(); });
    });
    connect(mnServerSettings, &QAction::triggered, this, [this] { pcMon->setCurrentWidget(tsServerSettings); });
    connect(mnExit, &QAction::triggered, this, &QWidget::close);
}

TfmMon::~TfmMon()
{
    tmSample->stop();
    // The grids let go of their data models here, before the base class deletes the children in
    // its own order.
    for (TThemedDBGrid *g : {dbgJobs, dbgDefView, dbgDefs})
        g->SetDataSource(nullptr);
}

void TfmMon::buildSamplingPage()
{
    auto *bar = new QHBoxLayout;
    edInterval = labelled(bar, QStringLiteral("Interval :"), "edInterval", QStringLiteral("2"));
    bar->addWidget(new QLabel(QStringLiteral("min")));
    edSession = labelled(bar, QStringLiteral("Session:"), "edSession");
    chEachSession = new QCheckBox(QStringLiteral("Each Session"));
    chEachSession->setObjectName(QStringLiteral("chEachSession"));
    bar->addWidget(chEachSession);
    lbAction = new QLabel;
    lbAction->setObjectName(QStringLiteral("lbAction"));
    lbCount = new QLabel;
    lbCount->setObjectName(QStringLiteral("lbCount"));
    bar->addWidget(lbAction);
    bar->addWidget(lbCount);
    btStart = button(QStringLiteral("&Start"), "btStart");
    btStop = button(QStringLiteral("Stop"), "btStop");
    btStop->setEnabled(false);
    bar->addWidget(btStart);
    bar->addWidget(btStop);
    bar->addStretch(1);
    // Column 3 holds the statistic number that sampling, saving and loading go by; the name in
    // column 1 is for display. The chart list has no Type column, so its number is in column 2.
    sgSampling = new QTableWidget(0, 4);
    sgSampling->setObjectName(QStringLiteral("sgSampling"));
    sgSampling->setHorizontalHeaderLabels(
        {QStringLiteral("Show"), QStringLiteral("Parameter"), QStringLiteral("Type"), QStringLiteral("Stat")});
    sgSampling->verticalHeader()->hide();
    sgSampling->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *lay = new QVBoxLayout(tsSampling);
    lay->addLayout(bar);
    lay->addWidget(sgSampling);

    tmSample = new QTimer(this);
    tmSample->setObjectName(QStringLiteral("tmSample"));
    // Matches the starting text 2 at half a second per unit. The edit's change signal is connected
    // only further down, so the first interval has to be set by hand.
    tmSample->setInterval(1000);
    quSample = new ora::TOracleQuery(this);
    quSample->setObjectName(QStringLiteral("quSample"));
    quSample->SetSession(&m_fmMonitor.osOracle);

    connect(btStart, &QPushButton::clicked, this, &TfmMon::btStartClick);
    connect(btStop, &QPushButton::clicked, this, &TfmMon::btStopClick);
    connect(tmSample, &QTimer::timeout, this, &TfmMon::tmSampleTimer);
    connect(edInterval, &QLineEdit::textChanged, this, &TfmMon::edIntervalChange);
    connect(edSession, &QLineEdit::textChanged, this, &TfmMon::edSessionChange);
    connect(sgSampling, &QTableWidget::cellClicked, this, [this](int row, int column) { markCell(sgSampling, row, column); });
}

void TfmMon::buildChartPage()
{
    chart = new QChart;
    chart->setObjectName(QStringLiteral("chart"));
    axisX = new QValueAxis;
    axisY = new QValueAxis;
    axisX->setLabelFormat(QStringLiteral("%d"));
    axisY->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    // A fixed set of series is created once and reused: setupSeries gives them to the marked rows,
    // and the others stay hidden. A series must belong to the chart before an axis can be attached
    // to it.
    for (int i = 0; i < kSeries; ++i) {
        series[i] = new QLineSeries;
        chart->addSeries(series[i]);
        series[i]->attachAxis(axisX);
        series[i]->attachAxis(axisY);
        series[i]->setVisible(false);
    }
    chartView = new QChartView(chart);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);

    auto *bar = new QHBoxLayout;
    btFirstPage = button(QStringLiteral("|<"), "btFirstPage");
    btPriorPage = button(QStringLiteral("<"), "btPriorPage");
    btNextPage = button(QStringLiteral(">"), "btNextPage");
    btLastPage = button(QStringLiteral(">|"), "btLastPage");
    for (QPushButton *b : {btFirstPage, btPriorPage, btNextPage, btLastPage})
        bar->addWidget(b);
    bar->addWidget(new QLabel(QStringLiteral("Page:")));
    lbPage = new QLabel(QStringLiteral("1"));
    lbPage->setObjectName(QStringLiteral("lbPage"));
    bar->addWidget(lbPage);
    btPrint = button(QStringLiteral("Print"), "btPrint", QStringLiteral("Print Graf"));
    bar->addWidget(btPrint);
    lbPrint = new QLabel;
    lbPrint->setObjectName(QStringLiteral("lbPrint"));
    bar->addWidget(lbPrint);
    chSettings = new QCheckBox(QStringLiteral("Settings"));
    chSettings->setObjectName(QStringLiteral("chSettings"));
    chSettings->setChecked(true);
    bar->addWidget(chSettings);
    bar->addStretch(1);

    paSettings = new QWidget;
    paSettings->setObjectName(QStringLiteral("paSettings"));
    auto *panel = new QVBoxLayout(paSettings);
    auto *pix = new QHBoxLayout;
    edPixels = labelled(pix, QStringLiteral("Pixels:"), "edPixels", QStringLiteral("20"));
    btPaint = button(QStringLiteral("&Paint"), "btPaint");
    pix->addWidget(btPaint);
    panel->addLayout(pix);
    sgChart = new QTableWidget(0, 3);
    sgChart->setObjectName(QStringLiteral("sgChart"));
    sgChart->setHorizontalHeaderLabels({QStringLiteral("Show"), QStringLiteral("Parameter"), QStringLiteral("Stat")});
    sgChart->verticalHeader()->hide();
    panel->addWidget(sgChart);
    paSettings->setVisible(false);

    auto *body = new QHBoxLayout;
    body->addWidget(paSettings, 1);
    body->addWidget(chartView, 3);
    auto *lay = new QVBoxLayout(tsChart);
    lay->addLayout(bar);
    lay->addLayout(body);

    connect(btFirstPage, &QPushButton::clicked, this, [this] { setPage(1); });
    connect(btPriorPage, &QPushButton::clicked, this, [this] { setPage(page - 1); });
    // Past the last page there is nothing to show.
    connect(btNextPage, &QPushButton::clicked, this, [this] {
        if (page < lastPage())
            setPage(page + 1);
    });
    connect(btLastPage, &QPushButton::clicked, this, [this] { setPage(lastPage()); });
    connect(btPrint, &QPushButton::clicked, this, &TfmMon::btPrintClick);
    connect(chSettings, &QCheckBox::clicked, this, &TfmMon::chSettingsClick);
    connect(btPaint, &QPushButton::clicked, this, &TfmMon::btPaintClick);
    connect(sgChart, &QTableWidget::cellClicked, this, [this](int row, int column) { markCell(sgChart, row, column); });
}

void TfmMon::buildServerViewPage()
{
    quJobs = new ora::TOracleDataSet(this);
    quJobs->setObjectName(QStringLiteral("quJobs"));
    // The job buttons act on the current row of this list, so this condition also limits which
    // jobs they can stop, activate or remove.
    quJobs->SQL() = QStringList{QStringLiteral("select job,broken,next_date,next_sec,what  from dba_jobs "),
                                QStringLiteral("  where WHAT like '%GET_STATISTIC%' ")};
    quJobs->SetReadOnly(true);
    dsJobs = new ora::TOracleDataModel(this);
    dsJobs->SetDataSet(quJobs);
    dbgJobs = new TThemedDBGrid;
    dbgJobs->setObjectName(QStringLiteral("dbgJobs"));
    dbgJobs->SetDataSource(dsJobs);
    quDefView = new ora::TOracleDataSet(this);
    quDefView->setObjectName(QStringLiteral("quDefView"));
    // A job of -1 switches the filter off. The rowid is selected because btKillJobClick uses it to
    // find its row again before editing.
    quDefView->SQL() = QStringList{QStringLiteral("select rowid,st.* from tavo_util.tavo_stat st"),
                                   QStringLiteral("  where :job=-1 or jobNr_x0=:job")};
    quDefView->DeclareVariable(QStringLiteral("job"), ora::otInteger);
    quDefView->SetCommitOnPost(true);
    dsDefView = new ora::TOracleDataModel(this);
    dsDefView->SetDataSet(quDefView);
    dbgDefView = new TThemedDBGrid;
    dbgDefView->setObjectName(QStringLiteral("dbgDefView"));
    dbgDefView->SetDataSource(dsDefView);
    // Results under the tools' schema by name, as the deletion has them.
    quStatRange = new ora::TOracleQuery(this);
    quStatRange->setObjectName(QStringLiteral("quStatRange"));
    quStatRange->SQL() = QStringList{QStringLiteral("select "),
                                     QStringLiteral("to_char(min(datum_x1),'DD.MM.YYYY HH:MI')  \"zacetek\","),
                                     QStringLiteral("to_char(max(datum_x1),'DD.MM.YYYY HH:MI') \"konec\","),
                                     QStringLiteral("count(*) \"stevec\" "),
                                     QStringLiteral("from  TAVO_UTIL.tavo_stat_rez"),
                                     QStringLiteral("where statnrX0=:statNR")};
    quStatRange->DeclareVariable(QStringLiteral("statNR"), ora::otInteger);
    quResults = new ora::TOracleQuery(this);
    quResults->setObjectName(QStringLiteral("quResults"));
    quResults->SQL() = QStringList{QStringLiteral("select  datum_x1,rezultX1"),
                                   QStringLiteral("  from  TAVO_UTIL.tavo_stat_rez"),
                                   QStringLiteral(" where statnrX0=:statNR and"),
                                   QStringLiteral("     datum_X1>=to_date(:datOD,'DD.MM.YYYY') and"),
                                   QStringLiteral("     datum_X1<=to_date(:datDO,'DD.MM.YYYY') "),
                                   QStringLiteral("order by datum_x1")};
    quResults->DeclareVariable(QStringLiteral("statNR"), ora::otInteger);
    quResults->DeclareVariable(QStringLiteral("datOD"), ora::otString);
    quResults->DeclareVariable(QStringLiteral("datDO"), ora::otString);
    for (ora::TOracleDataSet *ds : {quJobs, quDefView})
        ds->SetSession(&m_fmMonitor.osOracle);
    for (ora::TOracleQuery *q : {quStatRange, quResults})
        q->SetSession(&m_fmMonitor.osOracle);

    btJobStop = button(QStringLiteral("Stop"), "btJobStop");
    btJobActivate = button(QStringLiteral("Activate"), "btJobActivate");
    btKillJob = button(QStringLiteral("Kill Job"), "btKillJob");
    btJobRefresh = button(QStringLiteral("Refresh"), "btJobRefresh");
    auto *jobBar = new QHBoxLayout;
    for (QPushButton *b : {btJobStop, btJobActivate, btKillJob, btJobRefresh})
        jobBar->addWidget(b);
    jobBar->addStretch(1);
    auto *dates = new QHBoxLayout;
    edStatFrom = labelled(dates, QStringLiteral("Statistics From:"), "edStatFrom");
    edStatTo = labelled(dates, QStringLiteral("To:"), "edStatTo");
    edStatCount = labelled(dates, QStringLiteral("Number:"), "edStatCount");
    for (QLineEdit *e : {edStatFrom, edStatTo, edStatCount})
        e->setReadOnly(true);
    btCopyDates = button(QStringLiteral(">>"), "btCopyDates", QStringLiteral("Copy Start/End date"));
    dates->addWidget(btCopyDates);
    edGrafFrom = labelled(dates, QStringLiteral("Graf From:"), "edGrafFrom");
    edGrafTo = labelled(dates, QStringLiteral("To:"), "edGrafTo");
    // Ten characters are the length of DD.MM.YYYY, the mask with which quResults converts both
    // dates.
    edGrafFrom->setMaxLength(10);
    edGrafTo->setMaxLength(10);
    chJobsView = new QCheckBox(QStringLiteral("Jobs View ON"));
    chJobsView->setObjectName(QStringLiteral("chJobsView"));
    chJobsView->setChecked(true);
    dates->addWidget(chJobsView);
    btClearStat = button(QStringLiteral("Clear"), "btClearStat", QStringLiteral("Clear Statistic Until Desired Date"));
    btGraf = button(QStringLiteral("Graf"), "btGraf");
    dates->addWidget(btClearStat);
    dates->addWidget(btGraf);
    auto *lay = new QVBoxLayout(tsServerView);
    lay->addLayout(jobBar);
    lay->addWidget(dbgJobs, 1);
    lay->addWidget(dbgDefView, 1);
    lay->addLayout(dates);

    // Scrolling cascades: a new job row reloads its definitions, and a new definition row reloads
    // its range of results, so the dates shown belong to the current row.
    quJobs->AfterScroll = [this](ora::TOracleDataSet &) { guarded([&] { showDefinitionsOfJob(); }); };
    quDefView->AfterScroll = [this](ora::TOracleDataSet &) { guarded([&] { showStatRange(); }); };
    connect(btJobStop, &QPushButton::clicked, this, &TfmMon::btJobStopClick);
    connect(btJobActivate, &QPushButton::clicked, this, &TfmMon::btJobActivateClick);
    connect(btKillJob, &QPushButton::clicked, this, &TfmMon::btKillJobClick);
    connect(btJobRefresh, &QPushButton::clicked, this, [this] { guarded([&] { refreshJobs(); }); });
    connect(chJobsView, &QCheckBox::clicked, this, &TfmMon::chJobsViewClick);
    connect(btCopyDates, &QPushButton::clicked, this, &TfmMon::btCopyDatesClick);
    connect(btClearStat, &QPushButton::clicked, this, &TfmMon::btClearStatClick);
    connect(btGraf, &QPushButton::clicked, this, &TfmMon::btGrafClick);
}

void TfmMon::buildServerSettingsPage()
{
    quDefs = new ora::TOracleDataSet(this);
    quDefs->setObjectName(QStringLiteral("quDefs"));
    // The variable only switches the job filter: 'N' lets all definitions through, while the 'D'
    // sent by refreshDefinitions keeps those with a job number.
    quDefs->SQL() = QStringList{QStringLiteral("select rowid,st.* from tavo_util.tavo_stat st"),
                                QStringLiteral("  where (:zadnji='N' or not jobNr_X0 is null)")};
    quDefs->DeclareVariable(QStringLiteral("zadnji"), ora::otString);
    quDefs->SetSession(&m_fmMonitor.osOracle);
    quDefs->SetCachedUpdates(true);
    // A post applies the cached changes to the table and commits them.
    quDefs->AfterPost = [this](ora::TOracleDataSet &ds) {
        guarded([&] { m_fmMonitor.osOracle.ApplyUpdates({&ds}, true); });
    };
    // A deletion is cached in the same way, so it needs the same step to reach the table.
    quDefs->AfterDelete = quDefs->AfterPost;
    dsDefs = new ora::TOracleDataModel(this);
    dsDefs->SetDataSet(quDefs);
    dbgDefs = new TThemedDBGrid;
    dbgDefs->setObjectName(QStringLiteral("dbgDefs"));
    dbgDefs->SetDataSource(dsDefs);
    navDefs = new ora::TOracleNavigator;
    navDefs->setObjectName(QStringLiteral("navDefs"));
    navDefs->SetDataSet(quDefs);
    navDefs->SetVisibleButtons({ora::TOracleNavigator::nbPrior, ora::TOracleNavigator::nbNext,
                                ora::TOracleNavigator::nbInsert, ora::TOracleNavigator::nbDelete,
                                ora::TOracleNavigator::nbEdit, ora::TOracleNavigator::nbPost,
                                ora::TOracleNavigator::nbCancel, ora::TOracleNavigator::nbRefresh});
    fmDefs = new ora::TOracleFieldMapper(this);
    fmDefs->SetDataSet(quDefs);
    auto *edits = new QFormLayout;
    const struct
    {
        const char *caption, *field;
    } fields[] = {{"NR", "STATNRX0"},     {"From/R", "URARODX0"}, {"To/R", "URARDOX0"},   {"Int/R", "INTMR_X0"},
                  {"From/N", "URANODX0"}, {"To/N", "URANDOX0"},  {"Int/N", "INTMN_X0"},  {"JobNr", "JOBNR_X0"},
                  {"Statistics", "STAT__X0"}, {"Days (first 2 char) :", "DNEVI_X0"}};
    // A further field needs just an entry in the table above: the loop names the edit after it,
    // such as edSTATNRX0, maps it to quDefs and adds its label.
    for (const auto &f : fields) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("ed") + QString::fromLatin1(f.field));
        fmDefs->AddMapping(edit, QString::fromLatin1(f.field), QString::fromLatin1(f.field) == QLatin1String("DNEVI_X0"));
        edits->addRow(QString::fromLatin1(f.caption), edit);
    }
    btServerStart = button(QStringLiteral("Start"), "btServerStart");
    chActive = new QCheckBox(QStringLiteral("Active"));
    chActive->setObjectName(QStringLiteral("chActive"));
    chActive->setChecked(true);
    auto *bar = new QHBoxLayout;
    bar->addWidget(navDefs);
    bar->addWidget(btServerStart);
    bar->addWidget(chActive);
    bar->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(dbgDefs, 2);
    body->addLayout(edits, 1);
    auto *lay = new QVBoxLayout(tsServerSettings);
    lay->addLayout(bar);
    lay->addLayout(body);

    connect(btServerStart, &QPushButton::clicked, this, &TfmMon::btServerStartClick);
    connect(chActive, &QCheckBox::clicked, this, [this] { guarded([&] { refreshDefinitions(); }); });
}

// Prepares a newly built form and needs a logged-on session. The sampling grid is filled before
// the parameter file is loaded, because the file's marks are set on existing rows. The queries run
// outside guarded, so an error of the access layer ends the preparation and reaches the caller.
void TfmMon::FormCreate()
{
    m_fmMonitor.applyDebug(this);
    lbAction->setText(QStringLiteral("Action"));
    lbCount->clear();
    p_maxGrafSel = 5;
    p_maxMonSel = 20;
    p_grafActive = false;
    // An asterisk cannot equal a day followed by #, so the first label made by resultLabel shows
    // its day.
    p_labDat = QStringLiteral("*");
    ora::TOracleQuery q;
    q.SetSession(&m_fmMonitor.osOracle);
    // This query has no parent, so applyDebug does not find it and its flag is set by hand.
    q.SetDebug(m_fmMonitor.debugFlag);
    q.SQL() = QStringList{QStringLiteral("select *  from v$sysstat")};
    sgSampling->setRowCount(0);
    for (q.Execute(); !q.Eof(); q.Next()) {
        const int r = sgSampling->rowCount();
        sgSampling->insertRow(r);
        sgSampling->setItem(r, 0, cell(QString()));
        sgSampling->setItem(r, 1, cell(q.FieldAsString(QStringLiteral("NAME"))));
        sgSampling->setItem(r, 2, cell(q.FieldAsString(QStringLiteral("CLASS"))));
        sgSampling->setItem(r, 3, cell(q.FieldAsString(QStringLiteral("STATISTIC#"))));
    }
    q.Close();
    if (!m_fmMonitor.currMonPix.isEmpty())
        edPixels->setText(m_fmMonitor.currMonPix);
    // The folder is kept without its final separator, so one is put between folder and name.
    if (!m_fmMonitor.currMonInitFile.isEmpty())
        loadMonParameters(platform::mapWindowsPath(m_fmMonitor.currMonInitDir + u'\\' + m_fmMonitor.currMonInitFile));
    refreshDefinitions();
    refreshJobs();
    pcMon->setCurrentWidget(tsServerView);
}

void TfmMon::FormActivate()
{
    m_fmMonitor.applyDebug(this);
}

// Switches the mark of a clicked row, for both grids. A mark can always be removed; setting one is
// refused with a message once the maximum is reached. With 20 allowed in sgSampling, the twentieth
// is accepted and the twenty-first is not.
void TfmMon::markCell(QTableWidget *grid, int row, int column)
{
    if (column != 0 || row < 0 || row >= grid->rowCount())
        return;
    const int maximum = grid == sgSampling ? p_maxMonSel : p_maxGrafSel;
    if (cellText(grid, row, 0) == kYes) {
        grid->item(row, 0)->setText(QString());
    } else if (markedCount(grid) >= maximum) {
        ShowMessage(QStringLiteral("MAX   ") + QString::number(maximum) + QStringLiteral("  WATCHING POINTS ENABLED"));
    } else {
        if (!grid->item(row, 0))
            grid->setItem(row, 0, cell(QString()));
        grid->item(row, 0)->setText(kYes);
    }
}

void TfmMon::edIntervalChange()
{
    // Each unit is half a second; a sampler faster than a second would keep
    // the window and the server busy, and the timer keeps its last interval.
    const std::optional<qint64> n = intOf(edInterval);
    if (!n)
        return;
    if (*n < 2) {
        ShowMessage(QStringLiteral("Interval : ") + edInterval->text() + QStringLiteral(" (at least 2, one second)"));
        return;
    }
    // The comparison comes before the multiplication so that the result fits an int: 3 gives 1500
    // ms, and anything above 4294967 gets the longest interval.
    constexpr qint64 longest = std::numeric_limits<int>::max();
    tmSample->setInterval(int(*n > longest / 500 ? longest : *n * 500));
}

// A typed session excludes sampling each session: the box is cleared and locked until the edit is
// empty again. Its earlier state is not restored, so it stays off after the session is removed.
void TfmMon::edSessionChange()
{
    if (edSession->text().isEmpty()) {
        chEachSession->setEnabled(true);
    } else {
        chEachSession->setChecked(false);
        chEachSession->setEnabled(false);
    }
}

// Starts a run: it empties the buffers, copies the marked parameters to the chart list, builds the
// query and takes the first sample at once instead of waiting for the timer. An invalid session
// number ends it before any state is touched.
void TfmMon::btStartClick()
{
    // A typed session is sampled alone, whatever "Each Session" says.
    std::optional<qint64> session;
    if (!edSession->text().isEmpty() && !(session = intOf(edSession)))
        return;
    p_ponovitve = 0;
    // Samples are numbered from 1, so 1 means that nothing has been drawn yet.
    p_stevecGraf = 1;
    p_bufPonovitve.fill(QString(), kMaxSamples);
    p_bufPonovitveDat.fill(QString(), kMaxSamples);
    // The chart list keeps its rows' marks.
    QStringList marks;
    for (int r = 0; r < sgChart->rowCount(); ++r)
        marks << cellText(sgChart, r, 0);
    sgChart->setRowCount(0);
    chosenList.clear();
    for (int r = 0; r < sgSampling->rowCount(); ++r) {
        if (cellText(sgSampling, r, 0) != kYes)
            continue;
        const int c = sgChart->rowCount();
        sgChart->insertRow(c);
        // A mark belongs to the row's position, not to its statistic: if the first row was marked,
        // the new first row is marked too, whatever parameter it now holds.
        sgChart->setItem(c, 0, cell(c < marks.size() ? marks[c] : QString()));
        sgChart->setItem(c, 1, cell(cellText(sgSampling, r, 1)));
        sgChart->setItem(c, 2, cell(cellText(sgSampling, r, 3)));
        // Statistics 7 and 12 give "7,12,": the last number ends with a comma too, which the
        // search in the query relies on.
        chosenList += cellText(sgSampling, r, 3) + u',';
    }
    if (chosenList.isEmpty()) {
        ShowMessage(QStringLiteral("Choose at least one parameter!"));
        return;
    }
    lbAction->setText(QStringLiteral("MONITORING"));
    btStart->setEnabled(false);
    btStop->setEnabled(true);
    // The grid and the session stay locked while sampling runs, since the query and the order of
    // its values are fixed from them here.
    sgSampling->setEnabled(false);
    edSession->setEnabled(false);

    // The bound list is ",7,12," and a statistic is looked up together with its commas, so 12 is
    // found and 2 is not.
    const QString chosen = QStringLiteral("instr(:izbira,','||statistic#||',')>0");
    quSample->Close();
    // The statements below differ in their variables, and sess exists in the first alone, so old
    // declarations are dropped.
    quSample->DeleteVariables();
    if (session) {
        // Ordering by statistic# is part of the sample format in all three statements:
        // sampleColumn works out a value's position from it.
        quSample->SQL() = QStringList{QStringLiteral("select sid, statistic#, value from v$sesstat"),
                                      QStringLiteral("where ") + chosen + QStringLiteral(" and sid=:sess"),
                                      QStringLiteral("order by statistic#")};
        quSample->DeclareVariable(QStringLiteral("sess"), ora::otInteger);
        quSample->SetVariable(QStringLiteral("sess"), *session);
    } else if (chEachSession->isChecked()) {
        quSample->SQL() = QStringList{QStringLiteral("select sid, statistic#, value from v$sesstat"),
                                      QStringLiteral("where ") + chosen, QStringLiteral("order by sid, statistic#")};
    } else {
        // The constant sid gives the totals the shape of one session's record, so takeSample and
        // sampleValue need no special case.
        quSample->SQL() = QStringList{QStringLiteral("select 999999 sid, statistic#, sum(value) value from v$sesstat"),
                                      QStringLiteral("where ") + chosen,
                                      QStringLiteral("group by statistic# order by statistic#")};
    }
    quSample->DeclareVariable(QStringLiteral("izbira"), ora::otString);
    quSample->SetVariable(QStringLiteral("izbira"), QStringLiteral(",") + chosenList);
    takeSample();
    // takeSample ends the run itself when it fills the last slot, which disables Stop; the timer
    // must then stay off.
    if (btStop->isEnabled())
        tmSample->start();
    showGraph();
}

// Also called by takeSample and mnClearDataClick, so it has to work when no timer is running. The
// samples stay in the buffers and can still be painted.
void TfmMon::btStopClick()
{
    lbAction->setText(QStringLiteral("STOP MONITORING"));
    btStart->setEnabled(true);
    btStop->setEnabled(false);
    edInterval->setEnabled(true);
    sgSampling->setEnabled(true);
    edSession->setEnabled(true);
    tmSample->stop();
}

void TfmMon::tmSampleTimer()
{
    takeSample();
    drawSamples();
}

// Stores one sample as text, a line per session: the session number, then its values in order of
// statistic number, each part ended by #. Session 12 with the values 5 and 7 becomes "12#5#7#" and
// a line end. The sample lands at index p_ponovitve - 1, and a full buffer ends the run.
void TfmMon::takeSample()
{
    if (p_ponovitve >= kMaxSamples)
        return;
    ++p_ponovitve;
    lbCount->setText(QString::number(p_ponovitve));
    QString text;
    guarded([&] {
        quSample->Close();
        QString line;
        QString sid;
        for (quSample->Execute(); !quSample->Eof(); quSample->Next()) {
            const QString rowSid = quSample->FieldAsString(0);
            // A change of session closes the line before it. This works because the query returns
            // the rows of one session next to each other.
            if (rowSid != sid || line.isEmpty()) {
                if (!line.isEmpty())
                    text += line + kCrLf;
                line = rowSid + u'#';
                sid = rowSid;
            }
            line += quSample->FieldAsString(2) + u'#';
        }
        quSample->Close();
        // The last session has no following row to close it, so it is added here. A query without
        // rows stores "0#", which sampleValue reads as zero for any column.
        text += line.isEmpty() ? QStringLiteral("0#") + kCrLf : line + kCrLf;
    });
    p_bufPonovitve[p_ponovitve - 1] = text;
    if (p_ponovitve >= kMaxSamples)
        btStopClick();
}

// Adds up column c over the lines of a sample, or reads it from the line of session s. With the
// lines "12#5#7#" and "15#1#2#", column 2 gives 9 for kAllSessions and 2 for session 15. An absent
// session, a column beyond the line or a text that is no number counts as 0.
qint64 TfmMon::sampleValue(const QString &sample, int c, qint64 s)
{
    qint64 sum = 0;
    qsizetype start = 0;
    while (start < sample.size()) {
        qsizetype end = sample.indexOf(kCrLf, start);
        if (end < 0)
            end = sample.size();
        const QStringList fields = sample.mid(start, end - start).split(u'#');
        start = end + kCrLf.size();
        if (s != kAllSessions && fields.value(0).toLongLong() != s)
            continue;
        if (c >= 0 && c < fields.size())
            sum += fields.at(c).toLongLong();
        if (s != kAllSessions)
            break;
    }
    return sum;
}

// Finds a row's field in the sample text by the rank of its number in the chart list. For rows
// with 40, 12, 40 and 7, statistic 7 is field 1, 12 is field 2 and both rows of 40 use field 3.
// This holds as long as the chart list names the same statistics as the samples.
int TfmMon::sampleColumn(int chartRow) const
{
    // Field 0 is the session; each smaller statistic number of the list
    // comes before this one's, a number listed twice once.
    const qint64 own = cellText(sgChart, chartRow, 2).trimmed().toLongLong();
    QSet<qint64> before;
    for (int r = 0; r < sgChart->rowCount(); ++r) {
        const qint64 n = cellText(sgChart, r, 2).trimmed().toLongLong();
        if (n < own)
            before.insert(n);
    }
    return 1 + int(before.size());
}

// Appends the samples from p_stevecGraf up to p_ponovitve to the active series and then fits the
// value axis, so samples already drawn are not added twice. Without an active chart, or with an
// unreadable session number, it leaves everything as it is.
void TfmMon::drawSamples()
{
    if (!p_grafActive)
        return;
    // With an empty session edit the lines of a sample are added up; a typed number picks that
    // session out of samples taken for each session.
    qint64 s = kAllSessions;
    if (!edSession->text().isEmpty()) {
        const std::optional<qint64> n = intOf(edSession);
        if (!n)
            return;
        s = *n;
    }
    std::array<int, kSeries> columns{};
    for (int i = 0; i < p_grafIzbir; ++i)
        columns[i] = sampleColumn(p_bufIzbira[i]);
    for (int k = p_stevecGraf; k <= p_ponovitve; ++k) {
        // Sample k sits at index k - 1 and is drawn at x = k, the same count that the page ranges
        // use.
        for (int i = 0; i < p_grafIzbir; ++i)
            series[i]->append(k, double(sampleValue(p_bufPonovitve[k - 1], columns[i], s)));
        p_stevecGraf = k + 1;
    }
    // The value axis spans what is drawn.
    double low = 0, high = 1;
    bool any = false;
    for (int i = 0; i < p_grafIzbir; ++i) {
        for (const QPointF &p : series[i]->points()) {
            low = any ? std::min(low, p.y()) : p.y();
            high = any ? std::max(high, p.y()) : p.y();
            any = true;
        }
    }
    // The axis starts at zero or lower and always has some height: values from 10 to 20 give 0 to
    // 20, a constant 5 gives 0 to 6, and no points give 0 to 1.
    axisY->setRange(std::min(low, 0.0), high > low ? high : low + 1);
    if (p_stevecGraf > 1 && (p_stevecGraf - 1) % pointsPerPage == 0)
        setPage(page + 1);
    else
        setPage(page);
}

// Rounds up over the points drawn: 45 points at 20 per page need (45 + 19) / 20 = 3 pages. Without
// points there is still page 1.
int TfmMon::lastPage() const
{
    const int points = std::max(0, p_stevecGraf - 1);
    return std::max(1, (points + pointsPerPage - 1) / pointsPerPage);
}

// Shows page n, raising anything below 1 to 1; the upper end is left to the caller. At 20 points
// per page, page 3 covers x from 41 to 60.
void TfmMon::setPage(int n)
{
    page = std::max(1, n);
    axisX->setRange((page - 1) * pointsPerPage + 1, page * pointsPerPage);
    lbPage->setText(QString::number(page));
    // Stored results carry their time: the page's first and last.
    const int first = (page - 1) * pointsPerPage;
    // These are buffer indexes, ending at the last point drawn: with 45 points, page 3 runs from
    // 40 to 44. On a page past the drawn points first exceeds last, and live samples have no time
    // text; both clear the title.
    const int last = std::min(page * pointsPerPage, p_stevecGraf - 1) - 1;
    axisX->setTitleText(first <= last && !p_bufPonovitveDat.value(first).isEmpty()
                            ? p_bufPonovitveDat.value(first) + QStringLiteral(" - ") + p_bufPonovitveDat.value(last)
                            : QString());
}

void TfmMon::showGraph()
{
    pcMon->setCurrentWidget(tsChart);
    drawSamples();
    // Without a marked row there is nothing to paint, so the settings panel opens for the user to
    // choose.
    if (markedCount(sgChart) == 0) {
        paSettings->setVisible(true);
        mnSettings->setText(QStringLiteral("Settings OFF"));
    }
}

// Ties the series to chart rows anew: marked rows take the series in row order, and p_bufIzbira
// keeps the row of each for sampleColumn. Marked rows beyond kSeries are left out. All points are
// gone afterwards, so a caller that wants a chart has to draw again.
void TfmMon::setupSeries()
{
    for (QLineSeries *s : series) {
        s->clear();
        s->setVisible(false);
    }
    p_bufIzbira.fill(0);
    p_grafIzbir = 0;
    for (int r = 0; r < sgChart->rowCount() && p_grafIzbir < kSeries; ++r) {
        if (cellText(sgChart, r, 0) != kYes)
            continue;
        series[p_grafIzbir]->setName(cellText(sgChart, r, 1));
        series[p_grafIzbir]->setVisible(true);
        p_bufIzbira[p_grafIzbir++] = r;
    }
    // Points per page: a page of none would divide by zero.
    bool ok = false;
    const int pixels = edPixels->text().trimmed().toInt(&ok);
    if (!ok)
        ShowMessage(QStringLiteral("'") + edPixels->text() + QStringLiteral("' is not a valid integer value"));
    else if (pixels <= 0)
        ShowMessage(QStringLiteral("Pixels: ") + edPixels->text() + QStringLiteral(" (above 0)"));
    else
        pointsPerPage = pixels;
    // The series are empty again: nothing is drawn, so the last page is the first.
    p_stevecGraf = 1;
    setPage(lastPage());
}

// Makes the chart active and draws all samples from the first. The pixel setting is remembered
// even if no row is marked and nothing gets painted.
void TfmMon::btPaintClick()
{
    m_fmMonitor.currMonPix = edPixels->text();
    if (sgChart->rowCount() == 0 || markedCount(sgChart) == 0)
        return;
    p_grafActive = true;
    setupSeries();
    p_stevecGraf = 1;
    drawSamples();
}

// Empties the chart and counts samples from the start again, but leaves the texts in the buffers;
// mnClearDataClick empties those. Drawing stays off until the next Paint.
void TfmMon::mnClearGrafClick()
{
    p_grafActive = false;
    setupSeries();
    p_ponovitve = 0;
    p_stevecGraf = 1;
}

void TfmMon::mnClearDataClick()
{
    if (MessageDlg(QStringLiteral("Clearing monitor data?"), common::mtConfirmation,
                   common::mbYesNo)
        != common::mrYes)
        return;
    // Sampling stops before the buffers are emptied, so the timer adds no sample to the cleared
    // data.
    btStopClick();
    p_bufPonovitve.fill(QString(), kMaxSamples);
    p_bufPonovitveDat.fill(QString(), kMaxSamples);
    mnClearGrafClick();
}

void TfmMon::mnSettingsClick()
{
    if (sgChart->rowCount() == 0) {
        mnSettings->setText(QStringLiteral("Define watch parameters and start monitoring"));
        return;
    }
    chSettings->setChecked(!chSettings->isChecked());
    // setChecked does not emit clicked, so the slot is called by hand.
    chSettingsClick();
}

void TfmMon::chSettingsClick()
{
    if (sgChart->rowCount() == 0) {
        mnSettings->setText(QStringLiteral("Define watch parameters and start monitoring"));
        return;
    }
    paSettings->setVisible(chSettings->isChecked());
    mnSettings->setText(chSettings->isChecked() ? QStringLiteral("Settings OFF") : QStringLiteral("Settings ON"));
}

void TfmMon::btPrintClick()
{
    if (MessageDlg(QStringLiteral("PRINT?"), common::mtConfirmation, common::mbYesNo)
        != common::mrYes)
        return;
    // One print at a time: another inside the next ten seconds is ignored.
    if (m_printing)
        return;
    QPrinter printer;
    if (!askPrint(this, printer))
        return;
    // Set only after the print dialog was accepted, so a cancelled one does not block the next
    // attempt.
    m_printing = true;
    lbPrint->setText(QStringLiteral("PRINTING"));
    QPainter painter(&printer);
    chartView->render(&painter);
    painter.end();
    // With the form as its context, the delayed call is dropped if the form is destroyed first.
    QTimer::singleShot(10000, this, [this] {
        lbPrint->clear();
        m_printing = false;
    });
}

// A comma follows each number, as in "CHOICE:7,12,", because loading drops whatever comes after
// the last comma. SESSION has to stand before EACH: a session set while loading clears the check
// box, and EACH then sets it as saved.
QStringList TfmMon::monParameterLines() const
{
    QString choice;
    for (int r = 0; r < sgSampling->rowCount(); ++r)
        if (cellText(sgSampling, r, 0) == kYes)
            choice += cellText(sgSampling, r, 3) + u',';
    return {QStringLiteral("INTERVAL:") + edInterval->text(), QStringLiteral("SESSION:") + edSession->text(),
            QStringLiteral("EACH:") + (chEachSession->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO")),
            QStringLiteral("CHOICE:") + choice};
}

void TfmMon::mnSaveParametersClick()
{
    const QString file = common::askFileName(this, {.save = true,
                                                    .directory = platform::mapWindowsPath(m_fmMonitor.currMonInitDir),
                                                    .filter = QStringLiteral("MON (*.mon)"),
                                                    .defaultSuffix = QStringLiteral("mon"),
                                                    .proposedName = m_fmMonitor.currMonInitFile});
    if (file.isEmpty())
        return;
    if (!writeAnsiLines(file, monParameterLines()))
        return;
    // The folder is kept without its separator: it is joined to the name with one.
    QString dir;
    MonitorContext::FileDirName(file, m_fmMonitor.currMonInitFile, dir);
    m_fmMonitor.currMonInitDir = dir.endsWith(u'/') || dir.endsWith(u'\\') ? dir.chopped(1) : dir;
}

void TfmMon::mnLoadParametersClick()
{
    const QString file = common::askFileName(this, {.directory = platform::mapWindowsPath(m_fmMonitor.currMonInitDir),
                                                    .filter = QStringLiteral("MONITOR (*.MON *.mon)"),
                                                    .defaultSuffix = QStringLiteral("MON")});
    if (file.isEmpty())
        return;
    QString dir;
    MonitorContext::FileDirName(file, m_fmMonitor.currMonInitFile, dir);
    m_fmMonitor.currMonInitDir = dir.endsWith(u'/') || dir.endsWith(u'\\') ? dir.chopped(1) : dir;
    loadMonParameters(file);
}

// Puts a saved set of parameters back. The marks are cleared first, even if the file then cannot
// be opened, which passes without a message. Lines without a colon and unknown keys are skipped,
// so a partial file changes only what it names.
void TfmMon::loadMonParameters(const QString &file)
{
    for (int r = 0; r < sgSampling->rowCount(); ++r)
        if (QTableWidgetItem *item = sgSampling->item(r, 0))
            item->setText(QString());
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = platform::fromAnsi(f.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // The first colon splits key and value, so a value may contain further colons.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = line.left(colon);
        const QString value = line.mid(colon + 1);
        if (key == QLatin1String("INTERVAL")) {
            edInterval->setText(value);
        } else if (key == QLatin1String("SESSION")) {
            edSession->setText(value);
        } else if (key == QLatin1String("EACH")) {
            chEachSession->setChecked(value == QLatin1String("YES"));
        } else if (key == QLatin1String("CHOICE")) {
            // Only items ended by a comma count.
            QStringList items = value.split(u',');
            // Splitting "7,12," gives "7", "12" and an empty rest, which is dropped. An empty
            // value also splits into one item, so there is always one to remove.
            items.removeLast();
            for (const QString &item : items) {
                for (int r = 0; r < sgSampling->rowCount(); ++r) {
                    if (cellText(sgSampling, r, 3) == item.trimmed() && !item.trimmed().isEmpty()) {
                        sgSampling->item(r, 0)->setText(kYes);
                        break;
                    }
                }
            }
        }
    }
}

void TfmMon::refreshDefinitions()
{
    quDefs->Close();
    quDefs->SetVariable(QStringLiteral("zadnji"), chActive->isChecked() ? QStringLiteral("D") : QStringLiteral("N"));
    quDefs->Open();
}

void TfmMon::refreshJobs()
{
    quJobs->Close();
    quJobs->Open();
    // Called directly as well, so that an empty job list, which has no row to scroll to, also
    // updates the definitions.
    showDefinitionsOfJob();
}

// Gives -1 when there is no current job; the job buttons take a number from 0 up as a job.
qint64 TfmMon::currentJob() const
{
    if (!quJobs->Active() || quJobs->IsEmpty())
        return -1;
    return quJobs->FieldByName(QStringLiteral("JOB")).AsInteger();
}

void TfmMon::showDefinitionsOfJob()
{
    quDefView->Close();
    // The jobs' view without a job shows no definition.
    quDefView->SetVariable(QStringLiteral("job"), chJobsView->isChecked() ? std::max<qint64>(currentJob(), 0) : -1);
    quDefView->Open();
    showStatRange();
}

// Clears the three edits first, so that without a definition no older range stays visible. The
// query is an aggregate and returns one row even for a set without results, with a count of 0.
void TfmMon::showStatRange()
{
    edStatFrom->clear();
    edStatTo->clear();
    edStatCount->clear();
    if (!quDefView->Active() || quDefView->IsEmpty())
        return;
    quStatRange->Close();
    quStatRange->SetVariable(QStringLiteral("statNR"), quDefView->FieldByName(QStringLiteral("STATNRX0")).AsInteger());
    quStatRange->Execute();
    if (!quStatRange->Eof()) {
        edStatFrom->setText(quStatRange->FieldAsString(0));
        edStatTo->setText(quStatRange->FieldAsString(1));
        edStatCount->setText(quStatRange->FieldAsString(2));
    }
    quStatRange->Close();
}

// Starts the server's collection for the current definition. A job number above 0 counts as
// running; btKillJobClick leaves 0 behind, so a definition whose job was removed can be started
// again.
void TfmMon::btServerStartClick()
{
    if (!quDefs->Active() || quDefs->IsEmpty())
        return;
    if (quDefs->FieldByName(QStringLiteral("JOBNR_X0")).AsInteger() > 0) {
        ShowMessage(QStringLiteral("STATISTICS IS RUNNING!"));
        return;
    }
    const qlonglong statnr = quDefs->FieldByName(QStringLiteral("STATNRX0")).AsInteger();
    guarded([&] {
        quBlock->Close();
        quBlock->DeleteVariables();
        quBlock->SQL() = QStringList{QStringLiteral("begin"), QStringLiteral("  tavo_util.tavo_mon.start_monitor(:statnr,:ret);"),
                                     QStringLiteral("end;")};
        quBlock->DeclareVariable(QStringLiteral("statnr"), ora::otInteger);
        quBlock->DeclareVariable(QStringLiteral("ret"), ora::otInteger);
        quBlock->SetVariable(QStringLiteral("statnr"), statnr);
        quBlock->SetDebug(m_fmMonitor.debugFlag);
        quBlock->Execute();
        refreshDefinitions();
    });
}

// Runs one call as a PL/SQL block, commits and reloads the jobs; the result of guarded tells
// btKillJobClick whether to go on. The call becomes part of the statement's text, and the callers
// add nothing but a job number to it: for job 42, btJobStopClick passes
// "dbms_job.broken(42,TRUE)".
bool TfmMon::runJobBlock(const QString &call)
{
    return guarded([&] {
        quBlock->Close();
        quBlock->DeleteVariables();
        quBlock->SQL() = QStringList{QStringLiteral("begin"), QStringLiteral("  ") + call + u';', QStringLiteral("end;")};
        quBlock->SetDebug(m_fmMonitor.debugFlag);
        quBlock->Execute();
        // The job queue sees the change once it is committed.
        m_fmMonitor.osOracle.Commit();
        refreshJobs();
    });
}

// A job marked as broken stays in the queue, but Oracle no longer runs it on schedule.
void TfmMon::btJobStopClick()
{
    const qint64 job = currentJob();
    if (job >= 0)
        runJobBlock(QStringLiteral("dbms_job.broken(") + QString::number(job) + QStringLiteral(",TRUE)"));
}

void TfmMon::btJobActivateClick()
{
    const qint64 job = currentJob();
    if (job >= 0)
        runJobBlock(QStringLiteral("tavo_util.tavo_mon.change_job_stat_next(") + QString::number(job) + u')');
}

// Removes the job first and then sets the job number in its definition to 0. If the removal fails,
// the definition keeps its number and still matches the job.
void TfmMon::btKillJobClick()
{
    const qint64 job = currentJob();
    if (job < 0)
        return;
    if (MessageDlg(QStringLiteral("DELETE JOB?"), common::mtConfirmation, common::mbYesNo)
        != common::mrYes)
        return;
    // The definition of the job is the one shown before the job list changes.
    const QString rowId = quDefView->Active() && !quDefView->IsEmpty()
                              ? quDefView->FieldByName(QStringLiteral("ROWID")).AsString()
                              : QString();
    if (!runJobBlock(QStringLiteral("dbms_job.remove(") + QString::number(job) + u')'))
        return;
    guarded([&] {
        quDefView->Close();
        // The reload in runJobBlock may have moved the view to another job, so the definitions are
        // fetched by the removed job's number, which they still carry.
        quDefView->SetVariable(QStringLiteral("job"), job);
        quDefView->Open();
        // Among the rows with this number, the one shown before is found by its rowid; without a
        // match nothing is changed.
        if (quDefView->IsEmpty() || (!rowId.isEmpty() && !quDefView->Locate(QStringLiteral("ROWID"), rowId)))
            return;
        quDefView->Edit();
        quDefView->FieldByName(QStringLiteral("JOBNR_X0")).SetAsInteger(0);
        quDefView->Post();
        showDefinitionsOfJob();
    });
}

void TfmMon::chJobsViewClick()
{
    // Hiding the list also changes what the definitions show: all of them instead of those of one
    // job.
    dbgJobs->setVisible(chJobsView->isChecked());
    guarded([&] {
        if (chJobsView->isChecked())
            refreshJobs();
        else
            showDefinitionsOfJob();
    });
}

void TfmMon::btCopyDatesClick()
{
    // The range texts have the form DD.MM.YYYY HH:MI; the first ten characters are the date that
    // quResults expects.
    edGrafFrom->setText(edStatFrom->text().left(10));
    edGrafTo->setText(edStatTo->text().left(10));
}

void TfmMon::btClearStatClick()
{
    if (!quDefView->Active() || quDefView->IsEmpty())
        return;
    TfmUtils fmUtils(m_fmMonitor, this);
    // The dialog has to know its statistics set before it opens. It is modal, so the range read
    // after it shows what is left.
    fmUtils.p_statNR = int(quDefView->FieldByName(QStringLiteral("STATNRX0")).AsInteger());
    fmUtils.setWindowTitle(QStringLiteral("DELETE STATISTICS"));
    fmUtils.pcUtils->setCurrentWidget(fmUtils.tsDelete);
    common::showModal(fmUtils);
    guarded([&] { showStatRange(); });
}

// Makes a short label from a date text, with the day in front only when it differs from the one in
// labDat, which carries it from call to call. A first text starting "07." with the time 14:05:33
// gives "07#14:05"; the next one of that day at 15:10:00 gives "15:10".
QString TfmMon::resultLabel(const QString &dateTime, QString &labDat)
{
    const QString day = dateTime.section(u'.', 0, 0);
    const qsizetype blank = dateTime.indexOf(u' ');
    const QString time = blank < 0 ? QString() : dateTime.mid(blank + 1);
    QString label = time.section(u':', 0, 0) + u':' + time.section(u':', 1, 1);
    if (day + u'#' != labDat) {
        labDat = day + u'#';
        label = labDat + label;
    }
    return label;
}

// Loads stored results into the sample buffers, so the chart code treats them like live samples.
// The chart list is built from the definition's own statistics, because sampleColumn needs the
// numbers that belong to the values.
void TfmMon::btGrafClick()
{
    if (!quDefView->Active() || quDefView->IsEmpty())
        return;
    // The chart list: the set's statistics, named from the sampling grid; rows keep their marks.
    QStringList marks;
    for (int r = 0; r < sgChart->rowCount(); ++r)
        marks << cellText(sgChart, r, 0);
    sgChart->setRowCount(0);
    QStringList items = quDefView->FieldByName(QStringLiteral("STAT__X0")).AsString().split(u',');
    items.removeLast();
    for (const QString &item : items) {
        // A number that the sampling grid does not know keeps an empty name but still gets its
        // row, so the fields of the others are counted correctly.
        QString name;
        for (int r = 0; r < sgSampling->rowCount(); ++r)
            if (cellText(sgSampling, r, 3) == item.trimmed())
                name = cellText(sgSampling, r, 1);
        const int c = sgChart->rowCount();
        sgChart->insertRow(c);
        sgChart->setItem(c, 0, cell(c < marks.size() ? marks[c] : QString()));
        sgChart->setItem(c, 1, cell(name));
        sgChart->setItem(c, 2, cell(item.trimmed()));
    }
    const qlonglong statnr = quDefView->FieldByName(QStringLiteral("STATNRX0")).AsInteger();
    guarded([&] {
        quResults->Close();
        quResults->SetVariable(QStringLiteral("statNR"), statnr);
        quResults->SetVariable(QStringLiteral("datOD"), edGrafFrom->text());
        quResults->SetVariable(QStringLiteral("datDO"), edGrafTo->text());
        p_ponovitve = 0;
        for (quResults->Execute(); !quResults->Eof(); quResults->Next()) {
            ++p_ponovitve;
            p_bufPonovitve[p_ponovitve - 1] = quResults->FieldAsString(1);
            // A text without a time would leave the label with a bare colon, so midnight is
            // written out.
            p_bufPonovitveDat[p_ponovitve - 1] =
                resultLabel(platform::formats::dateTimeToStr(quResults->FieldAsDate(0))
                                + (quResults->FieldAsDate(0).time() == QTime(0, 0) ? QStringLiteral(" 00:00:00") : QString()),
                            p_labDat);
            // Leaves the loop as soon as the last slot is filled, before a further row could be
            // written past the end.
            if (p_ponovitve >= kMaxSamples) {
                ShowMessage(QStringLiteral("MORE THAN 1000 STATISTICS!"));
                break;
            }
        }
        quResults->Close();
    });
    showGraph();
}

void TfmMon::closeEvent(QCloseEvent *event)
{
    // The timer stops first, so a closed form takes no more samples even if it is not destroyed at
    // once.
    tmSample->stop();
    for (ora::TOracleDataSet *ds : {quJobs, quDefView, quDefs})
        ds->Close();
    QWidget::closeEvent(event);
}

} // namespace tavo::monitor
