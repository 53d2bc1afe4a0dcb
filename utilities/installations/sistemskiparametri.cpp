/*
 * Edits rows of one Oracle table, tavo_util.sistemski_parametri, on the main session through two
 * pages that share one dataset, quSisPar. reopen points it at a partner and a name pattern: the
 * first page loads the template partner SETUP, the second the partner typed in edPartner. The
 * field mapper fills most edits, and showRow fills the rest and keeps both grids on the current
 * row, with m_showing stopping its own updates from coming back as user input. Values are checked
 * on leaving a field and again before a post, and only the second check can stop it.
 * btNovPartnerClick copies the definitions from the template to a partner.
 */
#include "utilities/installations/sistemskiparametri.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "utilities/frame/widgets.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtWarning)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// The first letter of each entry is the value stored in PARAM_TIP; the rest is only for display.
// The combo handler takes left(1) of an entry and showRow finds the entry by its prefix, so each
// text must begin with its own distinct letter.
const QStringList kTipi{QStringLiteral("C - znakovno"), QStringLiteral("N - numerično"),
                        QStringLiteral("D - datumsko")};

// Builds a read-only, single-row grid over ds. The model is a child of the grid because a Qt view
// does not own its model. It is set here, before the constructor connects to selectionModel(),
// since setModel installs a new selection model.
QTableView *grid(QWidget *owner, const QString &name, ora::TOracleDataSet *ds)
{
    auto *g = new QTableView(owner);
    g->setObjectName(name);
    g->setModel(new ora::TOracleDataModel(ds, g));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

QLineEdit *lineEdit(QWidget *owner, const QString &name, bool readOnly = false)
{
    auto *e = new QLineEdit(owner);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    return e;
}

QLabel *stamp(QWidget *owner, const QString &name)
{
    auto *l = new QLabel(owner);
    l->setObjectName(name);
    return l;
}

} // namespace

// Runs two independent tests and collects a message for each that fails. With tip N and nabor
// "1,2", the value "1a" gives both messages, "3" only the second and "2" none.
QStringList napakeVrednosti(const QString &tip, const QString &nabor, const QString &value)
{
    QStringList napake;
    if (value.isEmpty())
        return napake;
    // A type other than N or D, C included, leaves ok true and so accepts any text. N must fit a
    // signed 64-bit whole number, so "12.5" fails. D must be a real calendar date: "1.2.2024"
    // passes and "31.2.2024" does not.
    bool ok = true;
    if (tip == u"N")
        value.toLongLong(&ok);
    else if (tip == u"D")
        ok = QDate::fromString(value, QStringLiteral("d.M.yyyy")).isValid();
    if (!ok)
        napake << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'   ni tipa ") + tip + u'!';
    // Commas around both the list and the value make the search match whole entries. For nabor
    // "10,11" the set is ",10,11,", which does not contain ",1,", so "1" is refused although it is
    // part of both entries. An empty nabor gives ",,", which switches the test off. Blanks after a
    // comma count as part of an entry.
    const QString set = u',' + nabor + u',';
    if (set != u",," && !set.contains(u',' + value + u','))
        napake << QStringLiteral("Vrednost:  '") + value + QStringLiteral("'  ni v definiranih vrednostih!");
    return napake;
}

