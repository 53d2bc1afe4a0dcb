/*
 * Lets the user describe how one database table is transferred, saves that description as a
 * structure file and creates the exchange DBF that goes with it. Choosing an owner and a table
 * fills a grid with the table's columns, or an existing structure file is parsed by the main
 * window and fills the same grid. Preparing turns the marked rows into the structure text and, in
 * parallel, into the DBF field list; saving writes the first to disk and hands the second to
 * kreirajDBF. TNastaviOsnova carries this flow for both kinds of editor and calls hooks where they
 * differ, and TfmNastavi fills the hooks with the key, the automatic numbering and the lookup
 * checks. Both work on the main window's session, save folder and parsed structure, so the dialog
 * depends on that window's state.
 */
#include "refresh/exports/nastavi.h"

#include "common/dialoghooks.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfsui.h"
#include "refresh/exports/splosno.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tavo::refresh {

namespace {

QPushButton *gumb(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The box accepts typed text, and NoInsert keeps that text out of its list, so the list holds just
// what the code put there.
QComboBox *izbira(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

const QString kPlus = QStringLiteral("+");

} // namespace

// Creates the controls and their connections but lays out only the preview page. The controls on
// tabNastavi are left for the derived class to place, because it adds its own among them.
TNastaviOsnova::TNastaviOsnova(TfmRFS &fmRFS, bool master, QWidget *parent)
    : QDialog(parent), fm(fmRFS), m_master(master)
{
    setModal(true);
    pcNastavi = new QTabWidget(this);
    pcNastavi->setObjectName(QStringLiteral("pcNastavi"));
    tabNastavi = new QWidget;
    tabNastavi->setObjectName(QStringLiteral("tabNastavi"));
    tabPregled = new QWidget;
    tabPregled->setObjectName(QStringLiteral("tabPregled"));
    pcNastavi->addTab(tabNastavi, QStringLiteral("Kreiranje strukture"));
    pcNastavi->addTab(tabPregled, QStringLiteral("Pregled strukturne datoteke"));

    edStrFile = new QLineEdit(tabNastavi);
    edStrFile->setObjectName(QStringLiteral("edStrFile"));
    edStrFile->setReadOnly(true);
    spOpenFile = new QToolButton(tabNastavi);
    spOpenFile->setObjectName(QStringLiteral("spOpenFile"));
    spOpenFile->setText(QStringLiteral("..."));
    cbUpor = izbira(tabNastavi, "cbUpor");
    cbTabele = izbira(tabNastavi, "cbTabele");
    // The hundred rows are only a start: cbTabeleChange and spOpenFileClick set the row count to
    // the number of columns they show.
    sgCol = new QTableWidget(100, kStolpcev, tabNastavi);
    sgCol->setObjectName(QStringLiteral("sgCol"));
    sgCol->setHorizontalHeaderLabels({QStringLiteral("PR"), QStringLiteral("UPD"), QStringLiteral("Kolona"),
                                      QStringLiteral("Tip"), QStringLiteral("Dol"), QStringLiteral("Dec"),
                                      QStringLiteral("Null"), QStringLiteral("odv-kolona"), QStringLiteral("odv-tabela")});
    btPripravi = gumb(tabNastavi, "btPripravi", QStringLiteral("Pripravi"));
    btIzhod1 = gumb(tabNastavi, "btIzhod1", QStringLiteral("Izhod"));

    meStr = new QPlainTextEdit(tabPregled);
    meStr->setObjectName(QStringLiteral("meStr"));
    btShrani = gumb(tabPregled, "btShrani", QStringLiteral("Shrani"));
    btIzhod = gumb(tabPregled, "btIzhod", QStringLiteral("Izhod"));
    auto *pv = new QVBoxLayout(tabPregled);
    pv->addWidget(meStr);
    auto *pb = new QHBoxLayout;
    pb->addStretch();
    pb->addWidget(btShrani);
    pb->addWidget(btIzhod);
    pv->addLayout(pb);

    auto *l = new QVBoxLayout(this);
    l->addWidget(pcNastavi);
    resize(900, 600);

    // Entering and leaving the two boxes is caught through the event filter, because the owner
    // must be normalised on leaving and the table list loaded on entering.
    cbUpor->installEventFilter(this);
    cbTabele->installEventFilter(this);
    connect(spOpenFile, &QToolButton::clicked, this, [this] { runGuarded([this] { spOpenFileClick(); }); });
    // This signal also comes with each typed character, so the grid follows the text. While the
    // name is incomplete and matches no table, the grid shows a single blank row.
    connect(cbTabele, &QComboBox::currentTextChanged, this, [this] { runGuarded([this] { cbTabeleChange(); }); });
    connect(sgCol, &QTableWidget::cellClicked, this, &TNastaviOsnova::sgColClick);
    connect(btPripravi, &QPushButton::clicked, this, [this] { runGuarded([this] { btPripraviClick(); }); });
    connect(btShrani, &QPushButton::clicked, this, [this] { runGuarded([this] { btShraniClick(); }); });
    connect(btIzhod, &QPushButton::clicked, this, &QDialog::reject);
    connect(btIzhod1, &QPushButton::clicked, this, &QDialog::reject);
}

bool TNastaviOsnova::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == cbUpor)
        runGuarded([this] { cbUporExit(); });
    else if (event->type() == QEvent::FocusIn && watched == cbTabele)
        runGuarded([this] { cbTabeleEnter(); });
    else if (event->type() == QEvent::FocusOut && watched == cbTabele)
        cbTabeleExit();
    // The event is passed on after the handlers have run, so the boxes still do their own focus
    // handling.
    return QDialog::eventFilter(watched, event);
}

