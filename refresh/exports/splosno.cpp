/*
 * Builds the export and refresh pages for general tables with their menu entries, and copies an
 * Oracle table into a DBF file. Picking a structure file loads its lines into meDyn, empties the
 * old structure and parses the new one into the members of TfmRFS, which the export then reads.
 * The export opens the DBF, runs the query, empties the file and writes it row by row, with long
 * texts going to a separate store. The script entry points fill the same controls and press the
 * same buttons as a user. Stopping works through the shared flag pKonec, which is cleared at the
 * start of a run.
 */
#include "refresh/exports/splosno.h"

#include "common/dialoghooks.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "platform/paths.h"
#include "refresh/dbf/textlines.h"
#include "refresh/frame/exchangedbf.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/exports/nastavi.h"
#include "refresh/exports/nastmast.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace tavo::refresh {

namespace {

// The parent owns the new widget, so the pointers kept in TfmRFS are valid as long as the page
// exists. The name is read as Latin-1 and must stay plain ASCII.
QLineEdit *polje(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    return e;
}

QPushButton *gumb(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QToolButton *odpri(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("..."));
    return b;
}

// " " + poljeAuto + ",  " + sekAuto, or empty when both are empty.
QString opisAuto(const TfmRFS &fm)
{
    if (fm.poljeAuto.isEmpty() && fm.sekAuto.isEmpty())
        return QString();
    // The separator stays when one part is missing: a field ID without a sequence gives " ID,  ".
    return u' ' + fm.poljeAuto + QStringLiteral(",  ") + fm.sekAuto;
}

// "Shrani" of the export page: the rows of the last export as a text
// listing (Windows-1250, CR LF), one record a line, fields separated by ";".
void shraniIzpisSplosne(TfmRFS &fm)
{
    const QString file = common::askFileName(&fm, {true, QStringLiteral("Shrani"), rfsDir(fm.currSaveDir),
                                              QStringLiteral("*.txt"), QStringLiteral("txt"), QString()});
    if (file.isEmpty())
        return;
    dbf::TXBase &t = fm.taDBF;
    // This is the same table object that pripraviSplosno fills and closes, still set to the file
    // of the last export. The button stays disabled until an export has run to its end.
    t.Open();
    // The whole listing is collected in memory first, so a read error in the DBF leaves an
    // existing text file untouched.
    QByteArray bytes;
    try {
        QStringList names;
        // DBF fields are numbered from 1 to FieldCount inclusive.
        for (int i = 1; i <= t.FieldCount(); ++i)
            names << t.GetFieldName(i);
        bytes += platform::toAnsi(names.join(u';')) + "\r\n";
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            QStringList values;
            for (int i = 1; i <= t.FieldCount(); ++i)
                values << t.GetFieldByNumber(i).trimmed();
            bytes += platform::toAnsi(values.join(u';')) + "\r\n";
        }
    } catch (...) {
        // The table object is shared with the export, so it must not stay open after a failure.
        // The error then goes on to runGuarded around the click.
        t.Close();
        throw;
    }
    t.Close();
    QFile f(file);
    // Opening without the Text flag keeps the CR LF pairs as they were built. QFile buffers its
    // output, so a full disk may show up first in flush, which is why it is checked as well.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        throw dbf::EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(file, f.errorString()));
}

