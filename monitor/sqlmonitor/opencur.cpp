/*
 * Shows open cursors in one of two views: the statements of a single session with a text filter,
 * or a total plus a count per session. Both pages sit in a tab widget whose tab bar is hidden, and
 * FormActivate picks the page from currType, so the opener has to fill currType and currSID first.
 * Each view has a dataset feeding a model that feeds a grid, all on the monitor's shared Oracle
 * session. The refresh slots close and reopen these datasets, and closing the window closes them
 * too, leaving the next activation to load fresh data.
 */
#include "monitor/sqlmonitor/opencur.h"

#include "monitor/shared/cthemeddbgrid.h"
#include "monitor/shared/dialogs.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::monitor {

// The pages and most of the controls are created without a parent. addTab and the layouts adopt
// them further down, so a control added here but never placed in a layout would have no owner to
// delete it.
TfmOpenCur::TfmOpenCur(MonitorContext &fmMonitor, QWidget *parent)
    : QWidget(parent), pcOpenCur(new QTabWidget(this)), tsSession(new QWidget), tsAll(new QWidget),
      quOpenCur(new ora::TOracleDataSet(this)), dsOpenCur(new ora::TOracleDataModel(this)),
      dbgOpenCur(new TThemedDBGrid), edFilter(new QLineEdit), btOsvezi(new QPushButton(QStringLiteral("&Osveži"))),
      btZapri(new QPushButton(QStringLiteral("&Zapri"))), quAllCur(new ora::TOracleDataSet(this)),
      dsAllCur(new ora::TOracleDataModel(this)), dbgAllCur(new TThemedDBGrid), quCount(new ora::TOracleQuery(this)),
      edCount(new QLineEdit), btOsveziAll(new QPushButton(QStringLiteral("&Osveži"))),
      btZapriAll(new QPushButton(QStringLiteral("&zapri"))), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmOpenCur"));
    setWindowTitle(kDesignCaption);

    quOpenCur->setObjectName(QStringLiteral("quOpenCur"));
    // The word ALL bound to :tekst switches the text condition off, so one statement serves both
    // the filtered and the unfiltered list. The column side is upper-cased, which is why
    // btOsveziClick upper-cases the pattern.
    quOpenCur->SQL() = QStringList{QStringLiteral("select sql_text from GV$OPEN_CURSOR"),
                                   QStringLiteral("where sid=:sid and "),
                                   QStringLiteral("(:tekst='ALL' or upper(sql_text) like :tekst)")};
    quOpenCur->DeclareVariable(QStringLiteral("sid"), ora::otInteger);
    quOpenCur->DeclareVariable(QStringLiteral("tekst"), ora::otString);
    quAllCur->setObjectName(QStringLiteral("quAllCur"));
    quAllCur->SQL() = QStringList{QStringLiteral("select sid,user_name,count(*) from GV$OPEN_CURSOR"),
                                  QStringLiteral("group by sid,user_name")};
    quCount->setObjectName(QStringLiteral("quCount"));
    quCount->SQL() = QStringList{QStringLiteral("select count(*) stevec  from GV$OPEN_CURSOR")};
    // Both datasets only feed grids, so they are read-only. They borrow the monitor's session,
    // which therefore has to outlive this form.
    for (ora::TOracleDataSet *ds : {quOpenCur, quAllCur}) {
        ds->SetSession(&m_fmMonitor.osOracle);
        ds->SetReadOnly(true);
    }
    quCount->SetSession(&m_fmMonitor.osOracle);
    dsOpenCur->SetDataSet(quOpenCur);
    dbgOpenCur->setObjectName(QStringLiteral("dbgOpenCur"));
    dbgOpenCur->SetDataSource(dsOpenCur);
    dsAllCur->SetDataSet(quAllCur);
    dbgAllCur->setObjectName(QStringLiteral("dbgAllCur"));
    dbgAllCur->SetDataSource(dsAllCur);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edCount->setObjectName(QStringLiteral("edCount"));
    edCount->setReadOnly(true);
    btOsvezi->setObjectName(QStringLiteral("btOsvezi"));
    btOsvezi->setDefault(true);
    btOsvezi->setAutoDefault(true);
    btZapri->setObjectName(QStringLiteral("btZapri"));
    btOsveziAll->setObjectName(QStringLiteral("btOsveziAll"));
    btZapriAll->setObjectName(QStringLiteral("btZapriAll"));

    // One session: filter and buttons above the list.
    auto *top = new QHBoxLayout;
    auto *lbFilter = new QLabel(QStringLiteral("Filter:"));
    lbFilter->setBuddy(edFilter);
    top->addWidget(lbFilter);
    top->addWidget(edFilter);
    top->addWidget(btOsvezi);
    top->addWidget(btZapri);
    auto *laySession = new QVBoxLayout(tsSession);
    laySession->addLayout(top);
    laySession->addWidget(dbgOpenCur);

    // All sessions: the total, the buttons and the count per session.
    auto *topAll = new QHBoxLayout;
    auto *lbCount = new QLabel(QStringLiteral("Odprti kazalci::"));
    lbCount->setBuddy(edCount);
    topAll->addWidget(lbCount);
    topAll->addWidget(edCount);
    topAll->addWidget(btOsveziAll);
    topAll->addWidget(btZapriAll);
    auto *layAll = new QVBoxLayout(tsAll);
    layAll->addLayout(topAll);
    layAll->addWidget(dbgAllCur);

    pcOpenCur->setObjectName(QStringLiteral("pcOpenCur"));
    // The tabs need no captions because their bar is hidden; FormActivate decides which page is
    // seen.
    pcOpenCur->addTab(tsSession, QString());
    pcOpenCur->addTab(tsAll, QString());
    pcOpenCur->tabBar()->hide();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(pcOpenCur);
    resize(640, 400);

    connect(btOsvezi, &QPushButton::clicked, this, &TfmOpenCur::btOsveziClick);
    // A default button answers Enter only inside a QDialog and this form is a QWidget, so Enter in
    // the filter is connected to the refresh itself.
    connect(edFilter, &QLineEdit::returnPressed, this, &TfmOpenCur::btOsveziClick);
    connect(btOsveziAll, &QPushButton::clicked, this, &TfmOpenCur::btOsveziAllClick);
    connect(btZapri, &QPushButton::clicked, this, &QWidget::close);
    connect(btZapriAll, &QPushButton::clicked, this, &QWidget::close);
}