// Resets the owner state and loads the user names. It needs the controls to exist, and it wipes
// the current owner, so a default owner has to be set after this call.
void TNastaviOsnova::FormCreate()
{
    trenUser.clear();
    trenTabeleUser.clear();
    pcNastavi->setCurrentWidget(tabNastavi);
    ora::TOracleQuery quUser;
    quUser.SetSession(&fm.osOracle);
    quUser.SQL() = QStringList{QStringLiteral("select username from all_users"), QStringLiteral("order by userName")};
    QStringList users;
    for (quUser.Execute(); !quUser.Eof(); quUser.Next())
        users << quUser.FieldAsString(0);
    const QSignalBlocker block(cbUpor);
    cbUpor->addItems(users);
    // Filling an empty combo box makes its first entry current, so the selection is removed again;
    // otherwise the first user would look chosen.
    cbUpor->setCurrentIndex(-1);
}

// A cell that was never written, or was wiped by clearContents, has no item at all and reads as
// empty text. Callers can therefore test cells without checking for null.
QString TNastaviOsnova::cell(int row, int column) const
{
    const QTableWidgetItem *i = sgCol->item(row, column);
    return i ? i->text() : QString();
}

// Reuses the item if the cell has one and creates it otherwise; the grid owns the items given to
// it.
void TNastaviOsnova::setCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *i = sgCol->item(row, column))
        i->setText(text);
    else
        sgCol->setItem(row, column, new QTableWidgetItem(text));
}

// The one test for whether a row takes part in the transfer. The name is checked too, so a blank
// filler row cannot count.
bool TNastaviOsnova::prenese(int row) const
{
    return cell(row, kPR) == kPlus && !cell(row, kKolona).isEmpty();
}

// The owner is compared exactly in the dictionary queries, and Oracle keeps unquoted names in
// upper case, so typed text is raised first. trenUser is what cbTabeleEnter later uses to load the
// tables.
void TNastaviOsnova::cbUporExit()
{
    cbUpor->setEditText(cbUpor->currentText().toUpper());
    trenUser = cbUpor->currentText();
}

