/*
 * Shows the triggers of one owner that have a chosen status, in a grid with an optional view of
 * the trigger body, and switches them on or off with ALTER TRIGGER. The constructor prepares the
 * query and its two bind variables; btRefreshClick fills them from the owner field and the radio
 * buttons and opens the query. preklopi then takes its trigger names from the rows loaded that
 * way. Both check the owner through lastnik before they go to Oracle, and an Oracle error ends in
 * a message box.
 */
#include "utilities/logs/naptrigg.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "oracle/dataset/oranames.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text)
{
    common::IMessageDlg(text, common::mtError, common::buttonSet(common::mbOK), 0);
}

} // namespace

TfmDisTrigg::TfmDisTrigg(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmDisTrigg"));
    const bool slo = m_main.slovenian();
    setWindowTitle(slo ? QStringLiteral("Triggerji") : QStringLiteral("Disabled Triggers"));
    resize(640, 440);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(slo ? QStringLiteral("Lastnik:") : QStringLiteral("Owner: "), this));
    edOwner = new QLineEdit(m_main.currOwner, this);
    edOwner->setObjectName(QStringLiteral("edOwner"));
    top->addWidget(edOwner);
    rbDisabled = new QRadioButton(slo ? QStringLiteral("Izklopljeni") : QStringLiteral("Disabled"), this);
    rbDisabled->setObjectName(QStringLiteral("rbDisabled"));
    rbDisabled->setChecked(true);
    rbEnabled = new QRadioButton(slo ? QStringLiteral("Vklopljeni") : QStringLiteral("Enabled"), this);
    rbEnabled->setObjectName(QStringLiteral("rbEnabled"));
    top->addWidget(rbDisabled);
    top->addWidget(rbEnabled);
    btRefresh = new QPushButton(slo ? QStringLiteral("&Osveži") : QStringLiteral("&Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    top->addWidget(btRefresh);
    top->addStretch();
    l->addLayout(top);
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    auto *model = new ora::TOracleDataModel(&quTrigg, DBGrid);
    DBGrid->setModel(model);
    model->followView(DBGrid);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->addWidget(DBGrid);
    DBMemo = new QPlainTextEdit(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->setReadOnly(true);
    DBMemo->hide();
    l->addWidget(DBMemo);
    auto *row = new QHBoxLayout;
    cbShowMemo = new QCheckBox(slo ? QStringLiteral("Prikaži trigger") : QStringLiteral("Show Memo"), this);
    cbShowMemo->setObjectName(QStringLiteral("cbShowMemo"));
    cbAll = new QCheckBox(QStringLiteral("All"), this);
    cbAll->setObjectName(QStringLiteral("cbAll"));
    btEnable = new QPushButton(slo ? QStringLiteral("&Vklopi") : QStringLiteral("&Enable"), this);
    btEnable->setObjectName(QStringLiteral("btEnable"));
    btEnable->setDefault(true);
    btDisable = new QPushButton(slo ? QStringLiteral("&Izklopi") : QStringLiteral("&Disable"), this);
    btDisable->setObjectName(QStringLiteral("btDisable"));
    btEnd = new QPushButton(slo ? QStringLiteral("&Zapri") : QStringLiteral("Close"), this);
    btEnd->setObjectName(QStringLiteral("btEnd"));
    for (QWidget *w : {static_cast<QWidget *>(cbShowMemo), static_cast<QWidget *>(cbAll),
                       static_cast<QWidget *>(btEnable), static_cast<QWidget *>(btDisable),
                       static_cast<QWidget *>(btEnd)})
        row->addWidget(w);
    l->addLayout(row);

    // The query is only prepared here. Nothing is read until btRefreshClick has given both
    // variables a value and opened it.
    quTrigg.SetSession(&m_main.osOracle);
    quTrigg.SetReadOnly(true);
    quTrigg.SetSQL(QStringLiteral("select table_owner,table_name ,trigger_name,trigger_body\n"
                                  " from all_triggers\n"
                                  "where owner=:upor and  status=:status"));
    quTrigg.DeclareVariable(QStringLiteral("upor"), ora::otString);
    quTrigg.DeclareVariable(QStringLiteral("status"), ora::otString);
    // Copies the body of the current row into the memo. A closed or empty dataset has no current
    // row to read, so the memo is emptied instead.
    const auto memo = [this] {
        DBMemo->setPlainText(quTrigg.Active() && !quTrigg.IsEmpty()
                                 ? quTrigg.FieldByName(QStringLiteral("TRIGGER_BODY")).AsString()
                                 : QString());
    };
    // Two signals are needed: one for a move to another row, the other for a reset of the whole
    // dataset, after which the old text would no longer belong to the list.
    connect(&quTrigg, &ora::TOracleDataSet::currentChanged, this, memo);
    connect(&quTrigg, &ora::TOracleDataSet::dataSetReset, this, memo);
    // The memo is filled even while hidden, so ticking the box shows the right text at once.
    connect(cbShowMemo, &QCheckBox::toggled, DBMemo, &QWidget::setVisible);
    connect(btRefresh, &QPushButton::clicked, this, &TfmDisTrigg::btRefreshClick);
    connect(btEnable, &QPushButton::clicked, this, [this] { preklopi(QStringLiteral("ENABLE")); });
    connect(btDisable, &QPushButton::clicked, this, [this] { preklopi(QStringLiteral("DISABLE")); });
    connect(btEnd, &QPushButton::clicked, this, &QWidget::close);
}

TfmDisTrigg *TfmDisTrigg::open(workbench::TMainContext &main)
{
    auto *form = new TfmDisTrigg(main);
    form->show();
    form->btRefreshClick();
    return form;
}

bool TfmDisTrigg::event(QEvent *e)
{
    // Each activation of the form reads the list again.
    if (e->type() == QEvent::WindowActivate)
        btRefreshClick();
    // The event goes on to the base class after a refresh too, so Qt still does its own work for
    // the activation.
    return QWidget::event(e);
}

// Gives the owner in upper case, because Oracle stores unquoted names that way: scott becomes
// SCOTT and matches the dictionary. On false the message has already been shown, with the text as
// typed, and the caller just returns.
bool TfmDisTrigg::lastnik(QString &owner)
{
    owner = edOwner->text().toUpper();
    if (veljavnoOracleIme(owner))
        return true;
    message((m_main.slovenian() ? QStringLiteral("Neveljavno ime lastnika: ") : QStringLiteral("Invalid owner: ")) +
            edOwner->text());
    return false;
}

void TfmDisTrigg::btRefreshClick()
{
    QString owner;
    if (!lastnik(owner))
        return;
    try {
        // Closed first, so that Open runs the query again with the new values.
        quTrigg.Close();
        quTrigg.SetVariable(QStringLiteral("upor"), owner);
        quTrigg.SetVariable(QStringLiteral("status"),
                            rbDisabled->isChecked() ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED"));
        quTrigg.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

void TfmDisTrigg::preklopi(const QString &mode)
{
    QString owner;
    if (!lastnik(owner) || !quTrigg.Active() || quTrigg.IsEmpty())
        return;
    // ALTER TRIGGER cannot take names as bind variables, so they are built into the text through
    // navedenoIme. The mode goes in as it is and must stay one of the fixed words.
    const auto alter = [&](const QString &trigger) {
        ora::TOracleQuery q;
        q.SetSession(&m_main.osOracle);
        q.SetSQL(QStringLiteral("alter trigger ") + navedenoIme(owner) + u'.' + navedenoIme(trigger) + u' ' + mode);
        q.Execute();
    };
    try {
        if (!cbAll->isChecked()) {
            alter(quTrigg.FieldByName(QStringLiteral("TRIGGER_NAME")).AsString());
            return;
        }
        // The loop below walks the buffer, so the remaining rows have to be in it first.
        quTrigg.QueryAllRecords();
        const int names = quTrigg.FieldByName(QStringLiteral("TRIGGER_NAME")).Index();
        QStringList triggers;
        for (int r = 0; r < quTrigg.BufferCount(); ++r)
            triggers << quTrigg.BufferText(r, names);
        // The first error leaves the loop. With five triggers and a failure at the third, the
        // first two stay switched, as Oracle commits DDL at once, and the last two are not tried.
        for (const QString &t : triggers)
            alter(t);
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    // Reached after an error too, so the list then shows what was really switched. Triggers that
    // changed status drop out of it.
    if (cbAll->isChecked())
        btRefreshClick();
}

} // namespace tavo::utilities