void gradiIzvozno(TfmRFS &fm)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabPrSplosne"));
    fm.tabPrSplosne = page;
    fm.laSplosne = new QLabel(QStringLiteral("Priprava splošnih tabel"), page);
    fm.laSplosne->setObjectName(QStringLiteral("laSplosne"));
    fm.edSplFile = polje(page, "edSplFile", true);
    fm.spGetStr = odpri(page, "spGetStr");
    fm.edSplosnoFilter = polje(page, "edSplosnoFilter");
    fm.edSplosnoFilter->setToolTip(QStringLiteral("WHERE ....    ORDER BY  ...."));
    fm.gbSplosni = new QGroupBox(page);
    fm.gbSplosni->setObjectName(QStringLiteral("gbSplosni"));
    fm.edKljuc = polje(fm.gbSplosni, "edKljuc", true);
    fm.edAutoPolje = polje(fm.gbSplosni, "edAutoPolje", true);
    fm.edPrStevec = polje(fm.gbSplosni, "edPrStevec", true);
    auto *g = new QFormLayout(fm.gbSplosni);
    g->addRow(QStringLiteral("Ključ:"), fm.edKljuc);
    g->addRow(QStringLiteral("Auto:"), fm.edAutoPolje);
    g->addRow(QStringLiteral("Zapisov:"), fm.edPrStevec);
    fm.cbDetail = new QCheckBox(QStringLiteral("Detail tabela"), page);
    fm.cbDetail->setObjectName(QStringLiteral("cbDetail"));
    fm.btPrSplosno = gumb(page, "btPrSplosno", QStringLiteral("Priprava"));
    fm.btPrekini = gumb(page, "btPrekini", QStringLiteral("Prekini"));
    fm.btDBFPregled = gumb(page, "btDBFPregled", QStringLiteral("Pregled DBF"));
    // Shown by btPrSplosnoClick after the first export that ends without an error.
    fm.btDBFPregled->setVisible(false);
    fm.btPrSplosnoShrani = gumb(page, "btPrSplosnoShrani", QStringLiteral("Shrani"));
    // pripraviSplosno enables it as its last steps, when there are rows to list.
    fm.btPrSplosnoShrani->setEnabled(false);

    auto *file = new QHBoxLayout;
    file->addWidget(fm.edSplFile);
    file->addWidget(fm.spGetStr);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Strukturna datoteka:"), file);
    form->addRow(QStringLiteral("Filter:"), fm.edSplosnoFilter);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {fm.btPrSplosno, fm.btPrekini, fm.btDBFPregled, fm.btPrSplosnoShrani})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *v = new QVBoxLayout(page);
    v->addWidget(fm.laSplosne);
    v->addLayout(form);
    v->addWidget(fm.gbSplosni);
    v->addWidget(fm.cbDetail);
    v->addLayout(buttons);
    v->addStretch();
    // The tab widget takes ownership of the page. The tab has no caption; the menu entries bring
    // the page up with showPage.
    fm.pcRFS->addTab(page, QString());

    // An exception must not pass through Qt's signal dispatch, so handlers that can throw run
    // inside runGuarded.
    QObject::connect(fm.spGetStr, &QToolButton::clicked, &fm, [&fm] { runGuarded([&fm] { fm.spGetStrClick(); }); });
    QObject::connect(fm.btPrSplosno, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { fm.btPrSplosnoClick(); }); });
    // Sets the flag and nothing else. The export loop sees it because it lets pending events
    // through every 100 rows and tests pKonec before each row.
    QObject::connect(fm.btPrekini, &QPushButton::clicked, &fm, [&fm] { fm.pKonec = true; });
    QObject::connect(fm.btDBFPregled, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { fm.btDBFPregledClick(); }); });
    QObject::connect(fm.btPrSplosnoShrani, &QPushButton::clicked, &fm,
                     [&fm] { runGuarded([&fm] { shraniIzpisSplosne(fm); }); });
}