void TNastaviOsnova::cbTabeleEnter()
{
    // The list is loaded once per owner: trenTabeleUser remembers whose tables are in the box, so
    // going back into it without changing the owner runs no query.
    if (trenUser == trenTabeleUser)
        return;
    trenTabeleUser = trenUser;
    ora::TOracleQuery quTables;
    quTables.SetSession(&fm.osOracle);
    quTables.SQL() = QStringList{QStringLiteral("select table_name from all_tables where owner=:upor"),
                                 QStringLiteral("order by table_name")};
    quTables.DeclareVariable(QStringLiteral("upor"), ora::otString);
    quTables.SetVariable(QStringLiteral("upor"), trenUser);
    QStringList tables;
    for (quTables.Execute(); !quTables.Eof(); quTables.Next())
        tables << quTables.FieldAsString(0);
    // Clearing and refilling would otherwise emit text changes and run cbTabeleChange for passing
    // values. The typed text is put back, so the grid still matches it.
    const QSignalBlocker block(cbTabele);
    const QString text = cbTabele->currentText();
    cbTabele->clear();
    cbTabele->addItems(tables);
    cbTabele->setEditText(text);
}

void TNastaviOsnova::cbTabeleExit()
{
    const QString upper = cbTabele->currentText().toUpper();
    if (upper != cbTabele->currentText()) {
        const QSignalBlocker block(cbTabele);
        cbTabele->setEditText(upper);
    }
}

// Rebuilds the grid from the dictionary for the owner and table now in the boxes and proposes
// marks, key and numbering. Marks set by hand before are lost. The hooks run in a fixed order:
// predStolpci once, naStolpec per column, poStolpcih once at the end.
void TNastaviOsnova::cbTabeleChange()
{
    const QString owner = cbUpor->currentText();
    const QString table = cbTabele->currentText();
    ora::TOracleQuery quCol;
    quCol.SetSession(&fm.osOracle);
    quCol.SQL() = QStringList{QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela"),
                              QStringLiteral("order by column_id")};
    quCol.DeclareVariable(QStringLiteral("upor"), ora::otString);
    quCol.DeclareVariable(QStringLiteral("tabela"), ora::otString);
    quCol.SetVariable(QStringLiteral("upor"), owner);
    quCol.SetVariable(QStringLiteral("tabela"), table);

    // The id column: "SIFRA" + the three characters from the table name's
    // first digit (the master/detail editor: from position 3).
    QString code;
    if (m_master) {
        code = table.mid(2, 3);
    } else {
        for (qsizetype i = 0; i < table.size(); ++i)
            if (table[i].isDigit()) {
                // For KA007PAR the first digit is at index 2 and the code is "007", giving
                // SIFRA007 and STAT_007. A digit that is the last character gives no code, and the
                // search stops there as well.
                if (i < table.size() - 1)
                    code = table.mid(i, 3);
                break;
            }
    }
    const QString sifra = code.isEmpty() ? QString() : QStringLiteral("SIFRA") + code;
    const QString stat = code.isEmpty() ? QString() : QStringLiteral("STAT_") + code;
    // Replication changes the proposed marks only in the general editor; the master/detail editor
    // ignores it.
    const bool repl = fm.currReplikacija && !m_master;

    sgCol->clearContents();
    predStolpci();
    int row = 0;
    QString keyProposal;
    for (quCol.Execute(); !quCol.Eof(); quCol.Next(), ++row) {
        const QString name = quCol.FieldAsString(QStringLiteral("COLUMN_NAME"));
        const QString type = quCol.FieldAsString(QStringLiteral("DATA_TYPE"));
        const bool hasPrecision = !quCol.FieldIsNull(QStringLiteral("DATA_PRECISION"));
        const qlonglong scale =
            quCol.FieldIsNull(QStringLiteral("DATA_SCALE")) ? 0 : quCol.FieldAsInteger(QStringLiteral("DATA_SCALE"));
        // The width is counted in characters of text. A number with decimals gets one more for the
        // decimal point: precision 10 with scale 2 gives 11, precision 5 with scale 0 stays 5. A
        // number without a declared precision falls through to DATA_LENGTH.
        QString dol;
        if (hasPrecision)
            dol = QString::number(quCol.FieldAsInteger(QStringLiteral("DATA_PRECISION")) + (scale >= 1 ? 1 : 0));
        else if (type == u"DATE")
            dol = m_master ? QStringLiteral("10") : QStringLiteral("19");
        else
            dol = quCol.FieldAsString(QStringLiteral("DATA_LENGTH"));
        // Tables with more columns than the grid has rows extend it as they are read.
        if (row >= sgCol->rowCount())
            sgCol->setRowCount(row + 1);
        setCell(row, kKolona, name);
        setCell(row, kTip, type);
        setCell(row, kDol, dol);
        setCell(row, kDec, quCol.FieldAsString(QStringLiteral("DATA_SCALE")));
        setCell(row, kNull, quCol.FieldAsString(QStringLiteral("NULLABLE")));
        const bool ipl = !name.isEmpty() && QStringLiteral("DATUMIPL,USER_IPL").contains(name);
        // The later tests override this first mark, so their order matters. For KA007PAR without
        // replication, SIFRA007, STAT_007, DATUMIPL and USER_IPL start unmarked and other columns
        // such as CODE_007 get the plus. With replication only SIFRA007 stays unmarked.
        QString mark = ipl && !repl ? QString() : kPlus;
        if (!sifra.isEmpty() && name == sifra && (!m_master || type == u"NUMBER"))
            mark.clear();
        if (!m_master && !stat.isEmpty() && name == stat)
            mark = repl ? kPlus : QString();
        setCell(row, kPR, mark);
        setCell(row, kUPD, mark);
        // The first column is the fallback key. Each CODE_ column replaces the proposal, so with
        // several of them the last one read wins.
        if (row == 0 || name.startsWith(QStringLiteral("CODE_")))
            keyProposal = name + u' ' + type;
        // The column is offered for automatic numbering only if it is the table's own id and
        // numeric.
        naStolpec(name, !sifra.isEmpty() && name == sifra && type == u"NUMBER");
    }
    // Cuts off the rows left from a wider table. One row is kept even when nothing was found, and
    // it is blank.
    sgCol->setRowCount(std::max(row, 1));
    if (row == 0)
        sgCol->clearContents();
    poStolpcih(table, sifra, keyProposal);
}