// The models and grids are children, deleted by the base class destructors after this body. The
// grids drop their models here, while both still exist.
TfmOpenCur::~TfmOpenCur()
{
    dbgOpenCur->SetDataSource(nullptr);
    dbgAllCur->SetDataSource(nullptr);
}

// The debug flag is copied on each activation, so a change made in the monitor since the last one
// takes effect. Any currType other than OPEN, the initial empty string included, leads to the view
// of all sessions.
void TfmOpenCur::FormActivate()
{
    for (ora::TOracleDataSet *ds : {quOpenCur, quAllCur})
        ds->SetDebug(m_fmMonitor.debugFlag);
    quCount->SetDebug(m_fmMonitor.debugFlag);
    if (currType != QLatin1String("OPEN")) {
        btOsveziAllClick();
        setWindowTitle(QStringLiteral("Open Cursors"));
        pcOpenCur->setCurrentWidget(tsAll);
    } else {
        btOsveziClick();
        // With currSID 145 the caption ends in "Session:145".
        setWindowTitle(kDesignCaption + QStringLiteral("   Session:") + QString::number(currSID));
        pcOpenCur->setCurrentWidget(tsSession);
    }
}

// Reloads the statements of currSID. A filter of "select" is bound as "SELECT%", which matches
// from the start of the text; a user who wants a match further in types a leading percent sign, as
// in "%emp", bound as "%EMP%".
void TfmOpenCur::btOsveziClick()
{
    const QString filter = edFilter->text();
    // The dataset is closed first so that the new variable values go into a fresh execution by
    // Open.
    quOpenCur->Close();
    quOpenCur->SetVariable(QStringLiteral("tekst"),
                           filter.isEmpty() ? QStringLiteral("ALL") : filter.toUpper() + QLatin1Char('%'));
    quOpenCur->SetVariable(QStringLiteral("sid"), currSID);
    guarded([&] { quOpenCur->Open(); });
}

// The total and the list come from two separate queries run one after the other, so on a busy
// database the counts in the grid need not add up exactly to the total.
void TfmOpenCur::btOsveziAllClick()
{
    guarded([&] {
        quCount->Execute();
        edCount->setText(quCount->Eof() ? QString() : quCount->FieldAsString(0));
        quCount->Close();
    });
    quAllCur->Close();
    guarded([&] { quAllCur->Open(); });
}

// Closing a QWidget hides it unless it is set to be deleted, so the datasets are closed here to
// keep a hidden form from holding its result sets.
void TfmOpenCur::closeEvent(QCloseEvent *event)
{
    quOpenCur->Close();
    quAllCur->Close();
    QWidget::closeEvent(event);
}

} // namespace tavo::monitor