// Builds both pages first, then the mappings and connections, and loads data last, so that the
// first load already reaches the finished widgets through the dataset's signals.
TfmSistemskiParametri::TfmSistemskiParametri(workbench::TMainContext &main, QWidget *parent)
    : QDialog(parent), m_main(main)
{
    setObjectName(QStringLiteral("fmSistemskiParametri"));
    setWindowTitle(QStringLiteral("fmSistemskiParametri"));
    // The form is created with new and nobody deletes it afterwards, so closing has to free it.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(820, 600);
    quSisPar.SetSession(&m_main.osOracle);
    // The alias is needed because Oracle does not accept a bare * next to another column such as
    // rowid. The name is compared with like, so the text of vred may hold % and _ as wildcards.
    quSisPar.SetSQL(QStringLiteral("select rowid,xxx.* from tavo_util.sistemski_parametri xxx\n"
                                   "where  param_partner=:partner and param_ime like :vred"));
    quSisPar.DeclareVariable(QStringLiteral("partner"), ora::otString);
    quSisPar.DeclareVariable(QStringLiteral("vred"), ora::otString);
    mapper.SetDataSet(&quSisPar);

    auto *l = new QVBoxLayout(this);
    pcSisPar = new QTabWidget(this);
    pcSisPar->setObjectName(QStringLiteral("pcSisPar"));
    l->addWidget(pcSisPar);

    // Page "Definicija": the template's definitions.
    tabDefinicija = new QWidget(pcSisPar);
    tabDefinicija->setObjectName(QStringLiteral("tabDefinicija"));
    auto *dl = new QVBoxLayout(tabDefinicija);
    DBGrid1 = grid(tabDefinicija, QStringLiteral("DBGrid1"), &quSisPar);
    dl->addWidget(DBGrid1, 1);
    auto *df = new QFormLayout;
    dbeParIme = lineEdit(tabDefinicija, QStringLiteral("dbeParIme"));
    df->addRow(QStringLiteral("Parameter: "), dbeParIme);
    dbeParTip = new QComboBox(tabDefinicija);
    dbeParTip->setObjectName(QStringLiteral("dbeParTip"));
    dbeParTip->addItems(kTipi);
    df->addRow(QStringLiteral("Tip: "), dbeParTip);
    dbeIzbira = lineEdit(tabDefinicija, QStringLiteral("dbeIzbira"));
    df->addRow(QStringLiteral("Možnosti izbire:"), dbeIzbira);
    dbeVnosDef = lineEdit(tabDefinicija, QStringLiteral("dbeVnosDef"));
    dbeVnosDef->setToolTip(QStringLiteral("1 - ena vrednost, 2 - dve vrednosti, 3 - tri vrednosti, M - memo "));
    df->addRow(QStringLiteral("Definicija vnosa : "), dbeVnosDef);
    // Read-only, since the partner of a definition is set by dbnSisParClick and not typed.
    dbePartner = lineEdit(tabDefinicija, QStringLiteral("dbePartner"), true);
    df->addRow(QStringLiteral("Partner:"), dbePartner);
    DBText1 = stamp(tabDefinicija, QStringLiteral("DBText1"));
    df->addRow(QStringLiteral("DatumIpl: "), DBText1);
    DBText2 = stamp(tabDefinicija, QStringLiteral("DBText2"));
    df->addRow(QStringLiteral("User_Ipl:"), DBText2);
    dl->addLayout(df);
    auto *db = new QHBoxLayout;
    db->addWidget(new QLabel(QStringLiteral("Param:"), tabDefinicija));
    edParam = lineEdit(tabDefinicija, QStringLiteral("edParam"));
    edParam->setText(QStringLiteral("%"));
    db->addWidget(edParam);
    btOsvezi = button(tabDefinicija, QStringLiteral("btOsvezi"), QStringLiteral("&Osvezi"));
    db->addWidget(btOsvezi);
    using N = ora::TOracleNavigator;
    dbnSisPar = new N(tabDefinicija);
    dbnSisPar->setObjectName(QStringLiteral("dbnSisPar"));
    dbnSisPar->SetDataSet(&quSisPar);
    // Only this page offers insert and delete. The navigator of the second page has just post and
    // cancel, so a partner's rows come into being through the copy in btNovPartnerClick.
    dbnSisPar->SetVisibleButtons({N::nbNext, N::nbInsert, N::nbDelete, N::nbEdit, N::nbPost, N::nbCancel});
    db->addWidget(dbnSisPar);
    db->addStretch();
    btKonec = button(tabDefinicija, QStringLiteral("btKonec"), QStringLiteral("Konec"));
    db->addWidget(btKonec);
    dl->addLayout(db);

    // Page "Vnos": a partner's values.
    tabVnos = new QWidget(pcSisPar);
    tabVnos->setObjectName(QStringLiteral("tabVnos"));
    auto *vl = new QVBoxLayout(tabVnos);
    DBGrid2 = grid(tabVnos, QStringLiteral("DBGrid2"), &quSisPar);
    vl->addWidget(DBGrid2, 1);
    auto *vf = new QFormLayout;
    DBEParameter = lineEdit(tabVnos, QStringLiteral("DBEParameter"), true);
    vf->addRow(QStringLiteral("Parameter: "), DBEParameter);
    DBComboBox1 = new QComboBox(tabVnos);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->addItems(kTipi);
    // The type, name and allowed values are only shown on this page. They belong to the
    // definition, and the copy overwrites a partner's type and allowed values when they differ
    // from the template.
    DBComboBox1->setEnabled(false);
    vf->addRow(QStringLiteral("Tip: "), DBComboBox1);
    DBEMoznostIzbire = lineEdit(tabVnos, QStringLiteral("DBEMoznostIzbire"), true);
    vf->addRow(QStringLiteral("Možnosti izbire:"), DBEMoznostIzbire);
    auto *values = new QHBoxLayout;
    dbeParVred1 = lineEdit(tabVnos, QStringLiteral("dbeParVred1"));
    dbeParVred2 = lineEdit(tabVnos, QStringLiteral("dbeParVred2"));
    dbeParVred3 = lineEdit(tabVnos, QStringLiteral("dbeParVred3"));
    for (QLineEdit *e : {dbeParVred1, dbeParVred2, dbeParVred3})
        values->addWidget(e);
    vf->addRow(QStringLiteral("Vrednost:"), values);
    DBEParMemo = new QPlainTextEdit(tabVnos);
    DBEParMemo->setObjectName(QStringLiteral("DBEParMemo"));
    vf->addRow(QString(), DBEParMemo);
    DBText3 = stamp(tabVnos, QStringLiteral("DBText3"));
    vf->addRow(QStringLiteral("DatumIpl: "), DBText3);
    DBText4 = stamp(tabVnos, QStringLiteral("DBText4"));
    vf->addRow(QStringLiteral("User_Ipl:"), DBText4);
    vl->addLayout(vf);
    auto *vb = new QHBoxLayout;
    vb->addWidget(new QLabel(QStringLiteral("Param:"), tabVnos));
    edParamFLT = lineEdit(tabVnos, QStringLiteral("edParamFLT"));
    edParamFLT->setText(QStringLiteral("%"));
    vb->addWidget(edParamFLT);
    vb->addWidget(new QLabel(QStringLiteral("Partner:"), tabVnos));
    edPartner = lineEdit(tabVnos, QStringLiteral("edPartner"));
    vb->addWidget(edPartner);
    btVnosOsvezi = button(tabVnos, QStringLiteral("btVnosOsvezi"), QStringLiteral("&Osvezi"));
    vb->addWidget(btVnosOsvezi);
    DBNVnos = new N(tabVnos);
    DBNVnos->setObjectName(QStringLiteral("DBNVnos"));
    DBNVnos->SetDataSet(&quSisPar);
    DBNVnos->SetVisibleButtons({N::nbPost, N::nbCancel});
    vb->addWidget(DBNVnos);
    btNovPartner = button(tabVnos, QStringLiteral("btNovPartner"), QStringLiteral("&Osveži parametre za partnerja"));
    vb->addWidget(btNovPartner);
    vb->addStretch();
    Button1 = button(tabVnos, QStringLiteral("Button1"), QStringLiteral("Konec"));
    vb->addWidget(Button1);
    vl->addLayout(vb);

    pcSisPar->addTab(tabDefinicija, QStringLiteral("Definicija"));
    pcSisPar->addTab(tabVnos, QStringLiteral("Vnos"));

    // PARAM_TIP, PARAM_PARTNER and the read-only copies of PARAM_IME and PARAM_NABOR on the second
    // page are not mapped; showRow writes them. A new unmapped widget has to be added there too.
    mapper.AddMapping(dbeParIme, QStringLiteral("PARAM_IME"));
    mapper.AddMapping(dbeIzbira, QStringLiteral("PARAM_NABOR"));
    mapper.AddMapping(dbeVnosDef, QStringLiteral("PARAM_VNOS_VREDNOSTI"));
    mapper.AddMapping(DBText1, QStringLiteral("DATUMIPL"));
    mapper.AddMapping(DBText2, QStringLiteral("USER_IPL"));
    mapper.AddMapping(dbeParVred1, QStringLiteral("PARAM_VRED1"));
    mapper.AddMapping(dbeParVred2, QStringLiteral("PARAM_VRED2"));
    mapper.AddMapping(dbeParVred3, QStringLiteral("PARAM_VRED3"));
    mapper.AddMapping(DBEParMemo, QStringLiteral("PARAM_MEMO"));
    mapper.AddMapping(DBText3, QStringLiteral("DATUMIPL"));
    mapper.AddMapping(DBText4, QStringLiteral("USER_IPL"));
    connect(&mapper, &ora::TOracleFieldMapper::errorOccurred, this,
            [](const QString &text) { message(text, common::mtError); });

    // The type combo writes the type's letter.
    connect(dbeParTip, &QComboBox::activated, this, [this](int index) {
        // activated comes only from a choice by the user, not from setCurrentIndex, and the
        // m_showing test guards the same boundary once more. Without an open dataset there is no
        // row to write to.
        if (m_showing || !quSisPar.Active() || index < 0)
            return;
        try {
            // A row already in edit or insert takes the letter directly; only a row being browsed
            // has to be put into edit first.
            if (quSisPar.State() == ora::dsBrowse)
                quSisPar.Edit();
            quSisPar.FieldByName(QStringLiteral("PARAM_TIP")).SetAsString(kTipi[index].left(1));
        } catch (const ora::EAbort &) {
        } catch (const ora::EOracleError &e) {
            message(e.Message(), common::mtError);
        } catch (const ora::EDatabaseError &e) {
            message(e.Message(), common::mtError);
        }
    });
    for (QTableView *g : {DBGrid1, DBGrid2})
        connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex &current) {
                    // Moving the dataset makes showRow set the current index of both grids, which
                    // raises this signal again. The m_showing test and the comparison with
                    // CurrentRow end that circle.
                    if (m_showing || !current.isValid() || current.row() == quSisPar.CurrentRow())
                        return;
                    try {
                        quSisPar.MoveTo(current.row());
                    } catch (const ora::EAbort &) {
                    } catch (const ora::EOracleError &e) {
                        message(e.Message(), common::mtError);
                    }
                    // The new row can have another PARAM_VNOS_VREDNOSTI, so the choice of visible
                    // value fields is worked out again. This also runs when the move failed.
                    prikaziPoljaVrednosti();
                });
    connect(&quSisPar, &ora::TOracleDataSet::dataSetReset, this, &TfmSistemskiParametri::showRow);
    connect(&quSisPar, &ora::TOracleDataSet::currentChanged, this, &TfmSistemskiParametri::showRow);
    connect(&quSisPar, &ora::TOracleDataSet::rowChanged, this, &TfmSistemskiParametri::showRow);
    connect(&quSisPar, &ora::TOracleDataSet::stateChanged, this, &TfmSistemskiParametri::showRow);
    // Must be noted before the edit starts, because by the time of the post the session may be in
    // a transaction because of the edit itself. beforeVnosAction reads the flag to decide whether
    // a rollback is allowed.
    quSisPar.BeforeEdit = [this](ora::TOracleDataSet &) {
        m_transactionBeforeEdit = m_main.osOracle.InTransaction();
    };
    quSisPar.BeforeInsert = quSisPar.BeforeEdit;
    DBNVnos->BeforeAction = [this](N::TNavigateBtn b) { beforeVnosAction(b); };
    dbnSisPar->OnClick = [this](N::TNavigateBtn b) { dbnSisParClick(b); };
    for (N *n : {DBNVnos, dbnSisPar})
        n->ErrorHandler = [](const QString &text) { message(text, common::mtError); };
    for (QLineEdit *e : {dbeParVred1, dbeParVred2, dbeParVred3})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { dbeParVredExit(e); });
    connect(btOsvezi, &QPushButton::clicked, this, &TfmSistemskiParametri::btOsveziClick);
    connect(btVnosOsvezi, &QPushButton::clicked, this, &TfmSistemskiParametri::btVnosOsveziClick);
    connect(btNovPartner, &QPushButton::clicked, this, &TfmSistemskiParametri::btNovPartnerClick);
    connect(btKonec, &QPushButton::clicked, this, &QDialog::close);
    connect(Button1, &QPushButton::clicked, this, &QDialog::close);

    // Loads the template's rows, which both grids then show. The second page is opened first, and
    // it holds these rows until its own refresh asks for a partner.
    btOsveziClick();
    pcSisPar->setCurrentWidget(tabVnos);
}