// Keeps the two marks consistent: a column can be updated only if it is transferred. Clearing PR
// therefore clears UPD, and setting UPD sets PR, while setting PR or clearing UPD leaves the other
// mark alone. Rows without a column name do not react.
void TNastaviOsnova::sgColClick(int row, int column)
{
    if (cell(row, kKolona).isEmpty())
        return;
    if (column == kPR) {
        const bool on = cell(row, kPR) != kPlus;
        setCell(row, kPR, on ? kPlus : QString());
        if (!on)
            setCell(row, kUPD, QString());
    } else if (column == kUPD) {
        const bool on = cell(row, kUPD) != kPlus;
        setCell(row, kUPD, on ? kPlus : QString());
        if (on)
            setCell(row, kPR, kPlus);
    }
}

QString TNastaviOsnova::imeDBF() const
{
    return m_master ? imeDoPike(cbTabele->currentText(), true) : cbTabele->currentText();
}

// Builds the structure text and the DBF field list from the same marked rows in one pass, so the
// two agree in content and order. The result is shown on the preview page.
void TNastaviOsnova::btPripraviClick()
{
    // A structure needs its table and at least one column to transfer;
    // without them the file would name no table ("TABELA=.").
    if (cbTabele->currentText().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Tabela ni izbrana: izberi uporabnika in tabelo."));
        return;
    }
    // This has to come before the check for marked columns, because it marks the key columns
    // itself; a structure whose only columns are its key is then accepted.
    pripraviKljuc();
    bool prenos = false;
    for (int row = 0; row < sgCol->rowCount() && !prenos; ++row)
        prenos = prenese(row);
    if (!prenos) {
        ShowMessage(QStringLiteral("Nobena kolona ni označena za prenos (PR)."));
        return;
    }
    QStringList text = glava();
    text << QStringLiteral("STRUKTURA");
    prAStr.clear();
    // In the general editor each exchange file starts with this one-character field, ahead of the
    // table's columns.
    if (!m_master)
        prAStr << tipDBFStruktura{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0};
    for (int row = 0; row < sgCol->rowCount(); ++row) {
        if (!prenese(row))
            continue;
        text << vrsticaStolpca(row);
        // The dictionary type is kept apart because tip is handed to prirediTip for mapping, and
        // the sign test below needs the type as it stands in the grid. An empty decimals cell
        // reads as 0, so such a NUMBER gets the extra place too.
        const QString original = cell(row, kTip);
        QString tip = original;
        int dolz = cell(row, kDol).toInt();
        int dec = cell(row, kDec).toInt();
        prirediTip(tip, dolz, dec, m_master ? TipMapping::MasterDetail : TipMapping::Splosna);
        // Room for the sign of a whole number, as the exchange files of the
        // dictionary have it.
        if ((original == u"NUMBER" || original == u"INTEGER") && cell(row, kDec).toInt() == 0)
            dolz += 1;
        prAStr << tipDBFStruktura{cell(row, kKolona), tip, dolz, dec};
    }
    // This is the index of the last field, not the count. With POPRAVI and three columns the list
    // has four fields, prPoz is 3, and btShraniClick passes 4.
    prPoz = int(prAStr.size()) - 1;
    meStr->setPlainText(text.join(u'\n'));
    preveriOdvisne();
    pcNastavi->setCurrentWidget(tabPregled);
    // With replication the general editor goes straight on to saving, though the user is still
    // asked for the file name.
    if (!m_master && fm.currReplikacija)
        btShraniClick();
}

