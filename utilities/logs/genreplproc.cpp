/*
 * Finds the columns that hold a table's primary key value, lets the user correct that list, and
 * writes a PL/SQL block that replaces one key value with another in them. aIzbvse is the working
 * list behind the grid; aIzbMinus and aIzbPlus hold the user's removals and additions, kept
 * between sessions in an .rpl file per table. Entering a table loads that file, Refresh queries
 * the dictionary and applies both lists, Save writes them back, and Prepare turns aIzbvse into an
 * .sql file. An entry with an empty owner is passed over when files are written.
 */
#include "utilities/logs/genreplproc.h"

#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavo::utilities {

namespace {

void message(const QString &text, common::TMsgDlgType type = common::mtInformation)
{
    common::IMessageDlg(text, type, common::buttonSet(common::mbOK), 0);
}

// A plain or quoted identifier: the only names that reach a file name or a script line.
bool isName(const QString &s)
{
    // An unquoted name is a capital letter and up to 29 more characters, so KUPEC_1 passes while
    // 1KUPEC and kupec do not; a quoted one has 1 to 30 characters between the quotes.
    static const QRegularExpression name(QStringLiteral("^(?:[A-Z][A-Z0-9_$#]{0,29}|\"[^\"]{1,30}\")$"));
    return name.match(s).hasMatch();
}

QLineEdit *upperBox(QWidget *parent, const char *name, const QString &text = {})
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    // textEdited reports the user's typing but not setText, so the correction below does not call
    // itself; texts set by code are therefore not raised either. setText moves the cursor to the
    // end, hence the saved position.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        if (t != t.toUpper()) {
            const int at = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(at);
        }
    });
    return e;
}

} // namespace

