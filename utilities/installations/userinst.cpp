/*
 * Shows and edits the rows of tavo_inst one at a time, in line edits and memo tabs. Each bound
 * control carries its column name as a property; showRow copies the current row of quInst into the
 * controls, and the store lambda in the constructor copies typed text back into the fields.
 * Signals of quInst drive showRow, and m_showing keeps the two directions from setting each other
 * off. The refresh button closes the query, binds a new filter and opens it again.
 */
#include "utilities/installations/userinst.h"

#include "common/imessagedlg.h"
#include "oracle/dataset/oraclenavigator.h"
#include "oracle/oracleerror.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text)
{
    common::IMessageDlg(text, common::mtCustom, common::buttonSet(common::mbOK), 0);
}

// Name of the dynamic property that ties a control to its column. store and showRow both look it
// up, so a control put into m_bound without it would ask for a field with an empty name.
const char *kField = "field";

} // namespace

// Builds the controls first, then connects quInst, then opens it, so that showRow finds a complete
// m_bound whenever a signal arrives. WA_DeleteOnClose frees the window on close, so a pointer kept
// from open() is valid only until then.
TfmInstUsers::TfmInstUsers(workbench::TMainContext &main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("fmInstUsers"));
    setAttribute(Qt::WA_DeleteOnClose);
    const bool slo = m_main.slovenian();
    setWindowTitle(QStringLiteral("Users Instalation Parameters"));
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    edUpor = new QLineEdit(QStringLiteral("%"), this);
    edUpor->setObjectName(QStringLiteral("edUpor"));
    connect(edUpor, &QLineEdit::textEdited, edUpor, [this](const QString &t) {
        if (t != t.toUpper())
            edUpor->setText(t.toUpper());
    });
    btRefresh = new QPushButton(slo ? QStringLiteral("&Osveži") : QStringLiteral("&Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    DBNavigator1 = new ora::TOracleNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->SetDataSet(&quInst);
    top->addWidget(edUpor);
    top->addWidget(btRefresh);
    top->addWidget(DBNavigator1);
    top->addStretch();
    l->addLayout(top);
    auto *form = new QFormLayout;
    // The reference parameter fills the member pointer. The order of the calls below is the order
    // on the form, which is why DBEdit3 stands before DBEdit2.
    const auto edit = [&](QLineEdit *&e, const QString &name, const QString &field, const QString &en,
                          const QString &sl) {
        e = new QLineEdit(this);
        e->setObjectName(name);
        e->setProperty(kField, field);
        form->addRow(slo ? sl : en, e);
        m_bound << e;
    };
    edit(DBEdit1, QStringLiteral("DBEdit1"), QStringLiteral("INST_DESC"), QStringLiteral("Instalation:"),
         QStringLiteral("Instalacija:"));
    edit(DBEdit3, QStringLiteral("DBEdit3"), QStringLiteral("INST_INSTANCE"), QStringLiteral("Oracle Instance:"),
         QStringLiteral("Instanca:"));
    edit(DBEdit2, QStringLiteral("DBEdit2"), QStringLiteral("INST_VERSION"), QStringLiteral("Version:"),
         QStringLiteral("Verzija:"));
    edit(DBEdit4, QStringLiteral("DBEdit4"), QStringLiteral("INST_CURRENT"), QStringLiteral("Last Version:"),
         QStringLiteral("Zadnja verzija:"));
    edit(DBEdit5, QStringLiteral("DBEdit5"), QStringLiteral("INST_LAST"), QStringLiteral("Last Instalation:"),
         QStringLiteral("Zadnja instalacija:"));
    l->addLayout(form);
    pcInstalations = new QTabWidget(this);
    pcInstalations->setObjectName(QStringLiteral("pcInstalations"));
    const auto memoPage = [&](QWidget *&page, QPlainTextEdit *&memo, const QString &name, const QString &field,
                              const QString &en, const QString &sl) {
        page = new QWidget(pcInstalations);
        page->setObjectName(name);
        auto *pl = new QVBoxLayout(page);
        memo = new QPlainTextEdit(page);
        memo->setObjectName(QStringLiteral("me") + field);
        memo->setProperty(kField, field);
        pl->addWidget(memo);
        pcInstalations->addTab(page, slo ? sl : en);
        m_bound << memo;
    };
    memoPage(tsFiles, meFiles, QStringLiteral("tsFiles"), QStringLiteral("INST_FILES"),
             QStringLiteral("Parameters&&Files"), QStringLiteral("Parametri"));
    memoPage(tsInit, meInit, QStringLiteral("tsInit"), QStringLiteral("INST_INIT"), QStringLiteral("Oracle Init File"),
             QStringLiteral("Init.ora datoteka"));
    memoPage(tsOS, meOS, QStringLiteral("tsOS"), QStringLiteral("INST_OS"), QStringLiteral("Operating System"),
             QStringLiteral("Operacijski sistem"));
    memoPage(tsSave, meSave, QStringLiteral("tsSave"), QStringLiteral("INST_SAVE"), QStringLiteral("Archiving"),
             QStringLiteral("Arhiviranje"));
    memoPage(tsHints, meHints, QStringLiteral("tsHints"), QStringLiteral("INST_HINTS"),
             QStringLiteral("Instalation Hints"), QStringLiteral("Instalacijski dodatki"));
    l->addWidget(pcInstalations);

    // Typing changes a field only while the row is edited or inserted (the
    // navigator starts that); otherwise the controls are read-only.
    const auto store = [this](QWidget *w, const QString &text) {
        // setPlainText emits textChanged as well, so without m_showing a memo filled by showRow
        // would be written back into the row.
        if (m_showing || !editing())
            return;
        // Held while the field is set, so that a signal from quInst in the meantime does not make
        // showRow rewrite the control being typed in. The catch below lets the reset run after a
        // std::exception too.
        m_showing = true;
        try {
            ora::TField &f = quInst.FieldByName(w->property(kField).toString());
            // INST_DESC and INST_INSTANCE are stored in upper case: orcl becomes ORCL, while the
            // control keeps the typed text until the next showRow. The filter in edUpor is
            // upper-cased too, so the case-sensitive like can match.
            const bool upper = w == DBEdit1 || w == DBEdit3;
            if (text.isEmpty())
                f.Clear();
            else
                f.SetAsString(upper ? text.toUpper() : text);
        } catch (const std::exception &e) {
            message(QString::fromUtf8(e.what()));
        }
        m_showing = false;
    };
    for (QWidget *w : m_bound) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textEdited, this, [store, e](const QString &t) { store(e, t); });
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            connect(m, &QPlainTextEdit::textChanged, this, [store, m] { store(m, m->toPlainText()); });
    }
    quInst.SetSession(&m_main.osOracle);
    // The alias is needed because Oracle does not take a bare * next to another column. A row
    // whose inst_desc is null never meets the like, not even with %.
    quInst.SetSQL(QStringLiteral("select xxx.*,xxx.rowid from tavo_util.tavo_inst xxx\n"
                                 "where inst_desc like :uporabnik"));
    quInst.DeclareVariable(QStringLiteral("uporabnik"), ora::otString);
    connect(&quInst, &ora::TOracleDataSet::dataSetReset, this, &TfmInstUsers::showRow);
    connect(&quInst, &ora::TOracleDataSet::currentChanged, this, &TfmInstUsers::showRow);
    connect(&quInst, &ora::TOracleDataSet::stateChanged, this, &TfmInstUsers::showRow);
    connect(btRefresh, &QPushButton::clicked, this, &TfmInstUsers::btRefreshClick);
    connect(pcInstalations, &QTabWidget::currentChanged, this, &TfmInstUsers::pcInstalationsChange);

    try {
        quInst.SetVariable(QStringLiteral("uporabnik"), QStringLiteral("%"));
        quInst.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
    pcInstalations->setCurrentWidget(tsFiles);
    showRow();
}