// Saves the preview text as it stands, including changes typed into it. The DBF is built from the
// field list of the last preparation, so such changes do not reach it.
void TNastaviOsnova::btShraniClick()
{
    predShranjevanjem();
    const QString file = common::askFileName(
        this, {true, QStringLiteral("Shrani strukturo"), rfsDir(fm.currSaveDir),
               m_master ? QStringLiteral("Strukture Master/Detail (*.mst)") : QStringLiteral("Strukture (*.str)"),
               m_master ? QStringLiteral("mst") : QStringLiteral("str"), cbTabele->currentText()});
    bool saved = false;
    if (!file.isEmpty()) {
        fm.nastaviSaveDir(platform::splitPath(file).folder);
        QFile f(file);
        // The editor's line breaks become CR LF, with one after the last line too, and the text is
        // converted to the ANSI code page.
        const QByteArray bytes = platform::toAnsi(meStr->toPlainText().split(u'\n').join(QStringLiteral("\r\n"))
                                                  + QStringLiteral("\r\n"));
        // A failed open, a short write and a failed flush all end in the exception, which leaves
        // before the DBF is created and keeps the dialog open.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            throw dbf::EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(file, f.errorString()));
        saved = true;
    }
    // The exchange file is made whether or not the structure was saved.
    kreirajDBF(fm, rfsPath(fm.currSaveDir, imeDBF()), prAStr, prPoz + 1);
    // After a cancelled file dialog the editor stays open, so the structure can still be saved.
    if (saved)
        accept();
}