void gradiUvozno(TfmRFS &fm)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabOsSplosno"));
    fm.tabOsSplosno = page;
    fm.edOsvFile = polje(page, "edOsvFile", true);
    fm.sbOsvGetStr = odpri(page, "sbOsvGetStr");
    fm.gbOsvOst = new QGroupBox(page);
    fm.gbOsvOst->setObjectName(QStringLiteral("gbOsvOst"));
    // These fields are read-only output: preberiStrukturo fills the key and auto-numbering, and
    // sbOsvGetStrClick clears them together with the counters when another file is chosen.
    fm.edOsvKljuc = polje(fm.gbOsvOst, "edOsvKljuc", true);
    fm.edOsvAuto = polje(fm.gbOsvOst, "edOsvAuto", true);
    fm.edOsSplStevec = polje(fm.gbOsvOst, "edOsSplStevec", true);
    fm.edOsSplNovih = polje(fm.gbOsvOst, "edOsSplNovih", true);
    fm.edOsSplPopr = polje(fm.gbOsvOst, "edOsSplPopr", true);
    fm.edOsSplInsert = polje(fm.gbOsvOst, "edOsSplInsert", true);
    fm.edOsSplUpdate = polje(fm.gbOsvOst, "edOsSplUpdate", true);
    fm.edOsSplError = polje(fm.gbOsvOst, "edOsSplError", true);
    auto *g = new QFormLayout(fm.gbOsvOst);
    g->addRow(QStringLiteral("Ključ:"), fm.edOsvKljuc);
    g->addRow(QStringLiteral("Auto:"), fm.edOsvAuto);
    g->addRow(QStringLiteral("Zapisov:"), fm.edOsSplStevec);
    g->addRow(QStringLiteral("Novih:"), fm.edOsSplNovih);
    g->addRow(QStringLiteral("Različnih:"), fm.edOsSplPopr);
    g->addRow(QStringLiteral("Dodanih:"), fm.edOsSplInsert);
    g->addRow(QStringLiteral("Popravljenih :"), fm.edOsSplUpdate);
    g->addRow(QStringLiteral("Napak:"), fm.edOsSplError);
    fm.cbSamoPregled = new QCheckBox(QStringLiteral("Samo preverjanje"), page);
    fm.cbSamoPregled->setObjectName(QStringLiteral("cbSamoPregled"));
    fm.btOsSplosno = gumb(page, "btOsSplosno", QStringLiteral("Osveži"));
    fm.btOsvPrekini = gumb(page, "btOsvPrekini", QStringLiteral("Prekini"));
    fm.btOsvPrekini->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fm.btOsSplosno);
    buttons->addWidget(fm.btOsvPrekini);
    buttons->addStretch();

    auto *file = new QHBoxLayout;
    file->addWidget(fm.edOsvFile);
    file->addWidget(fm.sbOsvGetStr);
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Osveževanje splošnih tabel:"), page));
    v->addLayout(file);
    v->addWidget(fm.gbOsvOst);
    v->addWidget(fm.cbSamoPregled);
    v->addLayout(buttons);
    v->addStretch();
    fm.pcRFS->addTab(page, QString());
    QObject::connect(fm.btOsSplosno, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { fm.btOsSplosnoClick(); }); });
    // Same flag as on the export page; btOsSplosnoClick clears it before the refresh starts.
    QObject::connect(fm.btOsvPrekini, &QPushButton::clicked, &fm, [&fm] { fm.pKonec = true; });

    QObject::connect(fm.sbOsvGetStr, &QToolButton::clicked, &fm,
                     [&fm] { runGuarded([&fm] { fm.sbOsvGetStrClick(); }); });
}

// Inserts a named action in front of another one. With a null "before", Qt appends the action at
// the end, so an empty menu works too.
QAction *meni(QMenu *menu, QAction *before, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(QLatin1String(name));
    menu->insertAction(before, a);
    return a;
}

} // namespace

// A number as the client wrote it: decimal comma, no trailing zeros of the
// fraction.
static QString stevilo(QString text)
{
    // "12.500" becomes "12,5" and "3.00" becomes "3". The test for a point protects whole numbers:
    // "100" must keep its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        text.replace(u'.', platform::formats::kDecimalSeparator);
    }
    return text;
}

// Gives the text of one query column as it is written to the DBF. NULL becomes an empty string, so
// the two cannot be told apart in the file. Dates and numbers take the client's format; other
// types pass unchanged.
QString besediloStolpca(const ora::TOracleQuery &q, int index)
{
    if (q.FieldIsNull(index))
        return QString();
    switch (q.FieldType(index)) {
    case ora::otDate:
        return platform::formats::dateTimeToStr(q.FieldAsDate(index));
    case ora::otInteger:
    case ora::otFloat:
        return stevilo(q.FieldAsString(index));
    default:
        return q.FieldAsString(index);
    }
}