TfmInstUsers *TfmInstUsers::open(workbench::TMainContext &main)
{
    auto *form = new TfmInstUsers(main);
    form->show();
    return form;
}

bool TfmInstUsers::editing() const
{
    return quInst.State() == ora::dsEdit || quInst.State() == ora::dsInsert;
}

// Makes the controls writable only while editing() holds. Without a row, or where the query has no
// such column, a control is emptied. A call during a running copy or during store returns at once.
// A row being inserted counts as a row even if the query returned none.
void TfmInstUsers::showRow()
{
    if (m_showing)
        return;
    m_showing = true;
    const bool row = quInst.Active() && (!quInst.IsEmpty() || quInst.State() == ora::dsInsert);
    for (QWidget *w : m_bound) {
        QString text;
        if (row)
            if (ora::TField *f = quInst.FindField(w->property(kField).toString()))
                text = f->AsString();
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->setReadOnly(!editing());
            if (e->text() != text)
                e->setText(text);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->setReadOnly(!editing());
            if (m->toPlainText() != text)
                m->setPlainText(text);
        }
    }
    m_showing = false;
}

// An open transaction on the shared session stops the refresh before the dataset is closed, so the
// rows stay in view; the tab has already changed by then.
void TfmInstUsers::btRefreshClick()
{
    pcInstalations->setCurrentWidget(tsFiles);
    if (m_main.osOracle.InTransaction()) {
        message(QStringLiteral("Finish Transaction!"));
        return;
    }
    try {
        quInst.Close();
        // The text works as a prefix: AB becomes AB% and finds the descriptions that start with
        // AB. The initial % becomes %% and matches the same rows as before.
        quInst.SetVariable(QStringLiteral("uporabnik"), edUpor->text() + u'%');
        quInst.Open();
    } catch (const ora::EOracleError &e) {
        message(e.Message());
    }
}

// Offers a form to fill in when the user comes to tsOS with INST_OS still empty; a filled field is
// left alone, so returning to the tab overwrites nothing. SetAsString changes the field, and
// showRow then brings the text into the memo.
void TfmInstUsers::pcInstalationsChange(int index)
{
    // The template goes only into a row being edited; in browse mode the
    // memo stays as it is.
    if (pcInstalations->widget(index) != tsOS || !editing())
        return;
    ora::TField &os = quInst.FieldByName(QStringLiteral("INST_OS"));
    if (!os.AsString().isEmpty())
        return;
    os.SetAsString(QStringLiteral("OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n"));
    showRow();
}

} // namespace tavo::utilities