// Loads a structure file through the main window's parser and rebuilds the boxes and the grid from
// the parsed result, without asking the database for the columns.
void TNastaviOsnova::spOpenFileClick()
{
    const QString file = common::askFileName(
        this, {false, QStringLiteral("Strukturna datoteka"), rfsDir(fm.currSaveDir),
               m_master ? QStringLiteral("Strukture Master/Detail (*.mst)") : QStringLiteral("Strukture (*.str)"),
               m_master ? QStringLiteral("mst") : QStringLiteral("STR"), QString()});
    if (file.isEmpty())
        return;
    fm.nastaviSaveDir(platform::splitPath(file).folder);
    edStrFile->setText(file);
    // The old structure is emptied before the new lines are parsed, so columns and keys of a
    // longer earlier file cannot remain behind the new ones.
    fm.izprazniStrukturo();
    const QStringList lines = preberiVrstice(file);
    meStr->setPlainText(lines.join(u'\n'));
    fm.meDyn->SetLines(lines);
    QCoreApplication::processEvents();
    fm.razcleniStrukturo();
    {
        // Without the blockers, setting the table name would run cbTabeleChange and overwrite the
        // grid with the dictionary's columns. The value is split at its first dot; without a dot
        // it is all table name and the owner box is emptied.
        const QSignalBlocker b1(cbUpor), b2(cbTabele);
        const QString value = fm.tabela.trimmed();
        if (value.contains(u'.')) {
            cbUpor->setEditText(value.left(value.indexOf(u'.')).trimmed());
            cbTabele->setEditText(value.mid(value.indexOf(u'.') + 1).trimmed());
        } else {
            cbUpor->setEditText(QString());
            cbTabele->setEditText(value);
        }
    }
    // The owner was set here without the box losing focus, so cbUporExit has not run. Taking it
    // over lets the next cbTabeleEnter load this owner's tables.
    if (!m_master)
        trenUser = cbUpor->currentText();
    // The column array has a fixed size, and the first entry without a name ends the list.
    int n = 0;
    while (n < TRfsContext::kMaxKolon && !fm.aKolone[size_t(n)].imePolja.isEmpty())
        ++n;
    sgCol->clearContents();
    sgCol->setRowCount(std::max(n, 1));
    for (int row = 0; row < n; ++row) {
        const tipKolone &c = fm.aKolone[size_t(row)];
        // The file lists only transferred columns, so each row read from it gets the PR mark; UPD
        // comes from the file.
        setCell(row, kPR, kPlus);
        setCell(row, kUPD, c.update ? kPlus : QString());
        setCell(row, kKolona, c.imePolja);
        setCell(row, kTip, c.tipPolja);
        setCell(row, kDol, QString::number(c.dolzina));
        if (c.tipPolja == u"NUMBER")
            setCell(row, kDec, QString::number(c.decMest));
        else if (c.tipPolja == u"DATE")
            setCell(row, kDec, m_master ? QStringLiteral("10") : QStringLiteral("19"));
        setCell(row, kOdvKolona, c.mKolona);
        setCell(row, kOdvTabela, c.mTabela);
    }
    poOdpiranju(file);
}

// --- the general editor ---

TfmNastavi::TfmNastavi(TfmRFS &fmRFS, QWidget *parent) : TNastaviOsnova(fmRFS, false, parent)
{
    setObjectName(QStringLiteral("fmNastavi"));
    setWindowTitle(QStringLiteral("Nastavi strukturo prenosa"));
    meKljuc = new QPlainTextEdit(tabNastavi);
    meKljuc->setObjectName(QStringLiteral("meKljuc"));
    cbAuto = izbira(tabNastavi, "cbAuto");
    laSekvenca = new QLabel(QStringLiteral("Sekvenca"), tabNastavi);
    laSekvenca->setObjectName(QStringLiteral("laSekvenca"));
    meAuto = new QPlainTextEdit(tabNastavi);
    meAuto->setObjectName(QStringLiteral("meAuto"));

    auto *file = new QHBoxLayout;
    file->addWidget(edStrFile);
    file->addWidget(spOpenFile);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Strukturna datoteka:"), file);
    form->addRow(QStringLiteral("Uporabnik:"), cbUpor);
    form->addRow(QStringLiteral("Tabela:"), cbTabele);
    auto *side = new QFormLayout;
    side->addRow(QStringLiteral("Ključ:   (polje tip)"), meKljuc);
    side->addRow(new QLabel(QStringLiteral("Auto številčenje :"), tabNastavi));
    side->addRow(QStringLiteral("Polje:"), cbAuto);
    side->addRow(laSekvenca, meAuto);
    auto *middle = new QHBoxLayout;
    middle->addWidget(sgCol, 3);
    middle->addLayout(side, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btPripravi);
    buttons->addWidget(btIzhod1);
    auto *v = new QVBoxLayout(tabNastavi);
    v->addLayout(form);
    v->addLayout(middle);
    v->addLayout(buttons);

    cbAuto->installEventFilter(this);
    connect(cbAuto, &QComboBox::currentTextChanged, this, &TfmNastavi::cbAutoChange);
    connect(cbAuto->lineEdit(), &QLineEdit::editingFinished, this, &TfmNastavi::cbAutoExit);
    cbAutoChange();

    // Loading the users comes after the layout and before the default owner, because FormCreate
    // clears both the selection and trenUser. cbUporExit then takes the default over as if it had
    // been typed.
    FormCreate();
    {
        const QSignalBlocker block(cbUpor);
        cbUpor->setEditText(fm.currOwner);
    }
    if (!fm.currOwner.isEmpty())
        cbUporExit();
}