// Key of one long text in the store. The record number is part of it: the text of column OPIS in
// record 12 ends in ".OPIS.12". Keys therefore fit their rows only while the records keep their
// positions in the DBF.
QString kljucDolgegaBesedila(const QString &dbfName, const QString &column, quint32 recno)
{
    return QStringLiteral("SPL") + imeDoPike(platform::splitPath(dbfName).fileName, true) + u'.' + column + u'.'
           + QString::number(recno);
}

// Reads a whole ANSI text file as lines. The name is matched without regard to case, which matters
// on case-sensitive file systems, while the error message shows the path as it was asked for.
QStringList preberiVrstice(const QString &path)
{
    QFile f(dbf::TXBase::FindFileIgnoringCase(path));
    if (!f.open(QIODevice::ReadOnly))
        throw dbf::EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    return dbf::SplitTextLines(platform::fromAnsi(f.readAll()));
}

// Derives the DBF path from a structure file path, in the same folder. The last four characters
// are dropped unseen, so the path must end in a three-letter extension such as ".str" or ".mst".
QString podatkovniDBF(const QString &strFile, bool detail)
{
    const platform::SplitPath s = platform::splitPath(strFile.left(strFile.size() - 4));
    // Only the file's own name is cut: a folder with a dot must not name
    // another file.
    const QString name = imeDoPike(s.fileName, detail);
    // A name that still contains a point keeps it as its own extension; otherwise ARTIKLI becomes
    // ARTIKLI.DBF.
    return s.folder + name + (name.contains(u'.') ? QString() : QStringLiteral(".DBF"));
}

void zgradiSplosneStrani(TfmRFS &fm)
{
    gradiIzvozno(fm);
    gradiUvozno(fm);

    QMenu *pr = fm.mmPriprava;
    // Taken once, before anything is inserted. Each new entry goes in front of this same action,
    // so the entries stand at the top of the menu in the order of the calls. An empty menu gives
    // null, and they are appended.
    QAction *first = pr->actions().value(0);
    fm.mmPriprSplosno = meni(pr, first, "mmPriprSplosno", QStringLiteral("Splošne tabele"));
    fm.MasterDetailtabele = meni(pr, first, "MasterDetailtabele", QStringLiteral("Master/Detail tabele"));
    fm.MasterDetailtabele->setVisible(false);
    fm.mmKrStrukture = meni(pr, first, "mmKrStrukture", QStringLiteral("Kreiranje strukture za splošne tabele"));
    fm.mmKreiranjeMasterDetailstrukture =
        meni(pr, first, "mmKreiranjeMasterDetailstrukture", QStringLiteral("Kreiranje Master/Detail strukture"));
    QMenu *os = fm.mmOsvezevanje;
    fm.mmOsvSplosne = meni(os, os->actions().value(0), "mmOsvSplosne", QStringLiteral("Splošne tabele"));

    QObject::connect(fm.mmPriprSplosno, &QAction::triggered, &fm, [&fm] {
        fm.laSplosne->setText(QStringLiteral("Priprava splošnih tabel"));
        fm.showPage(fm.tabPrSplosne);
    });
    QObject::connect(fm.MasterDetailtabele, &QAction::triggered, &fm, [&fm] {
        // The tick makes spGetStrClick offer .mst files and makes the export work in detail mode.
        fm.cbDetail->setChecked(true);
        fm.laSplosne->setText(QStringLiteral("Priprava Master/Detail tabel"));
        fm.showPage(fm.tabPrSplosne);
    });
    QObject::connect(fm.mmKrStrukture, &QAction::triggered, &fm, [&fm] {
        runGuarded([&fm] {
            // The dialog lives on the stack for the modal run and is destroyed before its parent,
            // so Qt does not delete it a second time.
            TfmNastavi f(fm, &fm);
            common::showModal(f);
        });
    });
    QObject::connect(fm.mmKreiranjeMasterDetailstrukture, &QAction::triggered, &fm, [&fm] {
        runGuarded([&fm] {
            TfmNastMast f(fm, &fm);
            common::showModal(f);
        });
    });
    QObject::connect(fm.mmOsvSplosne, &QAction::triggered, &fm, [&fm] {
        fm.initLogParam();
        fm.showPage(fm.tabOsSplosno);
    });
}

