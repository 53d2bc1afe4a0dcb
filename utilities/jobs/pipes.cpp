/*
 * Shows a filtered list of the database pipes in a window and removes the selected one after a
 * question. The constructor builds the widgets, ties the grid to quPipes, sets the session and
 * ends with FormCreate, which sets the texts and runs the first query. From then on btRefreshClick
 * is the one place that builds and opens the query, from the current state of the filter fields
 * and radio buttons. A removal works on the current row of quPipes and then runs the same refresh.
 */
#include "utilities/jobs/pipes.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "utilities/frame/jobcontrol.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

TfmPipes::TfmPipes(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), main(main)
{
    setObjectName(QStringLiteral("fmPipes"));
    setWindowTitle(QStringLiteral("Editing Pipes"));
    resize(700, 480);
    auto *lay = new QVBoxLayout(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid is for viewing only; a change to the pipes goes through btDeleteClick.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *model = new ora::TOracleDataModel(&quPipes, DBGrid1);
    DBGrid1->setModel(model);
    model->followView(DBGrid1);
    lay->addWidget(DBGrid1, 1);

    auto *bottom = new QHBoxLayout;
    auto *laUser = new QLabel(QStringLiteral("Username:"), this);
    // ApplyCaptions finds this label by its object name, as no member points to it. Renaming it
    // here alone would make that lookup return null.
    laUser->setObjectName(QStringLiteral("laUser"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPipe = new QLineEdit(this);
    edPipe->setObjectName(QStringLiteral("edPipe"));
    cbOnlyHanging = new QCheckBox(QStringLiteral("Only hanging pipes"), this);
    cbOnlyHanging->setObjectName(QStringLiteral("cbOnlyHanging"));
    rbUser = new QRadioButton(QStringLiteral("User"), this);
    rbUser->setObjectName(QStringLiteral("rbUser"));
    rbPipe = new QRadioButton(QStringLiteral("Pipe"), this);
    rbPipe->setObjectName(QStringLiteral("rbPipe"));
    // The three buttons share a parent, so Qt keeps just one checked. Checking this one makes the
    // first query sort by pipe name.
    rbPipe->setChecked(true);
    rbSize = new QRadioButton(QStringLiteral("Size"), this);
    rbSize->setObjectName(QStringLiteral("rbSize"));
    btRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btRefresh->setDefault(true);
    btDelete = new QPushButton(QStringLiteral("&Close Pipe"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btKonec = new QPushButton(QStringLiteral("Close"), this);
    btKonec->setObjectName(QStringLiteral("btKonec"));
    bottom->addWidget(laUser);
    bottom->addWidget(edUser);
    bottom->addWidget(new QLabel(QStringLiteral("Pipe:"), this));
    bottom->addWidget(edPipe);
    for (QWidget *w : std::initializer_list<QWidget *>{cbOnlyHanging, rbUser, rbPipe, rbSize, btRefresh, btDelete,
                                                        btKonec})
        bottom->addWidget(w);
    lay->addLayout(bottom);

    // The session must be set before FormCreate at the end of the constructor, which already opens
    // the dataset.
    quPipes.SetSession(&main.osOracle);
    quPipes.SetReadOnly(true);

    // The two handlers that reach the database run through guarded, as does FormCreate below;
    // closing the window does not.
    connect(btRefresh, &QPushButton::clicked, this, [this] { guarded([this] { btRefreshClick(); }); });
    connect(btDelete, &QPushButton::clicked, this, [this] { guarded([this] { btDeleteClick(); }); });
    connect(btKonec, &QPushButton::clicked, this, [this] { btKonecClick(); });

    // Comes last because it changes captions, reads the filter fields and opens quPipes, all of
    // which must exist by then.
    guarded([this] { FormCreate(); });
}

TfmPipes *TfmPipes::open(workbench::TMainContext &main)
{
    auto *form = new TfmPipes(main);
    form->show();
    return form;
}

// The English texts of the two messages are set first and replaced for Slovenian. The widgets
// already have English captions from the constructor, so the early return leaves a complete
// English form. It must run before a deletion, which shows these messages.
void TfmPipes::ApplyCaptions()
{
    nizNoRights = QStringLiteral("Rights problem! Connect as SYS user!");
    nizDeletePipe = QStringLiteral("Delete pipe ?");
    if (!main.slovenian())
        return;
    nizNoRights = QStringLiteral("Nimate pravic za brisanje! Prijavite se kot SYS uporabnik!");
    nizDeletePipe = QStringLiteral("Brisanje ?");
    setWindowTitle(QStringLiteral("Ažuriranje pipe sistema"));
    findChild<QLabel *>(QStringLiteral("laUser"))->setText(QStringLiteral("Uporabnik:"));
    btRefresh->setText(QStringLiteral("&Osveži"));
    btKonec->setText(QStringLiteral("&Konec"));
}

void TfmPipes::FormCreate()
{
    ApplyCaptions();
    btRefreshClick();
}

// Closes the dataset, replaces its text, declares the binds, fills them and opens it again; the
// binds belong to the text set just before. Each run therefore reads the pipes and the filter
// fields afresh.
void TfmPipes::btRefreshClick()
{
    // The order comes from the radio buttons only; typed texts are binds.
    const QString order = rbUser->isChecked()   ? QStringLiteral("us.username,pi.name")
                          : rbSize->isChecked() ? QStringLiteral("pi.pipe_size desc")
                                                : QStringLiteral("pi.name");
    quPipes.Close();
    // The outer join keeps pipes whose owner is not in all_users. Their username is null, and the
    // test for null is needed because a comparison of null with 'SYS' is not true and would drop
    // them. A bind of '*' switches its condition off. The order is joined on as text since a bind
    // cannot name sort columns.
    quPipes.SetSQL(QStringLiteral(
                       "select pi.ownerid, us.username, pi.type, pi.pipe_size, pi.name\n"
                       "from v$db_pipes pi, all_users us\n"
                       "where pi.ownerid = us.user_id(+)\n"
                       "  and (pi.name like 'LOCK%' or pi.name like 'ALARM%' or pi.name = 'AUDIT'\n"
                       "       or pi.name = 'SEMAPHOR' or pi.name like 'DZAS%')\n"
                       "  and (us.username is null or us.username <> 'SYS')\n"
                       "  and (:upor = '*' or us.username like :upor)\n"
                       "  and (:pipe = '*' or pi.name like :pipe)\n"
                       "  and (:vse = '*' or not exists (select 1 from all_users u where u.user_id = pi.ownerid))\n"
                       "order by ") +
                   order);
    for (const char *v : {"upor", "pipe", "vse"})
        quPipes.DeclareVariable(QString::fromLatin1(v), ora::otString);
    // Typing "AB" binds "AB%", a match on the start of the name, and an empty field binds "*" for
    // no filter. The match is case-sensitive under Oracle's default settings, and a typed "%" or
    // "_" acts as a wildcard. Any user filter also hides pipes without a username, because null
    // matches no pattern.
    quPipes.SetVariable(QStringLiteral("upor"),
                        edUser->text().isEmpty() ? QStringLiteral("*") : edUser->text() + u'%');
    quPipes.SetVariable(QStringLiteral("pipe"),
                        edPipe->text().isEmpty() ? QStringLiteral("*") : edPipe->text() + u'%');
    // "N" leaves only pipes whose owner id has no row in all_users; "*" lets the others through as
    // well.
    quPipes.SetVariable(QStringLiteral("vse"), cbOnlyHanging->isChecked() ? QStringLiteral("N") : QStringLiteral("*"));
    quPipes.Open();
}

void TfmPipes::btDeleteClick()
{
    // The name is read from the current row later on, so without an open dataset and at least one
    // row there is nothing to remove.
    if (!quPipes.Active() || quPipes.IsEmpty())
        return;
    // Any answer other than Yes, including closing the dialog, leaves the pipe and the list as
    // they are.
    if (common::IMessageDlg(nizDeletePipe, common::mtConfirmation, common::mbYesNo, 0) != common::mrYes)
        return;
    try {
        ora::TOracleQuery q;
        q.SetSession(&main.osOracle);
        // REMOVE_PIPE is a function, so the block needs a variable to receive its result, which is
        // not used further. The pipe name goes in as a bind, so quotes or other special characters
        // in it cannot break the statement.
        q.SetSQL(QStringLiteral("declare\n"
                                "  stanje integer;\n"
                                "begin\n"
                                "  stanje := DBMS_PIPE.REMOVE_PIPE(:ime);\n"
                                "end;"));
        q.DeclareVariable(QStringLiteral("ime"), ora::otString);
        q.SetVariable(QStringLiteral("ime"), quPipes.FieldByName(QStringLiteral("NAME")).AsString());
        q.Execute();
    } catch (const ora::EOracleError &) {
        showPlain(nizNoRights);
    }
    // Reads the list again after success and after an Oracle error alike, so the grid shows what
    // the database holds now.
    btRefreshClick();
}

void TfmPipes::btKonecClick()
{
    close();
}

} // namespace tavo::utilities