// The sequence text matters only when a numbering column is named, so its label and editor are
// hidden while the box is blank.
void TfmNastavi::cbAutoChange()
{
    const bool on = !cbAuto->currentText().trimmed().isEmpty();
    laSekvenca->setVisible(on);
    meAuto->setVisible(on);
}

// A numbered column gets its value from the sequence and so cannot also identify the row. With
// CODE_007 in the key text, choosing CODE_007 here shows the message and empties the box.
void TfmNastavi::cbAutoExit()
{
    const QString column = cbAuto->currentText().trimmed();
    if (column.isEmpty() || !meKljuc->toPlainText().contains(column))
        return;
    ShowMessage(QStringLiteral("Polje za automatsko številčenje ne sme biti v ključu !"));
    cbAuto->setEditText(QString());
    cbAutoChange();
}

void TfmNastavi::predStolpci()
{
    // The signals stay blocked while the list is rebuilt; poStolpcih calls cbAutoChange once when
    // the final text is known.
    const QSignalBlocker block(cbAuto);
    cbAuto->clear();
    cbAuto->setEditText(QString());
}

void TfmNastavi::naStolpec(const QString &name, bool autoColumn)
{
    const QSignalBlocker block(cbAuto);
    // Adding the first item to an empty box also changes its text, so the text is saved and put
    // back. Once SIFRA007 has been set as the numbering column, the columns added after it leave
    // it in place.
    const QString text = cbAuto->currentText();
    cbAuto->addItem(name);
    cbAuto->setEditText(autoColumn ? name : text);
}

// Decides whether automatic numbering is proposed. With the key "CODE_007 VARCHAR2" and the id
// SIFRA007 the id is not in the key, so it stays selected and a block asking for the sequence of
// the table is written.
void TfmNastavi::poStolpcih(const QString &table, const QString &sifra, const QString &keyProposal)
{
    meKljuc->setPlainText(keyProposal);
    // If the id is itself the key, numbering is dropped. A table name without a code arrives with
    // an empty sifra, which any text contains, so it takes this branch too. Old text left in
    // meAuto does no harm, since glava writes it only when a column is named.
    if (keyProposal.contains(sifra)) {
        const QSignalBlocker block(cbAuto);
        cbAuto->setEditText(QString());
    } else {
        meAuto->setPlainText(QStringList{QStringLiteral("begin"), QStringLiteral(":naslednji:="),
                                         QStringLiteral("   darv.getSequence('") + table.toUpper() + QStringLiteral("');"),
                                         QStringLiteral("end;")}
                                 .join(u'\n'));
    }
    cbAutoChange();
}

// Forces each key column to be transferred and never updated, whatever was clicked in the grid. A
// key line is a name and a type separated by a space, and only the name is matched; a name not in
// the grid is passed over.
void TfmNastavi::pripraviKljuc()
{
    const QStringList keys = meKljuc->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (const QString &k : keys) {
        const QString name = k.contains(u' ') ? k.left(k.indexOf(u' ')) : k;
        for (int row = 0; row < sgCol->rowCount(); ++row)
            if (!name.isEmpty() && cell(row, kKolona) == name) {
                setCell(row, kPR, QStringLiteral("+"));
                setCell(row, kUPD, QString());
            }
    }
}

// Writes the head lines of the structure file. KLJUC and AUTO are left out when they are empty,
// and the key lines are joined with commas.
QStringList TfmNastavi::glava() const
{
    QStringList head{QStringLiteral("TABELA=") + cbUpor->currentText() + u'.' + cbTabele->currentText()};
    const QStringList keys = meKljuc->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    if (!keys.isEmpty())
        head << QStringLiteral("KLJUC=") + keys.join(u',');
    // The block has to fit on one line, so its lines are joined without a separator: the proposed
    // text becomes "begin:naslednji:=   darv.getSequence('KA007PAR');end;". A line that needs a
    // space before the next one must carry it itself.
    if (!cbAuto->currentText().isEmpty())
        head << QStringLiteral("AUTO=") + cbAuto->currentText() + u' ' + meAuto->toPlainText().split(u'\n').join(QString());
    return head;
}