// Parses what meDyn holds at the moment, so SetLines must come first. The callers here also empty
// the old structure before it.
int TfmRFS::razcleniStrukturo()
{
    return razcleniStrukturo(meDyn->Lines());
}

void TfmRFS::spGetStrClick()
{
    edKljuc->clear();
    if (cbDetail->isChecked()) {
        // The filter and extension are members because sbOsvGetStrClick uses them too: the last
        // choice made here also decides which files the refresh page offers.
        strFilter = QStringLiteral("Strukture (*.mst)");
        strKoncnica = QStringLiteral("mst");
    } else {
        strFilter = QStringLiteral("Strukture (*.str)");
        strKoncnica = QStringLiteral("str");
    }
    const QString file = common::askFileName(this, {false, QStringLiteral("Strukturna datoteka"), rfsDir(currSaveDir),
                                               strFilter, strKoncnica, QString()});
    edSplosnoFilter->clear();
    edPrStevec->clear();
    if (file.isEmpty()) {
        edKljuc->clear();
        edAutoPolje->clear();
        return;
    }
    // Reading comes before the other changes: if the file cannot be opened, the folder, the shown
    // file name and the parsed structure stay as they were.
    meDyn->SetLines(preberiVrstice(file));
    nastaviSaveDir(platform::splitPath(file).folder);
    edSplFile->setText(file);
    izprazniStrukturo();
    razcleniStrukturo();
    gbSplosni->setTitle(tabela);
    btPrSplosno->setEnabled(true);
    QString keys;
    // Unused key slots have an empty name and are skipped. Keys A and B are shown as " A B".
    for (const tipKljuc &k : aKljuc)
        if (!k.imePolja.isEmpty())
            keys += u' ' + k.imePolja;
    edKljuc->setText(keys);
    edAutoPolje->setText(opisAuto(*this));
}

void TfmRFS::sbOsvGetStrClick()
{
    const QString file = common::askFileName(this, {false, QStringLiteral("Strukturna datoteka"), rfsDir(currSaveDir),
                                               strFilter, strKoncnica, QString()});
    // Cancelling leaves the chosen file, its structure and the counters in place.
    if (file.isEmpty())
        return;
    nastaviSaveDir(platform::splitPath(file).folder);
    edOsvFile->setText(file);
    for (QLineEdit *e : {edOsvKljuc, edOsvAuto, edOsSplStevec, edOsSplNovih, edOsSplPopr, edOsSplInsert, edOsSplUpdate,
                         edOsSplError})
        e->clear();
    preberiStrukturo();
}

// Loads the structure named in edOsvFile, which must be filled before the call. Both the file
// button and the script entry point come through here.
void TfmRFS::preberiStrukturo()
{
    meDyn->SetLines(preberiVrstice(edOsvFile->text()));
    QCoreApplication::processEvents();
    izprazniStrukturo();
    razcleniStrukturo();
    gbOsvOst->setTitle(tabela);
    // The part after the first point, at most 100 characters: "LASTNIK.TABELA" gives "TABELA". A
    // name without a point is taken whole.
    currTabela = tabela.contains(u'.') ? tabela.mid(tabela.indexOf(u'.') + 1).left(100) : tabela;
    btOsSplosno->setEnabled(true);
    QStringList keys;
    for (const tipKljuc &k : aKljuc)
        if (!k.imePolja.isEmpty())
            keys << k.imePolja;
    edOsvKljuc->setText(keys.join(QStringLiteral(", ")));
    // Unlike the export page, a sequence without a field is not shown.
    edOsvAuto->setText(poljeAuto.isEmpty() ? QString() : opisAuto(*this));
}

void TfmRFS::btOsSplosnoClick()
{
    if (edOsvFile->text().isEmpty()) {
        ShowMessage(QStringLiteral("Izberi strukturno datoteko"));
        return;
    }
    pKonec = false;
    // Needs the structure to be read already, since currTabela is set by preberiStrukturo. The
    // refresh itself is passed as a callback and runs inside brezProzilcev.
    brezProzilcev(currUser, currTabela, [this] { osveziSplosno(*this); });
}