void TfmSistemskiParametri::open(workbench::TMainContext &main)
{
    auto *form = new TfmSistemskiParametri(main);
    common::showModal(*form);
}

// The one place where the dataset changes partner or filter. If the open fails, the message is
// shown and the dataset is left closed, so callers that need rows must test Active() afterwards.
// The value fields are then all hidden, because no row says which to show.
void TfmSistemskiParametri::reopen(const QString &partner, const QString &ime)
{
    try {
        quSisPar.Close();
        quSisPar.SetVariable(QStringLiteral("partner"), partner);
        quSisPar.SetVariable(QStringLiteral("vred"), ime);
        quSisPar.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    prikaziPoljaVrednosti();
}

void TfmSistemskiParametri::btOsveziClick()
{
    // The added % turns the typed text into a prefix search: "AB" becomes "AB%". An initial "%"
    // becomes "%%", which still matches every name.
    reopen(QStringLiteral("SETUP"), edParam->text() + u'%');
}

void TfmSistemskiParametri::btVnosOsveziClick()
{
    reopen(edPartner->text(), edParamFLT->text() + u'%');
}

void TfmSistemskiParametri::showRow()
{
    if (m_showing)
        return;
    m_showing = true;
    // A row being inserted counts as a row even if the dataset has no others, so that its fields
    // are shown while it is typed.
    const bool row = quSisPar.Active() && (!quSisPar.IsEmpty() || quSisPar.State() == ora::dsInsert);
    const auto text = [this, row](const QString &field) {
        ora::TField *f = row ? quSisPar.FindField(field) : nullptr;
        return f ? f->AsString() : QString();
    };
    const QString tip = text(QStringLiteral("PARAM_TIP"));
    int index = -1;
    // The test for an empty type is needed because every string starts with an empty one, which
    // would select the last entry. With no match the index stays -1 and both combos show nothing.
    for (int i = 0; i < kTipi.size(); ++i)
        if (!tip.isEmpty() && kTipi[i].startsWith(tip))
            index = i;
    dbeParTip->setCurrentIndex(index);
    DBComboBox1->setCurrentIndex(index);
    dbePartner->setText(text(QStringLiteral("PARAM_PARTNER")));
    DBEParameter->setText(text(QStringLiteral("PARAM_IME")));
    DBEMoznostIzbire->setText(text(QStringLiteral("PARAM_NABOR")));
    for (QTableView *g : {DBGrid1, DBGrid2}) {
        const int r = quSisPar.CurrentRow();
        // Setting the index only when it differs avoids needless selection changes. The column is
        // set to 0, as the grids select whole rows.
        if (row && r >= 0 && g->currentIndex().row() != r)
            g->setCurrentIndex(g->model()->index(r, 0));
    }
    m_showing = false;
}

// PARAM_VNOS_VREDNOSTI is read as a set of characters, each switching on one field: "13M" shows
// the first and third value and the memo, and hides the second. With no row, or an empty text, all
// four are hidden.
void TfmSistemskiParametri::prikaziPoljaVrednosti()
{
    QString vnos;
    if (quSisPar.Active() && !quSisPar.IsEmpty())
        vnos = quSisPar.FieldByName(QStringLiteral("PARAM_VNOS_VREDNOSTI")).AsString();
    dbeParVred1->setVisible(vnos.contains(u'1'));
    dbeParVred2->setVisible(vnos.contains(u'2'));
    dbeParVred3->setVisible(vnos.contains(u'3'));
    DBEParMemo->setVisible(vnos.contains(u'M'));
}

// Shows one message box per failed test. Without a current row the type and the set stay empty, so
// any value passes.
bool TfmSistemskiParametri::preveriVrednost(const QString &value)
{
    QString tip, nabor;
    if (quSisPar.Active() && !quSisPar.IsEmpty()) {
        tip = quSisPar.FieldByName(QStringLiteral("PARAM_TIP")).AsString();
        nabor = quSisPar.FieldByName(QStringLiteral("PARAM_NABOR")).AsString();
    }
    const QStringList napake = napakeVrednosti(tip, nabor, value);
    for (const QString &n : napake)
        message(n);
    return napake.isEmpty();
}

// Only warns: the result is dropped and the text stays in the field. The refusal itself happens in
// beforeVnosAction when the row is posted.
void TfmSistemskiParametri::dbeParVredExit(QLineEdit *edit)
{
    preveriVrednost(edit->text());
}

// Called before the navigator acts; buttons other than post pass straight through. The three
// values are tested in order and the first bad one stops the post, so later ones are not reported
// until it is corrected. The memo is not checked.
void TfmSistemskiParametri::beforeVnosAction(int button)
{
    if (button != ora::TOracleNavigator::nbPost)
        return;
    for (QLineEdit *e : {dbeParVred1, dbeParVred2, dbeParVred3}) {
        // isHidden is true for a field that prikaziPoljaVrednosti switched off, whereas isVisible
        // would also be false whenever the page itself is not showing. A field the definition does
        // not use cannot block the post.
        if (e->isHidden() || preveriVrednost(e->text()))
            continue;
        // The post is refused and the row stays in edit. Only the work of
        // this edit is undone: other pending work of the session stays.
        if (!m_transactionBeforeEdit) {
            try {
                m_main.osOracle.Rollback();
            } catch (const ora::EOracleError &err) {
                message(err.Message(), common::mtError);
            }
        }
        // Reached whether or not a rollback was made or succeeded, so a bad value leaves this
        // function by the abort alone.
        ora::Abort();
    }
}

// Fills in the new row after the insert button. The state is tested as well as the button, because
// the insert may not have taken place, and then these values would go to another row.
void TfmSistemskiParametri::dbnSisParClick(int button)
{
    if (button != ora::TOracleNavigator::nbInsert || quSisPar.State() != ora::dsInsert)
        return;
    quSisPar.FieldByName(QStringLiteral("PARAM_PARTNER")).SetAsString(QStringLiteral("SETUP"));
    quSisPar.FieldByName(QStringLiteral("DATUMIPL")).SetAsDateTime(QDate(2011, 1, 1).startOfDay());
    quSisPar.FieldByName(QStringLiteral("USER_IPL")).SetAsString(QStringLiteral("VLK"));
}

// Brings a partner's definitions in line with the template: missing parameters are inserted,
// differing ones updated and equal ones skipped. Parameters the partner has but the template lacks
// are left as they are.
void TfmSistemskiParametri::btNovPartnerClick()
{
    const QString partner = edPartner->text();
    // Uses "%" and not the filter of either page, so the whole template is copied whatever is
    // typed there. A failed open has already shown its message in reopen.
    reopen(QStringLiteral("SETUP"), QStringLiteral("%"));
    if (!quSisPar.Active())
        return;
    ora::TOracleQuery lookup, change, savepoint;
    for (ora::TOracleQuery *q : {&lookup, &change, &savepoint})
        q->SetSession(&m_main.osOracle);
    lookup.SetSQL(QStringLiteral("select * from tavo_util.sistemski_parametri \n"
                                 "where  param_partner=:partner and param_ime=:ime"));
    lookup.DeclareVariable(QStringLiteral("partner"), ora::otString);
    lookup.DeclareVariable(QStringLiteral("ime"), ora::otString);
    // Both statements below use exactly these five variables, so one set of declarations serves
    // the insert and the update.
    for (const char *v : {"partner", "ime", "tip", "nabor", "vnos"})
        change.DeclareVariable(QString::fromLatin1(v), ora::otString);
    // A failed copy leaves nothing of itself behind, and only of itself.
    savepoint.SetSQL(QStringLiteral("savepoint kopija_parametrov"));
    try {
        savepoint.Execute();
        // The loop below runs over the buffer, so all rows must be fetched first; otherwise
        // parameters further down would be missed.
        quSisPar.QueryAllRecords();
        QList<QStringList> predloge;
        for (int r = 0; r < quSisPar.BufferCount(); ++r) {
            const auto v = [this, r](const char *field) {
                return quSisPar.BufferText(r, quSisPar.FieldByName(QString::fromLatin1(field)).Index());
            };
            // The order here is the meaning of p[0] to p[3] below: name, type, allowed values,
            // input definition. The lines that compare and bind depend on it.
            predloge.append({v("PARAM_IME"), v("PARAM_TIP"), v("PARAM_NABOR"), v("PARAM_VNOS_VREDNOSTI")});
        }
        for (const QStringList &p : predloge) {
            lookup.SetVariable(QStringLiteral("partner"), partner);
            lookup.SetVariable(QStringLiteral("ime"), p[0]);
            lookup.Execute();
            // Having no row straight after Execute means the partner lacks this parameter. The
            // columns are compared only when a row was found.
            bool insert = lookup.Eof(), update = false;
            if (!insert)
                update = lookup.FieldAsString(QStringLiteral("PARAM_TIP")) != p[1] ||
                         lookup.FieldAsString(QStringLiteral("PARAM_NABOR")) != p[2] ||
                         lookup.FieldAsString(QStringLiteral("PARAM_VNOS_VREDNOSTI")) != p[3];
            lookup.Close();
            if (!insert && !update)
                continue;
            // Neither statement names the value columns or the memo, so an update changes the
            // definition and keeps what the partner has entered.
            change.SetSQL(insert ? QStringLiteral("insert into tavo_util.sistemski_parametri "
                                                  "(param_partner, param_ime, param_tip, param_nabor, "
                                                  "param_vnos_vrednosti) values (:partner, :ime, :tip, :nabor, :vnos)")
                                 : QStringLiteral("update tavo_util.sistemski_parametri set param_tip = :tip, "
                                                  "param_nabor = :nabor, param_vnos_vrednosti = :vnos "
                                                  "where param_partner = :partner and param_ime = :ime"));
            change.SetVariable(QStringLiteral("partner"), partner);
            change.SetVariable(QStringLiteral("ime"), p[0]);
            change.SetVariable(QStringLiteral("tip"), p[1]);
            change.SetVariable(QStringLiteral("nabor"), p[2]);
            change.SetVariable(QStringLiteral("vnos"), p[3]);
            change.Execute();
        }
        // Commits once, after the last parameter, so the partner gets the whole copy or nothing. A
        // commit ends the session's entire transaction, so work pending on the main session before
        // the copy becomes permanent with it.
        m_main.osOracle.Commit();
    } catch (const ora::EOracleError &e) {
        // A failure of the rollback is swallowed so that the message below still reports the error
        // that stopped the copy. That can occur when the savepoint itself could not be set.
        try {
            savepoint.SetSQL(QStringLiteral("rollback to savepoint kopija_parametrov"));
            savepoint.Execute();
        } catch (const ora::EOracleError &) {
        }
        message(e.Message(), common::mtError);
        // Leaves the dataset on the template's rows and does not change the page. Only a completed
        // copy goes on to show the partner.
        return;
    }
    pcSisPar->setCurrentWidget(tabVnos);
    // The dataset still holds the template, so it is read again for the partner, this time with
    // the filter of the second page.
    btVnosOsveziClick();
}

} // namespace tavo::utilities