// Gives eight comma-separated fields, the sixth always empty. An updated NUMBER column CENA of
// width 5 with 0 decimals and no lookup becomes "CENA,U,INTEGER,5,0,,,". The Null column of the
// grid is not written.
QString TfmNastavi::vrsticaStolpca(int row) const
{
    QString type = cell(row, kTip);
    if (type == u"NUMBER" && (cell(row, kDec) == u"0" || cell(row, kDec).isEmpty()))
        type = QStringLiteral("INTEGER");
    return cell(row, kKolona) + u',' + (cell(row, kUPD) == u"+" ? QStringLiteral("U") : QString()) + u',' + type + u','
           + cell(row, kDol) + u',' + cell(row, kDec) + QStringLiteral(",,") + cell(row, kOdvKolona) + u','
           + cell(row, kOdvTabela);
}

// Checks the lookup tables named in the transferred rows and collects them in prMastStr for
// predShranjevanjem. It only shows messages; the preparation goes on whatever it finds.
void TfmNastavi::preveriOdvisne()
{
    prMastStr.clear();
    int lookups = 0;
    for (int row = 0; row < sgCol->rowCount(); ++row) {
        const QString table = cell(row, kOdvTabela).trimmed();
        if (!prenese(row) || table.isEmpty())
            continue;
        ++lookups;
        prMastStr << table;
        if (odpriTabelo(fm, tmpDataSet, imeDoPike(table, true), QString())) {
            // The column must exist in the lookup file under its own name as well as under the
            // name given in odv-kolona, so both are looked up.
            for (const QString &field : {cell(row, kKolona), cell(row, kOdvKolona)})
                if (tmpDataSet.GetFieldNumberFromName(imeDBFPolja(field)) == 0)
                    ShowMessage(QStringLiteral("MASTER/DETAIL    polje ") + field + QStringLiteral(" NE OBSTAJA!"));
            tmpDataSet.Close();
        } else {
            ShowMessage(QStringLiteral("Pripravi tabelo ") + table + QStringLiteral(" s poljem ") + cell(row, kOdvKolona));
        }
    }
    // Rows are counted, not distinct tables: two columns that use the same lookup table count as
    // two.
    if (lookups > TRfsContext::kMaxOdvisnih)
        ShowMessage(QStringLiteral("PREVEČ MASTER/DETAIL polj (>4)"));
}

// Warns about lookup files still absent from the current save folder, before the file dialog can
// change that folder. Names are matched without regard to case, and saving continues after the
// message.
void TfmNastavi::predShranjevanjem()
{
    QString missing;
    for (const QString &table : prMastStr)
        if (!QFileInfo::exists(dbf::TXBase::FindFileIgnoringCase(
                rfsPath(fm.currSaveDir, imeDoPike(table, true) + QStringLiteral(".dbf")))))
            missing += table + QStringLiteral("\r\n\r\n");
    if (!missing.isEmpty())
        ShowMessage(QStringLiteral("OPOZORILO :\r\n\r\nPotrebno je kreirati Master/Detail tabele :\r\n\r\n") + missing);
}

void TfmNastavi::poOdpiranju(const QString &file)
{
    QStringList keys;
    // Rebuilds the "name type" lines that pripraviKljuc and glava expect, skipping unused entries
    // of the key array.
    for (const tipKljuc &k : fm.aKljuc)
        if (!k.imePolja.isEmpty())
            keys << k.imePolja + u' ' + k.tipPolja;
    meKljuc->setPlainText(keys.join(u'\n'));
    {
        const QSignalBlocker block(cbAuto);
        cbAuto->setEditText(fm.poljeAuto);
    }
    meAuto->setPlainText(fm.sekAuto);
    // The main window's detail switch follows the name of the opened file, in upper or lower case,
    // and is cleared for an ordinary structure.
    fm.cbDetail->setChecked(file.contains(QStringLiteral(".MST"), Qt::CaseInsensitive));
    cbAutoChange();
}

} // namespace tavo::refresh