void TfmRFS::btPrSplosnoClick()
{
    // A stop left over from an earlier run would otherwise end the loop before its first row.
    pKonec = false;
    if (edSplFile->text().isEmpty())
        return;
    edPrStevec->clear();
    // Stays disabled if the export throws, so an incomplete file is not offered for saving.
    btPrSplosnoShrani->setEnabled(false);
    pripraviSplosno(*this);
    btDBFPregled->setVisible(true);
}

// Exports one table named by a script line, with an optional filter in quotes: ARTIKLI "where
// sifra > 5" gives the table ARTIKLI and the filter without its quotes.
void TfmRFS::pripraviSplosnoIzSkripte(const QString &item)
{
    edSplosnoFilter->clear();
    QString table = item;
    if (item.contains(u'"')) {
        // The closing quote must come within 500 characters of the opening one. Without it the
        // filter stays empty and the whole table is selected.
        const QString after = item.mid(item.indexOf(u'"') + 1).left(500);
        const qsizetype close = after.indexOf(u'"');
        const QString filter = close < 0 ? QString() : after.left(close).trimmed();
        table = item.left(item.indexOf(u'"')).trimmed();
        edSplosnoFilter->setText(filter);
    }
    mmPriprSplosno->trigger();
    const QString file = rfsPath(currSaveDir, table + QStringLiteral(".str"));
    edSplFile->setText(file);
    meDyn->SetLines(preberiVrstice(file));
    nastaviSaveDir(platform::splitPath(file).folder);
    izprazniStrukturo();
    razcleniStrukturo();
    gbSplosni->setTitle(tabela);
    // Needed before the click below, because click() does nothing on a disabled button.
    btPrSplosno->setEnabled(true);
    // The click handler runs inside runGuarded, so its errors do not return here as exceptions.
    // The object must exist before the click and is asked afterwards.
    TZajemNapak zajem;
    btPrSplosno->click();
    zajem.preveri();
}

void TfmRFS::osveziSplosnoIzSkripte(const QString &item)
{
    mmOsvSplosne->trigger();
    // Holds until preberiStrukturo replaces it with the table name from the structure file.
    currTabela = item;
    edOsvFile->setText(rfsPath(currSaveDir, item + QStringLiteral(".str")));
    cbSamoPregled->setChecked(false);
    preberiStrukturo();
    // The last two strings repeat the object names given in zgradiSplosneStrani and gradiUvozno;
    // change them together.
    pritisni(QStringLiteral("REFRESH"), item, nullptr, "mmOsvSplosne", "btOsSplosno");
}

