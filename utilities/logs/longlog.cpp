/*
 * Shows a window listing the database sessions whose logon time lies before a moment the user
 * types. The constructor builds the widgets and prepares the dataset's SQL but runs nothing, so
 * the grid stays hidden until a refresh succeeds. A refresh joins the three input fields into one
 * string, has the server convert it in a separate query and, if that works, binds the same string
 * to the dataset and reopens it. The grid shows the dataset through a model, so reopening the
 * dataset is what changes the list.
 */
#include "utilities/logs/longlog.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

// The single quotes are part of the value because it is pasted into the SQL text as a literal. The
// check and the list query share it, so a string accepted by the first is converted the same way
// by the second.
const QString kDatumMask = QStringLiteral("'DD.MM.YYYY HH24:MI'");

} // namespace

TfmLongLogins::TfmLongLogins(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmLongLogins"));
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Prijave daljše kot...") : QStringLiteral("Logins smaller than..."));
    nizNepraviDatum = slo ? QStringLiteral("Napačen datum (DD.MM.LLLL  UU:MI)!")
                          : QStringLiteral("Incorrect date (DD.MM.YYYY  HH:MI)!");
    auto *l = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    laDatum = new QLabel(slo ? QStringLiteral("Prijave manjše od:") : QStringLiteral("Logins smaller from :"), this);
    laDatum->setObjectName(QStringLiteral("laDatum"));
    edDatum = new QLineEdit(this);
    edDatum->setObjectName(QStringLiteral("edDatum"));
    // The preset hour and minute mean that only a date has to be typed. The limit is then 23:59:00
    // of that day, and as the query compares with a strict "<", a logon at 23:58:59 is listed and
    // one at 23:59:00 is not.
    edUra = new QLineEdit(QStringLiteral("23"), this);
    edUra->setObjectName(QStringLiteral("edUra"));
    edMin = new QLineEdit(QStringLiteral("59"), this);
    edMin->setObjectName(QStringLiteral("edMin"));
    laDateOpoz = new QLabel(slo ? QStringLiteral("DD.MM.LLLL") : QStringLiteral("(DD.MM.YYYY)"), this);
    laDateOpoz->setObjectName(QStringLiteral("laDateOpoz"));
    btRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    for (QWidget *w : {static_cast<QWidget *>(laDatum), static_cast<QWidget *>(edDatum),
                       static_cast<QWidget *>(laDateOpoz), static_cast<QWidget *>(edUra),
                       static_cast<QWidget *>(edMin), static_cast<QWidget *>(btRefresh)})
        row->addWidget(w);
    l->addLayout(row);
    dbLogini = new QTableView(this);
    dbLogini->setObjectName(QStringLiteral("dbLogini"));
    dbLogini->setModel(new ora::TOracleDataModel(&quLongLogins, dbLogini));
    dbLogini->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hidden until the first refresh, the list keeps its place, so the
    // date row stays at the top.
    QSizePolicy keepPlace = dbLogini->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    dbLogini->setSizePolicy(keepPlace);
    dbLogini->hide();
    l->addWidget(dbLogini, 1);
    resize(640, 440);
    quLongLogins.SetSession(&m_main.osOracle);
    quLongLogins.SetReadOnly(true);
    // Sessions without a user name, such as Oracle's background processes, are left out, as are
    // those with no operating system user.
    quLongLogins.SetSQL(QStringLiteral("select substr(username,1,15) username,logon_time ,\n"
                                       "  sid, status,osUser,program \n"
                                       "  from v$session\n"
                                       "where username is not null and osUser is NOT NULL and\n"
                                       "    logon_time<to_date(:datum,") +
                        kDatumMask + QStringLiteral(")"));
    quLongLogins.DeclareVariable(QStringLiteral("datum"), ora::otString);
    connect(btRefresh, &QPushButton::clicked, this, &TfmLongLogins::btRefreshClick);
}

TfmLongLogins *TfmLongLogins::open(workbench::TMainContext &main)
{
    auto *form = new TfmLongLogins(main);
    form->show();
    return form;
}

void TfmLongLogins::btRefreshClick()
{
    const QString datum = edDatum->text() + u' ' + edUra->text() + u':' + edMin->text();
    try {
        // The moment is checked first, so a wrong one leaves the list as it was.
        ora::TOracleQuery probe;
        probe.SetSession(&m_main.osOracle);
        probe.SetSQL(QStringLiteral("select to_date(:datum,") + kDatumMask + QStringLiteral(") from dual"));
        probe.DeclareVariable(QStringLiteral("datum"), ora::otString);
        probe.SetVariable(QStringLiteral("datum"), datum);
        probe.Execute();
        // The dataset is closed before its variable changes, since a new value takes effect only
        // when the query is run again by Open.
        quLongLogins.Close();
        quLongLogins.SetVariable(QStringLiteral("datum"), datum);
        quLongLogins.Open();
    } catch (const ora::EOracleError &) {
        common::IMessageDlg(nizNepraviDatum, common::mtError, common::buttonSet(common::mbOK), 0);
        return;
    }
    dbLogini->show();
}

} // namespace tavo::utilities