TfmGenReplProc::TfmGenReplProc(workbench::TMainContext &main, QWidget *parent)
    : QWidget(parent, Qt::Window), main(main)
{
    setObjectName(QStringLiteral("fmGenReplProc"));
    setWindowTitle(QStringLiteral("fmGenReplProc"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(760, 520);
    edLastnik = upperBox(this, "edLastnik", main.currOwner.toUpper());
    edTabela = upperBox(this, "edTabela");
    edLastniki = upperBox(this, "edLastniki");
    edPolje = upperBox(this, "edPolje");
    edPK = upperBox(this, "edPK");
    edType = upperBox(this, "edType");
    edLength = upperBox(this, "edLength");
    edFilter = upperBox(this, "edFilter", QStringLiteral("%"));
    edOldNiz = new QLineEdit(QStringLiteral("AAAAA"), this);
    edOldNiz->setObjectName(QStringLiteral("edOldNiz"));
    edNewNiz = new QLineEdit(QStringLiteral("BBBBB"), this);
    edNewNiz->setObjectName(QStringLiteral("edNewNiz"));

    auto *form = new QGridLayout;
    const QList<QLineEdit *> boxes{edLastnik, edTabela, edLastniki, edPolje, edPK, edType, edLength};
    // m_labels takes these seven first, then the three created further down; applyCaptions gives
    // out its texts in this order.
    for (int i = 0; i < boxes.size(); ++i) {
        auto *l = new QLabel(this);
        m_labels << l;
        form->addWidget(l, i, 0);
        form->addWidget(boxes[i], i, 1);
    }
    // The grid's own headers are hidden and row 0 carries the captions, so entries start at row 1.
    sgTab = new QTableWidget(1, 3, this);
    sgTab->setObjectName(QStringLiteral("sgTab"));
    sgTab->horizontalHeader()->hide();
    sgTab->verticalHeader()->hide();
    sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTab->setSelectionMode(QAbstractItemView::SingleSelection);
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);

    btRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    btRefresh->setObjectName(QStringLiteral("btRefresh"));
    btExit = new QPushButton(this);
    btExit->setObjectName(QStringLiteral("btExit"));
    spDelete = new QPushButton(this);
    spDelete->setObjectName(QStringLiteral("spDelete"));
    spInsert = new QPushButton(this);
    spInsert->setObjectName(QStringLiteral("spInsert"));
    spSaveInsert = new QPushButton(this);
    spSaveInsert->setObjectName(QStringLiteral("spSaveInsert"));
    spSaveInsert->setEnabled(false);
    spSave = new QPushButton(this);
    spSave->setObjectName(QStringLiteral("spSave"));
    auto *laPodobno = new QLabel(this);
    laPodobno->setObjectName(QStringLiteral("laPodobno"));
    m_labels << laPodobno;
    btDodat = new QPushButton(this);
    btDodat->setObjectName(QStringLiteral("btDodat"));
    btDodat->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cbDodatno = new QListWidget(this);
    cbDodatno->setObjectName(QStringLiteral("cbDodatno"));
    cbDodatno->hide();
    spPrenos = new QPushButton(this);
    spPrenos->setObjectName(QStringLiteral("spPrenos"));
    spPrenos->hide();
    auto *laOld = new QLabel(this);
    auto *laNew = new QLabel(this);
    m_labels << laOld << laNew;
    btPripraviProc = new QPushButton(this);
    btPripraviProc->setObjectName(QStringLiteral("btPripraviProc"));
    meBeri = new QPlainTextEdit(this);
    meBeri->setObjectName(QStringLiteral("meBeri"));
    meBeri->hide();

    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addLayout(form, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(btRefresh);
    side->addWidget(btExit);
    side->addStretch();
    top->addLayout(side);
    lay->addLayout(top);
    auto *edit = new QHBoxLayout;
    for (QPushButton *b : {spDelete, spInsert, spSaveInsert, spSave})
        edit->addWidget(b);
    lay->addLayout(edit);
    lay->addWidget(sgTab, 1);
    auto *similar = new QHBoxLayout;
    similar->addWidget(laPodobno);
    similar->addWidget(edFilter);
    similar->addWidget(btDodat);
    similar->addWidget(spPrenos);
    lay->addLayout(similar);
    lay->addWidget(cbDodatno);
    auto *values = new QHBoxLayout;
    values->addWidget(laOld);
    values->addWidget(edOldNiz);
    values->addWidget(laNew);
    values->addWidget(edNewNiz);
    values->addWidget(btPripraviProc);
    lay->addLayout(values);
    lay->addWidget(meBeri);

    // The old key and rows do not belong to the new table. Emptying edPolje also matters to
    // preberiKljuc, which reads the dictionary only while that box is empty.
    connect(edTabela, &QLineEdit::textChanged, this, [this] {
        m_tabelaChanged = true;
        edPolje->clear();
        edPK->clear();
        sgTab->setRowCount(1);
    });
    // editingFinished also comes when the box is left without a change. Reloading then would
    // replace the two lists with the file's content and lose unsaved changes, so the flag is
    // tested first.
    connect(edTabela, &QLineEdit::editingFinished, this, [this] {
        if (m_tabelaChanged)
            edTabelaExit();
    });
    edPolje->installEventFilter(this);
    connect(btRefresh, &QPushButton::clicked, this, &TfmGenReplProc::btRefreshClick);
    connect(btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(spDelete, &QPushButton::clicked, this, &TfmGenReplProc::spDeleteClick);
    connect(spInsert, &QPushButton::clicked, this, &TfmGenReplProc::spInsertClick);
    connect(spSaveInsert, &QPushButton::clicked, this, &TfmGenReplProc::spSaveInsertClick);
    connect(spSave, &QPushButton::clicked, this, &TfmGenReplProc::spSaveClick);
    connect(btDodat, &QPushButton::clicked, this, &TfmGenReplProc::btDodatClick);
    connect(spPrenos, &QPushButton::clicked, this, &TfmGenReplProc::spPrenosClick);
    connect(btPripraviProc, &QPushButton::clicked, this, &TfmGenReplProc::btPripraviProcClick);
    applyCaptions();
    showList();
}

TfmGenReplProc *TfmGenReplProc::open(workbench::TMainContext &main)
{
    auto *form = new TfmGenReplProc(main);
    form->show();
    return form;
}

void TfmGenReplProc::applyCaptions()
{
    const bool slo = main.slovenian();
    const QStringList labels = slo ? QStringList{QStringLiteral("Lastnik:"), QStringLiteral("Tabela:"),
                                                 QStringLiteral("Vsi lastniki:"), QStringLiteral("Polje:"),
                                                 QStringLiteral("PK:"), QStringLiteral("Tip:"),
                                                 QStringLiteral("Dolžina:"), QStringLiteral("Podobne kolone:"),
                                                 QStringLiteral("Staro:"), QStringLiteral("Novo:")}
                                   : QStringList{QStringLiteral("Owner:"), QStringLiteral("Table:"),
                                                 QStringLiteral("Owners:"), QStringLiteral("Field:"),
                                                 QStringLiteral("PK:"), QStringLiteral("Type:"),
                                                 QStringLiteral("Length:"), QStringLiteral("Similar columns:"),
                                                 QStringLiteral("Old :"), QStringLiteral("New:")};
    // Text and label are paired by position: both lists have ten entries, and a new label needs
    // its text at the same place in both languages.
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(labels[i]);
    btExit->setText(slo ? QStringLiteral("Konec") : QStringLiteral("Exit"));
    spDelete->setText(slo ? QStringLiteral("Briši") : QStringLiteral("Delete"));
    spInsert->setText(slo ? QStringLiteral("Vnesi") : QStringLiteral("Insert"));
    spSaveInsert->setText(slo ? QStringLiteral("Shrani vnešeno") : QStringLiteral("Save Insert"));
    spSave->setText(slo ? QStringLiteral("Shrani vse") : QStringLiteral("Save"));
    spPrenos->setText(slo ? QStringLiteral("Prenos") : QStringLiteral("Transfer"));
    btPripraviProc->setText(slo ? QStringLiteral("&Pripravi proceduro") : QStringLiteral("&Prepare procedure"));
    const QStringList head = slo ? QStringList{QStringLiteral("Lastnik"), QStringLiteral("Tabela"), QStringLiteral("Kolona")}
                                 : QStringList{QStringLiteral("OWNER"), QStringLiteral("TABLE"), QStringLiteral("COLUMN")};
    for (int c = 0; c < 3; ++c)
        sgTab->setItem(0, c, new QTableWidgetItem(head[c]));
}

bool TfmGenReplProc::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edPolje && event->type() == QEvent::FocusIn)
        preberiKljuc();
    return QWidget::eventFilter(watched, event);
}

QString TfmGenReplProc::fileName(const QString &extension) const
{
    // Owner PRODAJA and table KUPEC give PRODAJA_KUPEC.rpl in the process's current folder. The
    // names go into the path unchanged, so callers run namesValid first.
    return QDir::current().filePath(edLastnik->text() + u'_' + edTabela->text() + extension);
}

// Each owner between commas, so that an owner matches only as a whole name.
QString TfmGenReplProc::lastniki() const
{
    // PRODAJA with SKLAD,NABAVA gives ,PRODAJA,SKLAD,NABAVA, and the queries look for the owner
    // between commas in it, so an owner KLAD is not found inside SKLAD.
    return u',' + edLastnik->text() + u',' + edLastniki->text() + u',';
}

bool TfmGenReplProc::namesValid()
{
    // The wrong entries are gathered, so one message names them together. Owner and table must be
    // filled in; the list of owners may be empty, and so may type and length, which are tested
    // when given because btPripraviProcClick writes them into the script.
    QStringList bad;
    for (QLineEdit *e : {edLastnik, edTabela})
        if (!isName(e->text()))
            bad << e->text();
    for (const QString &o : edLastniki->text().split(u',', Qt::SkipEmptyParts))
        if (!isName(o.trimmed()))
            bad << o;
    if (!edType->text().isEmpty() && !isName(edType->text()))
        bad << edType->text();
    if (!edLength->text().isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]{1,5}$")).match(edLength->text()).hasMatch())
        bad << edLength->text();
    if (bad.isEmpty())
        return true;
    message((main.slovenian() ? QStringLiteral("Neveljavno ime: ") : QStringLiteral("Invalid name: ")) + bad.join(u' '),
            common::mtError);
    return false;
}

void TfmGenReplProc::preberiKljuc()
{
    // A filled field box means the key is already known, or typed by the user, and is kept.
    // Incomplete names end the call without a message, since it also runs on mere focus changes.
    if (!edPolje->text().isEmpty() || !isName(edLastnik->text()) || !isName(edTabela->text()))
        return;
    try {
        ora::TOracleQuery quKey;
        quKey.SetSession(&main.osOracle);
        // The last column is the precision where there is one, else the length: NUMBER(6) gives 6
        // and VARCHAR2(20 BYTE) gives 20.
        quKey.SetSQL(QStringLiteral(
            "select cc.column_name, c.constraint_name, tc.data_type, nvl(tc.data_precision, tc.data_length) "
            "from all_constraints c, all_cons_columns cc, all_tab_columns tc "
            "where c.owner = :lastnik and c.table_name = :tabela and c.constraint_type = 'P' "
            "and cc.owner = c.owner and cc.constraint_name = c.constraint_name "
            "and tc.owner = c.owner and tc.table_name = c.table_name and tc.column_name = cc.column_name "
            "order by cc.position"));
        quKey.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
        quKey.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        quKey.SetVariable(QStringLiteral("lastnik"), edLastnik->text());
        quKey.SetVariable(QStringLiteral("tabela"), edTabela->text());
        quKey.Execute();
        // A table without a primary key gets asterisks, which keep edPolje filled so that later
        // calls do not query again, and NUMBER 6 as type and length.
        if (quKey.Eof()) {
            edPolje->setText(QStringLiteral("*****"));
            edPK->setText(QStringLiteral("******"));
            edType->setText(QStringLiteral("NUMBER"));
            edLength->setText(QStringLiteral("6"));
        } else {
            // Only the first row is used: of a key over several columns, the one in first
            // position.
            edPolje->setText(quKey.FieldAsString(0));
            edPK->setText(quKey.FieldAsString(1));
            edType->setText(quKey.FieldAsString(2));
            edLength->setText(quKey.FieldAsString(3));
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
}

TfmGenReplProc::Entry TfmGenReplProc::razcleniVrstico(const QString &line, bool *minus)
{
    *minus = line.startsWith(u'-');
    // The sign is dropped and up to 100 characters are kept. Three names as long as isName allows,
    // 32 characters with their quotes, and two spaces make 98 and fit.
    QString rest = line.mid(1, 100);
    // Takes the text up to the next space and skips further spaces: from -PRODAJA KUPEC ID it
    // yields PRODAJA, then KUPEC, and ID is left as the column. When the text has run out it
    // returns an empty part.
    auto cut = [&rest] {
        const int at = rest.indexOf(u' ');
        const QString part = at < 0 ? rest : rest.left(at);
        rest = at < 0 ? QString() : rest.mid(at + 1);
        while (rest.startsWith(u' '))
            rest.remove(0, 1);
        return part;
    };
    Entry e;
    e.owner = cut();
    e.table = cut();
    // The column is the whole remainder, so trailing spaces and a carriage return have to be taken
    // off, or comparisons with dictionary names would fail.
    while (rest.endsWith(u' ') || rest.endsWith(u'\r'))
        rest.chop(1);
    e.column = rest;
    return e;
}

void TfmGenReplProc::edTabelaExit()
{
    // Cleared before anything else: a message box opened below can take the focus from the edit
    // and cause another editingFinished, which must not start a second load.
    m_tabelaChanged = false;
    meBeri->clear();
    if (!namesValid())
        return;
    preberiKljuc();
    aIzbMinus.clear();
    aIzbPlus.clear();
    QFile f(fileName(QStringLiteral(".rpl")));
    if (!f.open(QIODevice::ReadOnly))
        return;
    meBeri->setPlainText(platform::fromAnsi(f.readAll()));
    // Passing the text through the editor leaves plain line feeds, whatever the file used.
    // writeFile ends the text with a line break, so the last piece is empty and is skipped.
    for (const QString &line : meBeri->toPlainText().split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        bool minus = false;
        const Entry e = razcleniVrstico(line, &minus);
        (minus ? aIzbMinus : aIzbPlus) << e;
    }
}

bool TfmGenReplProc::typeMatches(const QString &type, const QString &precision) const
{
    // The key's type is the text searched in, so widening it lets CHAR and VARCHAR2 refer to each
    // other: for a VARCHAR2 key of length 20 a CHAR column of 20 passes, a VARCHAR2 column of 30
    // does not. Lengths are compared as text.
    QString types = edType->text();
    if (types == u"CHAR" || types == u"VARCHAR2")
        types = QStringLiteral("CHAR,VARCHAR2");
    return types.contains(type) && precision == edLength->text();
}

bool TfmGenReplProc::isKeyTable(const Entry &e) const
{
    return e.owner == edLastnik->text() && e.table == edTabela->text();
}

void TfmGenReplProc::btRefreshClick()
{
    if (!namesValid())
        return;
    preberiKljuc();
    try {
        ora::TOracleQuery quKolone;
        quKolone.SetSession(&main.osOracle);
        // The first half takes the columns of foreign keys on this primary key, whatever their
        // owner; the second takes columns that merely share the key column's name, under the
        // listed owners. Union merges those found by both.
        quKolone.SetSQL(QStringLiteral(
            "select cc.owner, cc.table_name, cc.column_name, tc.data_type, nvl(tc.data_precision, tc.data_length) "
            "from all_constraints c, all_cons_columns cc, all_tab_columns tc "
            "where c.constraint_type = 'R' and c.r_owner = :lastnik and c.r_constraint_name = :kljuc "
            "and cc.owner = c.owner and cc.constraint_name = c.constraint_name "
            "and tc.owner = cc.owner and tc.table_name = cc.table_name and tc.column_name = cc.column_name "
            "union "
            "select owner, table_name, column_name, data_type, nvl(data_precision, data_length) from all_tab_columns "
            "where column_name = :kolona and instr(:lastniki, ',' || owner || ',') > 0 "
            "order by 1, 2, 3"));
        for (const char *v : {"lastnik", "kljuc", "kolona", "lastniki"})
            quKolone.DeclareVariable(QLatin1String(v), ora::otString);
        quKolone.SetVariable(QStringLiteral("lastnik"), edLastnik->text());
        quKolone.SetVariable(QStringLiteral("kljuc"), edPK->text());
        quKolone.SetVariable(QStringLiteral("kolona"), edPolje->text());
        quKolone.SetVariable(QStringLiteral("lastniki"), lastniki());
        quKolone.Execute();
        // Emptied only after Execute has succeeded, so a rejected query leaves the present list
        // and grid standing.
        aIzbvse.clear();
        for (; !quKolone.Eof(); quKolone.Next()) {
            const Entry e{quKolone.FieldAsString(0), quKolone.FieldAsString(1), quKolone.FieldAsString(2)};
            // A removal stays in force across refreshes because aIzbMinus is tested here.
            if (isKeyTable(e) || !typeMatches(quKolone.FieldAsString(3), quKolone.FieldAsString(4)) ||
                aIzbMinus.contains(e))
                continue;
            aIzbvse << e;
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
        return;
    }
    // Additions come after the filter, so neither a different type nor an entry in aIzbMinus holds
    // them back; an addition the query also found is not listed twice.
    for (const Entry &e : std::as_const(aIzbPlus))
        if (!e.owner.isEmpty() && !aIzbvse.contains(e))
            aIzbvse << e;
    showList();
}

void TfmGenReplProc::showList()
{
    // Cuts the grid back to its caption row; afterwards grid row n shows aIzbvse[n - 1].
    sgTab->setRowCount(1);
    for (const Entry &e : std::as_const(aIzbvse))
        appendRow(e);
}

void TfmGenReplProc::appendRow(const Entry &e)
{
    const int row = sgTab->rowCount();
    sgTab->setRowCount(row + 1);
    sgTab->setItem(row, 0, new QTableWidgetItem(e.owner));
    sgTab->setItem(row, 1, new QTableWidgetItem(e.table));
    sgTab->setItem(row, 2, new QTableWidgetItem(e.column));
}

void TfmGenReplProc::spDeleteClick()
{
    const int row = sgTab->currentRow();
    // Row 0 is the caption row and -1 means no current cell; neither stands for an entry.
    if (row < 1 || row > aIzbvse.size())
        return;
    // A copy is needed: the loop empties the owner of the matching entry inside aIzbvse, and a
    // reference would change with it in mid-comparison.
    const Entry e = aIzbvse[row - 1];
    aIzbMinus << e;
    // In aIzbPlus the entry stays but with an empty owner, which spSaveClick and btRefreshClick
    // pass over, so a removed addition does not come back.
    for (QList<Entry> *list : {&aIzbvse, &aIzbPlus})
        for (Entry &x : *list)
            if (x == e)
                x.owner.clear();
    // The grid shows the current list row for row: the emptied entry leaves both.
    sgTab->removeRow(row);
    aIzbvse.removeAt(row - 1);
}

void TfmGenReplProc::spInsertClick()
{
    const int row = sgTab->rowCount();
    sgTab->setRowCount(row + 1);
    for (int c = 0; c < 3; ++c)
        sgTab->setItem(row, c, new QTableWidgetItem);
    // Cells instead of rows become selectable and editable while the row is filled in. Insert and
    // Delete are blocked meanwhile, since spSaveInsertClick takes the last row to be the new one.
    sgTab->setSelectionBehavior(QAbstractItemView::SelectItems);
    sgTab->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgTab->setCurrentCell(row, 0);
    spInsert->setEnabled(false);
    spDelete->setEnabled(false);
    spSaveInsert->setEnabled(true);
}

void TfmGenReplProc::spSaveInsertClick()
{
    const int row = sgTab->rowCount() - 1;
    auto cell = [this, row](int c) {
        QTableWidgetItem *i = sgTab->item(row, c);
        return i ? i->text().trimmed().toUpper() : QString();
    };
    const Entry e{cell(0), cell(1), cell(2)};
    // An empty owner is taken as typed (left out of both files); any other name must be one.
    if (!e.owner.isEmpty() && !(isName(e.owner) && isName(e.table) && isName(e.column))) {
        message((main.slovenian() ? QStringLiteral("Neveljavno ime: ") : QStringLiteral("Invalid name: ")) + e.owner +
                    u' ' + e.table + u' ' + e.column,
                common::mtError);
        // Insert mode stays on, so the user can correct the row and save again.
        return;
    }
    for (int c = 0; c < 3; ++c)
        sgTab->item(row, c)->setText(cell(c));
    // aIzbPlus carries the addition into the .rpl file, aIzbvse puts it into the current script;
    // the row is already in the grid, so appendRow is not called.
    aIzbPlus << e;
    aIzbvse << e;
    spInsert->setEnabled(true);
    spDelete->setEnabled(true);
    spSaveInsert->setEnabled(false);
    sgTab->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgTab->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

bool TfmGenReplProc::writeFile(const QString &name)
{
    QFile f(name);
    // Callers put the text into meBeri first. The old content is dropped on opening, line feeds
    // become CR LF, and one line end follows the last line. The flush makes a failed write show up
    // here, where false keeps btPripraviProcClick from announcing success.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(platform::toAnsi(meBeri->toPlainText().replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) < 0 ||
        !f.flush()) {
        message(name + QStringLiteral(": ") + f.errorString(), common::mtError);
        return false;
    }
    return true;
}

void TfmGenReplProc::spSaveClick()
{
    if (!namesValid())
        return;
    // One entry a line, the sign first, for example +PRODAJA RACUN KUPEC_ID, the form
    // razcleniVrstico reads back.
    QStringList lines;
    for (const Entry &e : std::as_const(aIzbMinus))
        if (!e.owner.isEmpty())
            lines << u'-' + e.owner + u' ' + e.table + u' ' + e.column;
    for (const Entry &e : std::as_const(aIzbPlus))
        if (!e.owner.isEmpty())
            lines << u'+' + e.owner + u' ' + e.table + u' ' + e.column;
    meBeri->setPlainText(lines.join(u'\n'));
    writeFile(fileName(QStringLiteral(".rpl")));
}

void TfmGenReplProc::btDodatClick()
{
    if (!namesValid())
        return;
    cbDodatno->clear();
    cbDodatno->show();
    try {
        ora::TOracleQuery quDodatno;
        quDodatno.SetSession(&main.osOracle);
        // The filter is a LIKE pattern: % alone sets no limit on the column name, and an
        // underscore stands for any one character.
        quDodatno.SetSQL(QStringLiteral(
            "select owner, table_name, column_name, data_type, nvl(data_precision, data_length) from all_tab_columns "
            "where instr(:lastniki, ',' || owner || ',') > 0 and column_name like :kolona order by 1, 2, 3"));
        quDodatno.DeclareVariable(QStringLiteral("lastniki"), ora::otString);
        quDodatno.DeclareVariable(QStringLiteral("kolona"), ora::otString);
        quDodatno.SetVariable(QStringLiteral("lastniki"), lastniki());
        quDodatno.SetVariable(QStringLiteral("kolona"), edFilter->text());
        quDodatno.Execute();
        for (; !quDodatno.Eof(); quDodatno.Next()) {
            const Entry e{quDodatno.FieldAsString(0), quDodatno.FieldAsString(1), quDodatno.FieldAsString(2)};
            // What is listed, added or removed already is not offered, so spPrenosClick need not
            // look for duplicates.
            if (isKeyTable(e) || !typeMatches(quDodatno.FieldAsString(3), quDodatno.FieldAsString(4)) ||
                aIzbMinus.contains(e) || aIzbPlus.contains(e) || aIzbvse.contains(e))
                continue;
            auto *item = new QListWidgetItem(e.owner + u' ' + e.table + u' ' + e.column, cbDodatno);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const ora::EOracleError &e) {
        message(e.Message(), common::mtError);
    }
    if (cbDodatno->count() > 0)
        spPrenos->show();
    else
        cbDodatno->hide();
}

void TfmGenReplProc::spPrenosClick()
{
    for (int i = 0; i < cbDodatno->count(); ++i) {
        if (cbDodatno->item(i)->checkState() != Qt::Checked)
            continue;
        bool minus = false;
        // razcleniVrstico drops the first character as the sign, so one is put in front.
        const Entry e = razcleniVrstico(u'+' + cbDodatno->item(i)->text(), &minus);
        aIzbPlus << e;
        aIzbvse << e;
        appendRow(e);
    }
    edFilter->setText(QStringLiteral("%"));
    cbDodatno->clear();
    cbDodatno->hide();
    spPrenos->hide();
}

void TfmGenReplProc::btPripraviProcClick()
{
    if (!namesValid())
        return;
    // Type VARCHAR2 and length 20 declare both variables as VARCHAR2(20). The two values are
    // written exactly as typed, so a text value needs its quotes in the box.
    QStringList lines{QStringLiteral("DECLARE"),
                      QStringLiteral("  stariNiz ") + edType->text() + u'(' + edLength->text() + QStringLiteral("):=") +
                          edOldNiz->text() + u';',
                      QStringLiteral("  noviNiz  ") + edType->text() + u'(' + edLength->text() + QStringLiteral("):=") +
                          edNewNiz->text() + u';',
                      QStringLiteral("BEGIN")};
    // PRODAJA, RACUN and KUPEC_ID give update PRODAJA.RACUN set KUPEC_ID=NoviNiz where
    // KUPEC_ID=stariNiz; and as PL/SQL ignores case, NoviNiz is the noviNiz declared above.
    for (const Entry &e : std::as_const(aIzbvse))
        if (!e.owner.isEmpty())
            lines << QStringLiteral("    update ") + e.owner + u'.' + e.table + QStringLiteral(" set ") + e.column +
                         QStringLiteral("=NoviNiz where ") + e.column + QStringLiteral("=stariNiz;");
    lines << QStringLiteral("END;");
    meBeri->setPlainText(lines.join(u'\n'));
    if (!writeFile(fileName(QStringLiteral(".sql"))))
        return;
    const QString file = edLastnik->text() + u'_' + edTabela->text() + QStringLiteral(".sql");
    message(main.slovenian() ? QStringLiteral("PROCEDURA ") + file + QStringLiteral("  JE KREIRANA !")
                             : QStringLiteral("PROCEDURE ") + file + QStringLiteral("  IS CREATED !"));
}

} // namespace tavo::utilities