// Exports the table of the parsed structure into its DBF. The checks and the query come before the
// file is emptied, so an error up to that point keeps the old rows.
void pripraviSplosno(TfmRFS &fm)
{
    int n = 0;
    // Columns fill the array from the front, so the first empty name ends the list; the bound
    // covers a completely full array.
    while (n < TRfsContext::kMaxKolon && !fm.aKolone[size_t(n)].imePolja.isEmpty())
        ++n;
    // A binary column cannot travel as text.
    for (int i = 0; i < n; ++i) {
        const QString &t = fm.aKolone[size_t(i)].tipPolja;
        if (t == u"BLOB" || t == u"LONG RAW" || t == u"RAW" || t == u"BFILE")
            throw std::runtime_error(QStringLiteral("Stolpca %1 tipa %2 ne morem prenesti")
                                         .arg(fm.aKolone[size_t(i)].imePolja, t)
                                         .toStdString());
    }
    TekIzvoza tek(fm, fm.btPrSplosno);
    const bool detail = fm.cbDetail->isChecked();
    dbf::TXBase &dbf = fm.taDBF;
    // The error path below leaves the table open, so it may still be open from a failed run and
    // must be closed before the name changes.
    if (dbf.Active())
        dbf.Close();
    const QString dbfName = podatkovniDBF(fm.edSplFile->text(), detail);
    dbf.setFilename(dbfName);
    dbf.Open();

    if (fm.p_replikacija) {
        fm.obstajaPolje(fm.strLastnik, fm.strTabela, QStringLiteral("#####"), false);
        if (fm.obstajaPolje(fm.strLastnik, fm.strTabela, QStringLiteral("DATUMIPL"), false)) {
            const QString old = fm.edSplosnoFilter->text();
            // An empty filter gets " where " and an existing one is continued with " and ", so
            // "where sifra > 5" becomes "where sifra > 5 and  datumipl>= ...". The result goes
            // back into the edit field, from which the SQL below is built.
            fm.edSplosnoFilter->setText(old + (old.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and "))
                                        + QStringLiteral(" datumipl>= to_date('")
                                        + fm.najdizadnjiRefresh(fm.tabela.toUpper())
                                        + QStringLiteral("','DD.MM.YYYY HH24:MI')"));
        }
    }

    // The query opens before the file is emptied: a wrong filter loses nothing.
    ora::TOracleQuery q;
    q.SetSession(&fm.osOracle);
    QStringList sql{QStringLiteral("select * from ") + fm.tabela + u' '};
    // The filter brings its own WHERE or ORDER BY and simply follows the table name.
    if (!fm.edSplosnoFilter->text().isEmpty())
        sql << fm.edSplosnoFilter->text();
    q.SQL() = sql;
    q.Execute();

    struct Stolpec
    {
        int index;
        int field;
        bool dolg;
        QString name;
    };
    QList<Stolpec> cols;
    bool dolgi = false;
    for (int i = 0; i < n; ++i) {
        const tipKolone &c = fm.aKolone[size_t(i)];
        const int index = q.FieldIndex(c.imePolja);
        if (index < 0)
            q.FieldAsString(c.imePolja);  // the data layer's error for an unknown column
        // Either source is enough: a column the structure lists under another type still counts as
        // long when the query reports a CLOB or LONG.
        const bool dolg = c.tipPolja == u"CLOB" || c.tipPolja == u"LONG" || q.FieldType(index) == ora::otCLOB
                          || q.FieldType(index) == ora::otLong;
        dolgi = dolgi || dolg;
        cols.append({index, dbf.GetFieldNumberFromName(imeDBFPolja(c.imePolja)), dolg, c.imePolja});
    }
    // The store is fetched and saved only when at least one column is long; otherwise the pointer
    // stays null.
    QStringList *store = dolgi ? &fm.GetFileStringList() : nullptr;
    const int popravi = detail ? 0 : dbf.GetFieldNumberFromName(QStringLiteral("POPRAVI"));

    dbf.DBFZap(0);
    int count = 0;
    try {
        // A stop ends the loop like the end of the data: the rows written so far are kept and the
        // normal closing steps follow.
        for (; !q.Eof() && !fm.pKonec; q.Next()) {
            dbf.AppendBlank();
            if (popravi > 0)
                dbf.PutFieldByNumber(popravi, QStringLiteral("*"));
            for (const Stolpec &c : cols) {
                const QString value = besediloStolpca(q, c.index);
                // A column without a field in the DBF is skipped here, but a long one still
                // reaches the store below.
                if (c.field > 0)
                    dbf.PutFieldByNumber(c.field, value);
                if (c.dolg)
                    shraniVShrambo(*store, kljucDolgegaBesedila(dbfName, c.name, dbf.Recno()), value);
            }
            dbf.Post();
            // Shows 100, 200 and so on. processEvents also delivers a click on the stop button, so
            // a stop can take up to 100 rows to be noticed.
            if (++count % 100 == 0) {
                fm.edPrStevec->setText(QString::number(count));
                QCoreApplication::processEvents();
            }
        }
        q.Close();
    } catch (...) {
        // The rows written so far stay in the file; their texts must be in
        // the store beside them.
        if (store)
            fm.SaveFileStringList();
        throw;
    }
    if (store)
        fm.SaveFileStringList();
    // Shows the exact total: with 250 rows the field still says 200 here.
    fm.edPrStevec->setText(QString::number(count));
    dbf.Close();
    fm.btPrSplosnoShrani->setEnabled(true);
    fm.infoMessage(QStringLiteral("PODATKI SO PRIPRAVLJENI"));
}

} // namespace tavo::refresh
