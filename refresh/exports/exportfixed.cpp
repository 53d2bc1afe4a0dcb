/*
 * Runs four exports that copy rows of Oracle tables into DBF exchange files, and builds the tab
 * pages that start them. An export creates its files anew and opens them into the shared handles
 * of TfmRFS, then holds a TekIzvoza while it runs its queries. A row is gathered completely in a
 * Zapis before it is appended, and the page's counters follow the number of rows written. Filters
 * typed on the page reach the SQL as bound variables, except for the parameter conditions, which
 * are checked and bracketed as SQL text. The AHC export also keeps its XML texts in a string list
 * that is saved when it ends, failed or not.
 */
#include "refresh/exports/exportfixed.h"

#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/formats.h"
#include "refresh/dbf/ibase64.h"
#include "refresh/dbf/textlines.h"
#include "refresh/frame/exchangedbf.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <memory>

namespace tavo::refresh {

namespace {

using ora::TOracleQuery;

// --- reading the database rows ---

// A column's value as text: dates in the program's date format (the time
// only when it is not midnight), everything else as the data layer gives it.
QString vrednost(const TOracleQuery &q, const QString &column)
{
    const int i = q.FieldIndex(column);
    if (i < 0)
        return q.FieldAsString(column);  // raises the data layer's error for an unknown column
    if (q.FieldType(i) != ora::otDate)
        return q.FieldAsString(i);
    // A null date becomes empty text and is never handed to the date formatter.
    return q.FieldIsNull(i) ? QString() : platform::formats::dateTimeToStr(q.FieldAsDate(i));
}

// Only the AHC export passes its dates through here; the parameter export writes DATUMIPL just as
// vrednost returns it.
QString brezPik(const QString &text) { return TRfsContext::izbrisiVse(QStringLiteral("."), text); }

// One exchange row, gathered before it is appended: a column that the query
// lacks fails while the row is read, so the file never keeps a half-filled
// record.
class Zapis
{
public:
    // POPRAVI goes in first, so a row cannot be built without it. Its value is "*" or, in the AHC
    // export with the update box off, empty.
    explicit Zapis(const QString &popravi) { polje(QStringLiteral("POPRAVI"), popravi); }
    // Returns the object itself, so that a whole row can be chained on one temporary, which lives
    // until the closing vpisi has run. Names are not checked for repeats: a field given twice is
    // put twice, in that order.
    Zapis &polje(const QString &name, const QString &value)
    {
        m_polja.append({name, value});
        return *this;
    }
    // The columns' values as text.
    Zapis &besedila(const TOracleQuery &q, std::initializer_list<const char *> columns)
    {
        // One name serves as both the query's column and the field in the DBF, so the two must be
        // spelled alike. A field whose name or value differs from the column goes through polje
        // instead.
        for (const char *c : columns)
            polje(QString::fromLatin1(c), vrednost(q, QString::fromLatin1(c)));
        return *this;
    }
    // The columns' integer values.
    Zapis &cela(const TOracleQuery &q, std::initializer_list<const char *> columns)
    {
        // Differs from besedila in what a null gives: celoStevilo turns it into "0".
        for (const char *c : columns)
            polje(QString::fromLatin1(c), celoStevilo(q, QString::fromLatin1(c)));
        return *this;
    }
    // The order matters: Insert appends the blank record that the puts then fill, and Post
    // completes it. The database is not touched here any more, since the values were collected
    // beforehand.
    void vpisi(dbf::TXBase &dbf) const
    {
        dbf.Insert();
        for (const auto &[name, value] : m_polja)
            dbf.PutFieldByName(name, value);
        dbf.Post();
    }

private:
    // Field name and value, kept in the order they were added and written in that order.
    QList<std::pair<QString, QString>> m_polja;
};

// The query is returned prepared but not executed. A caller whose condition has a varying number
// of variables passes an empty text first, because the helpers that build such a condition declare
// the variables on the query itself; it sets the real SQL afterwards.
std::unique_ptr<TOracleQuery> poizvedba(TfmRFS &fm, const QString &sql)
{
    auto q = std::make_unique<TOracleQuery>();
    q->SetSession(&fm.osOracle);
    q->SetSQL(sql);
    return q;
}

void pokaziStevec(QLineEdit *edit, int count) { edit->setText(QString::number(count)); }

// --- the frame every export shares ---

// Creates the group's exchange files anew and opens them into taDBF, taDBF2
// and taDBF3 in table order. False when one could not be created or opened
// (the builder or odpriTabelo has said so): a file that was not created anew
// must not be opened, or the export would add to the rows of an earlier one.
bool pripraviDatoteke(TfmRFS &fm, const QStringList &tables)
{
    // The position in tables picks the handle, so a group can have three tables at most. Callers
    // rely on this order: the first table is written through taDBF, the second through taDBF2.
    dbf::TXBase *handles[] = {&fm.taDBF, &fm.taDBF2, &fm.taDBF3};
    // An open TXBase holds a lock on its file, so all three handles are released before new files
    // are made, even when the group has only two tables.
    for (dbf::TXBase *h : handles)
        if (h->Active())
            h->Close();
    // All files are created before the first is opened, so a failure at this stage leaves none of
    // the three handles open.
    for (const QString &t : tables)
        if (!generirajDBF(fm, QStringLiteral("DARV"), t))
            return false;
    for (qsizetype i = 0; i < tables.size(); ++i)
        if (!odpriTabelo(fm, *handles[i], tables[i], QString()))
            return false;
    return true;
}

// Comma-separated items of a filter, blanks trimmed; an item that is empty
// or that check refuses ends the export before a row is written.
QStringList elementiFiltra(const QString &filter, const std::function<bool(QString &)> &check, const QString &what)
{
    QStringList items;
    // The item is taken by value because trimming and check both change it. The split keeps empty
    // pieces, so "40,,41" and "40," are refused rather than shortened.
    for (QString item : filter.split(u',')) {
        item = item.trimmed();
        // check may rewrite the item, for instance take its quotes off, so the text as typed is
        // kept for the message.
        const QString shown = item;
        if (item.isEmpty() || !check(item))
            throw ora::EOracleError(0, QStringLiteral("Filter: '%1' ni %2").arg(shown, what));
        items << item;
    }
    return items;
}

// True when the filter restricts nothing: empty, blanks only, or a lone "%". A "%" among other
// items, as in "%,40", does not count and is judged like any other item.
bool vsi(const QString &filter)
{
    const QString f = filter.trimmed();
    return f.isEmpty() || f == u"%";
}

// " in (:name0,:name1,...)" with the variables declared and set.
QString seznamVrednosti(TOracleQuery &q, const QString &name, const QStringList &values, ora::TOracleType type)
{
    // With name "f" and values 40 and 41 this returns " in (:f0,:f1)" and binds both on q, so the
    // text must be used in that same query. The list must not be empty, which elementiFiltra
    // ensures by throwing on an empty item.
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString var = name + QString::number(i);
        marks << u':' + var;
        q.DeclareVariable(var, type);
        // toLongLong gives 0 for text that is no number, so integer values have to be checked
        // before they come here; pripraviObrazce does that in its filter check.
        if (type == ora::otInteger)
            q.SetVariable(var, values[i].toLongLong());
        else
            q.SetVariable(var, values[i]);
    }
    return QStringLiteral(" in (") + marks.join(u',') + u')';
}

// --- SKS ---

// The LIKE patterns of the SKS filter: the text is cut at every ",", each
// piece trimmed; the rest after a cut is at most 100 characters. An empty
// piece stays a pattern (it matches no code). A rest cut short of its
// closing "," is the last pattern: cutting there again would never end.
QStringList vzorciSKS(QString text)
{
    // The added comma lets the last piece be cut like the others: "Z%,P1%,G34" gives Z%, P1% and
    // G34, after which the text is empty and the loop ends. A text that already ends in a comma
    // gets no second one, and an empty filter gives one empty pattern.
    if (!text.endsWith(u','))
        text += u',';
    QStringList patterns;
    do {
        const qsizetype comma = text.indexOf(u',');
        if (comma < 0) {
            patterns << text.trimmed();
            break;
        }
        patterns << text.left(comma).trimmed();
        // The limit applies only to what follows a cut, so the first piece may have any length.
        // Pieces beyond the 100 characters are dropped, and the piece at the limit may be
        // shortened.
        text = text.mid(comma + 1).left(100);
    } while (!text.isEmpty());
    return patterns;
}

// "(sifra000 like :vz0 or ...)" over the patterns, bound in q.
QString pogojVzorcev(TOracleQuery &q, const QStringList &patterns)
{
    // Two patterns give "(sifra000 like :vz0 or sifra000 like :vz1)". The outer brackets are
    // needed because the callers add further conditions with "and", which binds tighter than "or".
    QStringList terms;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        const QString var = QStringLiteral("vz") + QString::number(i);
        terms << QStringLiteral("sifra000 like :") + var;
        q.DeclareVariable(var, ora::otString);
        q.SetVariable(var, patterns[i]);
    }
    return u'(' + terms.join(QStringLiteral(" or ")) + u')';
}

// --- PARAM ---

// An operator's condition is the operator's own SQL and runs with the
// operator's rights. What the export checks is only that it stays inside the
// brackets put around it (pogojOperaterja): outside quoted text its brackets
// balance without closing one it did not open, and it holds no statement
// separator, no comment opener and no quote left open. Empty when it does,
// else why not.
QString pogojUjetVOklepaje(const QString &condition)
{
    // Brackets open at the current position. Checking the count at every step, not just at the
    // end, is what refuses "a=1) or (b=2": its brackets are equal in number, but the first one
    // closes a bracket it did not open.
    int depth = 0;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition[i];
        // Skips quoted text whole, so brackets, semicolons and dashes inside it do not count. In
        // x='a''b' the scan starts at the first quote, steps over the doubled pair in the middle
        // and stops at the last one.
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside quoted text is the quote itself.
            qsizetype j = i + 1;
            for (; j < condition.size(); ++j) {
                if (condition[j] != c)
                    continue;
                if (j + 1 < condition.size() && condition[j + 1] == c)
                    ++j;
                else
                    break;
            }
            // The inner loop reaches the end only when no closing quote was found; such a text
            // would swallow the bracket put after it.
            if (j >= condition.size())
                return QStringLiteral("narekovaj ni zaprt");
            // Leaves i on the closing quote; the loop's own increment then moves past it.
            i = j;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // Refused at once, as the count can no longer be trusted after it has gone below zero.
            if (--depth < 0)
                return QStringLiteral("zaklepaj brez oklepaja");
        } else if (c == u';') {
            return QStringLiteral("ločilo stavkov (;)");
        } else if ((c == u'-' || c == u'/') && i + 1 < condition.size()
                   && condition[i + 1] == (c == u'-' ? u'-' : u'*')) {
            return QStringLiteral("začetek komentarja (") + condition.mid(i, 2) + u')';
        }
    }
    // Brackets still open at the end would take the added closing bracket for their own.
    return depth > 0 ? QStringLiteral("oklepaj brez zaklepaja") : QString();
}

// An operator's condition: a leading WHERE is taken off, and the rest is
// bracketed so that an OR in it cannot reach past the conditions the export
// adds (pogojUjetVOklepaje has refused any that could leave the brackets).
QString pogojOperaterja(QString condition)
{
    // "WHERE sifra007>10" becomes "(sifra007>10)". The word is cut only when it stands alone or a
    // blank or bracket follows, so a name that merely begins with it stays whole. The length test
    // comes first so that character 5 is not read from a text of five.
    condition = condition.trimmed();
    if (condition.startsWith(QStringLiteral("where"), Qt::CaseInsensitive)
        && (condition.size() == 5 || condition[5].isSpace() || condition[5] == u'('))
        condition = condition.mid(5).trimmed();
    return u'(' + condition + u')';
}

} // namespace

// Null becomes "0", not empty text. Zapis uses this for number fields and the AHC export for the
// keys of its long texts, so a number is written the same way in both places.
QString celoStevilo(const TOracleQuery &q, const QString &column)
{
    return q.FieldIsNull(column) ? QStringLiteral("0") : QString::number(q.FieldAsInteger(column));
}

// --- AHC long texts ---

void shraniVShrambo(QStringList &lines, const QString &key, const QString &text)
{
    // The list holds entries parted by an empty line: the first line is key=text, and the lines up
    // to the next empty one continue the text. Storing a key again replaces its entry and moves it
    // to the end.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A continuation line can hold "=" as well, since Base64 pads with it, so it must not be
        // searched for a key.
        if (lines[i].isEmpty() || (i > 0 && !lines[i - 1].isEmpty()))
            continue;  // only the first line of an entry names a key
        const qsizetype eq = lines[i].indexOf(u'=');
        // Compares the whole part before the "=", ignoring letter case, so a key that only begins
        // like another does not match.
        if (eq < 0 || QStringView(lines[i]).left(eq).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !lines[end].isEmpty())
            ++end;
        // Takes the separating empty line along with the entry. In A=x, y, empty, B=z the entry of
        // A has i 0 and end 2, so three lines go and B=z comes first. The min covers a last entry
        // with no empty line after it.
        lines.remove(i, std::min(end + 1, lines.size()) - i);
        // The removal has shifted the lines behind i, so the search stops here after one entry.
        break;
    }
    // The old entry is already gone at this point, so storing an empty text amounts to deleting
    // the key.
    if (text.isEmpty())
        return;
    QStringList block = dbf::SplitTextLines(dbf::Base64EncodeText(text));
    block[0] = key + u'=' + block[0];
    // Without this line a list not ending in an empty one would make the new key line a
    // continuation of the entry before it.
    if (!lines.isEmpty() && !lines.last().isEmpty())
        lines << QString();
    lines << block << QString();
}

namespace {

// --- pages ---

QLineEdit *filter(QWidget *page, const char *name)
{
    // Starts as "%", which vsi reads as no restriction; in the SKS export it goes into the query
    // as a LIKE pattern that matches every code.
    auto *e = new QLineEdit(QStringLiteral("%"), page);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton *gumb(QWidget *page, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, page);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Adds an untitled tab and hands back its empty form through the form reference, so the caller's
// pointer moves on to the new page with each call.
QWidget *stran(TfmRFS &fm, const char *name, const QString &heading, QFormLayout *&form)
{
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(heading, page));
    form = new QFormLayout;
    v->addLayout(form);
    v->addStretch();
    fm.pcRFS->addTab(page, QString());
    return page;
}

void meni(TfmRFS &fm, const char *name, const QString &caption, QWidget *page)
{
    QAction *a = fm.mmPriprava->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    // page is captured by value because the parameter is gone when the menu is used. With fm as
    // the context object the connection ends when fm does.
    QObject::connect(a, &QAction::triggered, &fm, [&fm, page] { fm.showPage(page); });
}

} // namespace

// Holds the window in its busy state for as long as the object lives, so an export keeps it as a
// named local. A null button means there is none to disable.
TekIzvoza::TekIzvoza(TfmRFS &fm, QPushButton *button) : m_fm(fm), m_button(button)
{
    // Must be read before the menus are switched off, so that the destructor restores the state
    // found here instead of always enabling them.
    m_meniji = fm.mmPriprava->menuAction()->isEnabled();
    if (m_button)
        m_button->setEnabled(false);
    fm.omogociMenije(false);
    // Lets the window show the disabled state before the long work begins. The controls are
    // disabled first, so a click still waiting in the queue meets a disabled button.
    QCoreApplication::processEvents();
}

// Runs on an early return and on an exception too, so the handles are closed and the controls come
// back however the export ends.
TekIzvoza::~TekIzvoza()
{
    if (m_button)
        m_button->setEnabled(true);
    m_fm.omogociMenije(m_meniji);
    for (dbf::TXBase *h : {&m_fm.taDBF, &m_fm.taDBF1, &m_fm.taDBF2, &m_fm.taDBF3, &m_fm.taDBF4})
        if (h->Active())
            runGuarded([h] { h->Close(); });
}

// For "42" the key is "XML__00342". The number must be written as celoStevilo writes it, or the
// entry will not match the SIFRAX03 of its exchange row.
QString kljucXmlTeksta(const QString &sifrax03) { return QStringLiteral("XML__003") + sifrax03; }

// Must run before any of the exports, which read their filters from the controls made here and
// write their counts to them. The form pointer f is reused and always belongs to the page created
// last.
void zgradiStraniPripraveFiksnih(TfmRFS &fm)
{
    QFormLayout *f = nullptr;

    fm.tabPripravaSKS = stran(fm, "tabPripravaSKS", QStringLiteral("Priprava sistemskih skupnih šifrantov "), f);
    fm.edFilterSKS = filter(fm.tabPripravaSKS, "edFilterSKS");
    f->addRow(QStringLiteral("Filter:"), fm.edFilterSKS);
    f->addRow(QString(), new QLabel(QStringLiteral("primer:    Z%,P1%,G34"), fm.tabPripravaSKS));
    fm.edGlav = stevec(fm.tabPripravaSKS, "edGlav");
    fm.edVred = stevec(fm.tabPripravaSKS, "edVred");
    f->addRow(QStringLiteral("Glave:"), fm.edGlav);
    f->addRow(QStringLiteral("Vrednosti:"), fm.edVred);
    fm.btPripravaSKS = gumb(fm.tabPripravaSKS, "btPripravaSKS", QStringLiteral("PripravaSKS"));
    f->addRow(fm.btPripravaSKS);

    fm.tabPripravaObr = stran(fm, "tabPripravaObr", QStringLiteral("Priprava izpisnih obrazcev"), f);
    fm.edFilterObr = filter(fm.tabPripravaObr, "edFilterObr");
    f->addRow(QStringLiteral("Filter:"), fm.edFilterObr);
    f->addRow(QString(), new QLabel(QStringLiteral("40,41,42,43,44    ali % za VSE"), fm.tabPripravaObr));
    // Every form row is marked for update whatever this box says.
    fm.cbUpdate = new QCheckBox(QStringLiteral("tudi update"), fm.tabPripravaObr);
    fm.cbUpdate->setObjectName(QStringLiteral("cbUpdate"));
    f->addRow(fm.cbUpdate);
    fm.ed900PrObr = stevec(fm.tabPripravaObr, "ed900PrObr");
    fm.ed901PrObr = stevec(fm.tabPripravaObr, "ed901PrObr");
    fm.ed902PrObr = stevec(fm.tabPripravaObr, "ed902PrObr");
    f->addRow(QStringLiteral("KA900REP:"), fm.ed900PrObr);
    f->addRow(QStringLiteral("KA901RAT:"), fm.ed901PrObr);
    f->addRow(QStringLiteral("KA902RPR:"), fm.ed902PrObr);
    fm.btPripraviObr = gumb(fm.tabPripravaObr, "btPripraviObr", QStringLiteral("Priprava"));
    f->addRow(fm.btPripraviObr);

    fm.tabPripravaParametri = stran(fm, "tabPripravaParametri", QStringLiteral("Priprava parametrov"), f);
    fm.edFilterPar = filter(fm.tabPripravaParametri, "edFilterPar");
    fm.edFIlter107 = filter(fm.tabPripravaParametri, "edFIlter107");
    f->addRow(QStringLiteral("Filter (007):"), fm.edFilterPar);
    f->addRow(QStringLiteral("Filter(107):"), fm.edFIlter107);
    f->addRow(QString(), new QLabel(QStringLiteral("% za VSE, ali  pa cel WHERE pogoj "), fm.tabPripravaParametri));
    fm.cbSamoDef = new QCheckBox(QStringLiteral("Samo default podatki iz PR107PAR"), fm.tabPripravaParametri);
    fm.cbSamoDef->setObjectName(QStringLiteral("cbSamoDef"));
    f->addRow(fm.cbSamoDef);
    fm.ed007PrPar = stevec(fm.tabPripravaParametri, "ed007PrPar");
    fm.ed107PrPar = stevec(fm.tabPripravaParametri, "ed107PrPar");
    fm.ed207PrPar = stevec(fm.tabPripravaParametri, "ed207PrPar");
    f->addRow(QStringLiteral("KA007PAR:"), fm.ed007PrPar);
    f->addRow(QStringLiteral("PR107PAR:"), fm.ed107PrPar);
    f->addRow(QStringLiteral("PR207EXT:"), fm.ed207PrPar);
    fm.btPripravaPar = gumb(fm.tabPripravaParametri, "btPripravaPar", QStringLiteral("Priprava"));
    f->addRow(fm.btPripravaPar);

    fm.tabPrAnaMedHC = stran(fm, "tabPrAnaMedHC", QStringLiteral("Priprava analiz medicinskih podatkov"), f);
    fm.edAHCFilter = filter(fm.tabPrAnaMedHC, "edAHCFilter");
    f->addRow(QStringLiteral("Filter:"), fm.edAHCFilter);
    f->addRow(QString(), new QLabel(QStringLiteral("'POR','AND','BOD'    ali % za VSE"), fm.tabPrAnaMedHC));
    fm.cbAHCUpdate = new QCheckBox(QStringLiteral("tudi update"), fm.tabPrAnaMedHC);
    fm.cbAHCUpdate->setObjectName(QStringLiteral("cbAHCUpdate"));
    // On from the start: the AHC rows carry "*" in POPRAVI unless the operator clears the box.
    fm.cbAHCUpdate->setChecked(true);
    f->addRow(fm.cbAHCUpdate);
    fm.edAHC908 = stevec(fm.tabPrAnaMedHC, "edAHC908");
    fm.edAHCXML = stevec(fm.tabPrAnaMedHC, "edAHCXML");
    f->addRow(QStringLiteral("PR908CXR:"), fm.edAHC908);
    f->addRow(QStringLiteral("I_XML_X03:"), fm.edAHCXML);
    fm.btAHCPriprava = gumb(fm.tabPrAnaMedHC, "btAHCPriprava", QStringLiteral("Priprava"));
    f->addRow(fm.btAHCPriprava);

    meni(fm, "mmPripraviSKS", QStringLiteral("Skupni šifranti"), fm.tabPripravaSKS);
    meni(fm, "mmPripraviObrazci", QStringLiteral("Obrazci"), fm.tabPripravaObr);
    meni(fm, "mmPripraviParametri", QStringLiteral("Parametri"), fm.tabPripravaParametri);
    meni(fm, "AnalizemedpodatkovPrip", QStringLiteral("Analize med.podatkov"), fm.tabPrAnaMedHC);

    // The export is wrapped inside the slot, because an exception must not travel out through Qt's
    // event loop.
    QObject::connect(fm.btPripravaSKS, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { pripraviSKS(fm); }); });
    QObject::connect(fm.btPripraviObr, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { pripraviObrazce(fm); }); });
    QObject::connect(fm.btPripravaPar, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { pripraviParametre(fm); }); });
    QObject::connect(fm.btAHCPriprava, &QPushButton::clicked, &fm, [&fm] { runGuarded([&fm] { pripraviAHC(fm); }); });
}

void pripraviSKS(TfmRFS &fm)
{
    // Cleared before the files are made, so that counts of an earlier run do not stay on the page
    // if this one stops at once.
    fm.edGlav->clear();
    fm.edVred->clear();
    if (!pripraviDatoteke(fm, {QStringLiteral("KA000HED"), QStringLiteral("KG000SS0")}))
        return;
    // Declared before the queries and therefore destroyed after them: the queries are gone by the
    // time the files are closed and the button is enabled. Created only once the files are open,
    // so a return above leaves the controls as they were.
    TekIzvoza tek(fm, fm.btPripravaSKS);
    const QStringList patterns = vzorciSKS(fm.edFilterSKS->text());

    auto heads = poizvedba(fm, QString());
    // In replication mode heads of every type are exported, otherwise only those of type S.
    // Inactive heads are left out in both cases.
    heads->SetSQL(QStringLiteral("select * from darv.ka000hed where ") + pogojVzorcev(*heads, patterns)
                  + QStringLiteral(" and stat_000='1'")
                  + (fm.p_replikacija ? QString() : QStringLiteral(" and type_000='S'"))
                  + QStringLiteral(" order by sifra000"));
    heads->Execute();
    int nHeads = 0;
    for (; !heads->Eof(); heads->Next()) {
        Zapis(QStringLiteral("*"))
            .besedila(*heads, {"SIFRA000", "DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"})
            .vpisi(fm.taDBF);
        ++nHeads;
    }
    heads->Close();
    pokaziStevec(fm.edGlav, nHeads);
    QCoreApplication::processEvents();

    // Values only of system lists, in replication mode too.
    auto values = poizvedba(fm, QString());
    // The patterns are matched against the heads, and they are bound a second time because
    // variables belong to one query. A value whose head is not active is left out even if the
    // value itself is.
    values->SetSQL(QStringLiteral("select * from darv.kg000ss0 where stat_000='1' and sifra000 in "
                                  "(select sifra000 from darv.ka000hed where ")
                   + pogojVzorcev(*values, patterns)
                   + QStringLiteral(" and type_000='S' and stat_000='1') order by sifra000, kljuc000"));
    values->Execute();
    int nValues = 0;
    for (; !values->Eof(); values->Next()) {
        Zapis(QStringLiteral("*")).besedila(*values, {"SIFRA000", "KLJUC000", "OPIS_000", "OPIS1000"}).vpisi(fm.taDBF2);
        ++nValues;
    }
    values->Close();
    pokaziStevec(fm.edVred, nValues);
}

void pripraviObrazce(TfmRFS &fm)
{
    fm.ed900PrObr->clear();
    fm.ed901PrObr->clear();
    fm.ed902PrObr->clear();
    if (!pripraviDatoteke(fm, {QStringLiteral("KA900REP"), QStringLiteral("KA901RAT"), QStringLiteral("KA902RPR")}))
        return;
    TekIzvoza tek(fm, fm.btPripraviObr);

    auto forms = poizvedba(fm, QString());
    QString sql = QStringLiteral("select * from darv.ka900rep where stat_900='1'");
    if (!vsi(fm.edFilterObr->text())) {
        // The item is replaced by the number it was read as, so "040" is bound as 40, while "4a"
        // leaves ok false and is refused. The conversion in seznamVrednosti can then no longer
        // fail.
        const QStringList numbers = elementiFiltra(fm.edFilterObr->text(), [](QString &item) {
            bool ok = false;
            item = QString::number(item.toLongLong(&ok));
            return ok;
        }, QStringLiteral("celo število"));
        sql += QStringLiteral(" and sifra900") + seznamVrednosti(*forms, QStringLiteral("f"), numbers, ora::otInteger);
    }
    forms->SetSQL(sql + QStringLiteral(" order by sifra900"));
    // The two detail queries are set up once and run again for each form with only the variable
    // changed; each is closed before its next run.
    auto fields = poizvedba(fm, QStringLiteral("select * from darv.ka901rat where sifra900=:sifra900 and stat_901='1' "
                                               "order by sifra901"));
    fields->DeclareVariable(QStringLiteral("sifra900"), ora::otInteger);
    auto texts = poizvedba(fm, QStringLiteral("select * from darv.ka902rpr where sifra900=:sifra900 and stat_902='1' "
                                              "order by sifra902"));
    texts->DeclareVariable(QStringLiteral("sifra900"), ora::otInteger);

    int n900 = 0, n901 = 0, n902 = 0;
    forms->Execute();
    for (; !forms->Eof(); forms->Next()) {
        const qlonglong sifra900 = forms->FieldAsInteger(QStringLiteral("SIFRA900"));
        Zapis(QStringLiteral("*"))
            .besedila(*forms, {"SIFRA900", "DESC_900", "LEFT_900", "TOP_900", "RELX_900", "RELY_900", "SIFRAX03",
                               "CODE_900", "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"})
            .vpisi(fm.taDBF);
        pokaziStevec(fm.ed900PrObr, ++n900);

        fields->SetVariable(QStringLiteral("sifra900"), sifra900);
        fields->Execute();
        for (; !fields->Eof(); fields->Next()) {
            Zapis(QStringLiteral("*"))
                .besedila(*fields, {"SIFRA900", "SIFRA901", "TYPE_901", "AXISX901", "AXISY901", "LENG_901",
                                    "PICT_901", "FONT_901", "COND_901", "ORDIN901", "DEFLT901", "INFO901",
                                    "DESC_901", "RATID901"})
                .vpisi(fm.taDBF2);
            pokaziStevec(fm.ed901PrObr, ++n901);
        }
        fields->Close();

        texts->SetVariable(QStringLiteral("sifra900"), sifra900);
        texts->Execute();
        for (; !texts->Eof(); texts->Next()) {
            Zapis(QStringLiteral("*"))
                .besedila(*texts, {"SIFRA900", "SIFRA902", "DESC_902", "INIT_902", "LEFT_902", "TOP__902",
                                   "RELX_902", "RELY_902"})
                .vpisi(fm.taDBF3);
            pokaziStevec(fm.ed902PrObr, ++n902);
        }
        texts->Close();
        // Once per form, so the counters are redrawn during a long export without handling events
        // for every row.
        QCoreApplication::processEvents();
    }
    forms->Close();
}

void pripraviParametre(TfmRFS &fm)
{
    fm.ed007PrPar->clear();
    fm.ed107PrPar->clear();
    fm.ed207PrPar->clear();
    // Both conditions are checked before any file is created, so a refused one leaves the files of
    // an earlier export as they are. The raw text is checked; the WHERE taken off later holds no
    // bracket or quote, so the result stands for the rest as well.
    for (QLineEdit *edit : {fm.edFilterPar, fm.edFIlter107}) {
        const QString why = vsi(edit->text()) ? QString() : pogojUjetVOklepaje(edit->text());
        if (!why.isEmpty()) {
            ShowMessage(QStringLiteral("Pogoj \"") + edit->text() + QStringLiteral("\" ni sprejet: ") + why + u'.');
            return;
        }
    }
    if (!pripraviDatoteke(fm, {QStringLiteral("KA007PAR"), QStringLiteral("PR107PAR"), QStringLiteral("PR207EXT")}))
        return;
    // This export's button stays enabled; the menus are off all the same.
    TekIzvoza tek(fm, nullptr);

    const QString filter007 = fm.edFilterPar->text();
    const QString filter107 = fm.edFIlter107->text();
    const bool z107 = !vsi(filter107);
    // With both filters at "%" the condition is just stat_007='1'. A filter of "app__007='X'"
    // gives where (app__007='X') and stat_007='1'.
    QString sql = QStringLiteral("select * from darv.ka007par where ");
    if (!vsi(filter007))
        sql += pogojOperaterja(filter007) + QStringLiteral(" and ");
    sql += QStringLiteral("stat_007='1'");
    // Keeps only definitions with at least one value that meets the 107 condition. The status and
    // the default box are not looked at here, so a definition can be exported without any value
    // row.
    if (z107)
        sql += QStringLiteral(" and sifra007 in (select sifra007 from darv.pr107par where ") + pogojOperaterja(filter107)
               + u')';
    auto defs = poizvedba(fm, sql + QStringLiteral(" order by sifra007"));

    QString sqlValues = QStringLiteral("select * from darv.pr107par where sifra007=:sifra007 and stat_107='1'");
    if (fm.cbSamoDef->isChecked())
        sqlValues += QStringLiteral(" and depen107='0000'");
    // The same condition is applied again because the subquery above only chooses definitions;
    // without it all active values of a chosen definition would be written.
    if (z107)
        sqlValues += QStringLiteral(" and ") + pogojOperaterja(filter107);
    auto values = poizvedba(fm, sqlValues + QStringLiteral(" order by sifra107"));
    values->DeclareVariable(QStringLiteral("sifra007"), ora::otInteger);
    // Third level of the nesting: run once for each value row, with the SIFRA107 of that row.
    auto exts = poizvedba(fm, QStringLiteral("select * from darv.pr207ext where sifra107=:sifra107 and stat_207='1' "
                                             "order by sifra107"));
    exts->DeclareVariable(QStringLiteral("sifra107"), ora::otInteger);

    int n007 = 0, n107 = 0, n207 = 0;
    defs->Execute();
    for (; !defs->Eof(); defs->Next()) {
        const qlonglong sifra007 = defs->FieldAsInteger(QStringLiteral("SIFRA007"));
        Zapis(QStringLiteral("*"))
            .besedila(*defs, {"ATTR_007", "SIFRA007", "APP__007", "CLASS007", "DESC_007", "DEPEN007", "PCODE007",
                              "DESCL007", "DATUMIPL", "USER_IPL"})
            .vpisi(fm.taDBF);
        pokaziStevec(fm.ed007PrPar, ++n007);

        values->SetVariable(QStringLiteral("sifra007"), sifra007);
        values->Execute();
        for (; !values->Eof(); values->Next()) {
            const qlonglong sifra107 = values->FieldAsInteger(QStringLiteral("SIFRA107"));
            Zapis(QStringLiteral("*"))
                .besedila(*values, {"SIFRA007", "APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107",
                                    "SIFRAX31", "USERDEF1", "TIP__X31", "SIFRA107", "VAL1_107", "DATUMIPL",
                                    "USER_IPL"})
                .vpisi(fm.taDBF2);
            pokaziStevec(fm.ed107PrPar, ++n107);

            exts->SetVariable(QStringLiteral("sifra107"), sifra107);
            exts->Execute();
            for (; !exts->Eof(); exts->Next()) {
                Zapis(QStringLiteral("*"))
                    .cela(*exts, {"SIFRA107"})
                    .besedila(*exts, {"VAL1_207", "DATUMIPL", "USER_IPL"})
                    .vpisi(fm.taDBF3);
                pokaziStevec(fm.ed207PrPar, ++n207);
            }
            exts->Close();
        }
        values->Close();
        QCoreApplication::processEvents();
    }
    defs->Close();
}

void pripraviAHC(TfmRFS &fm)
{
    if (!pripraviDatoteke(fm, {QStringLiteral("PR908CXR"), QStringLiteral("I_XML_X03")}))
        return;
    fm.edAHC908->clear();
    fm.edAHCXML->clear();
    TekIzvoza tek(fm, fm.btAHCPriprava);
    const QString popravi = fm.cbAHCUpdate->isChecked() ? QStringLiteral("*") : QString();

    auto defs = poizvedba(fm, QString());
    // The join drops a definition whose SIFRA055 has no row in ka055hc0, and it supplies the
    // CODE_055 that is written with the definition.
    QString sql = QStringLiteral("select p.*, h.code_055 from darv.pr908cxr p, darv.ka055hc0 h "
                                 "where h.sifra055=p.sifra055 and p.stat_908='1' and p.code_908 is not null");
    if (!vsi(fm.edAHCFilter->text())) {
        const QStringList codes = elementiFiltra(fm.edAHCFilter->text(), [](QString &item) {
            // "'POR'" passes and becomes POR, without quotes because it is bound as a variable.
            // The length test refuses "''" and a lone quote. A code containing a comma cannot be
            // given, since the filter is split at commas before this check.
            if (item.size() < 3 || !item.startsWith(u'\'') || !item.endsWith(u'\''))
                return false;
            item = item.mid(1, item.size() - 2);
            return !item.contains(u'\'');
        }, QStringLiteral("koda v enojnih narekovajih"));
        sql += QStringLiteral(" and p.code_908") + seznamVrednosti(*defs, QStringLiteral("c"), codes, ora::otString);
    }
    defs->SetSQL(sql + QStringLiteral(" order by p.sifra908"));
    auto xmls = poizvedba(fm, QStringLiteral("select * from darv.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' "));
    xmls->DeclareVariable(QStringLiteral("sifrax03"), ora::otInteger);

    // A reference to the window's own list, so entries are changed in place and those with other
    // keys stay. A refused filter throws before this point and leaves the list unchanged.
    QStringList &store = fm.GetFileStringList();
    int n908 = 0, nXml = 0;
    try {
        defs->Execute();
        for (; !defs->Eof(); defs->Next()) {
            // A null SIFRAX03 is looked up as 0, the same number that cela writes into the
            // exchange row.
            const qlonglong sifrax03 = defs->FieldIsNull(QStringLiteral("SIFRAX03"))
                                           ? 0 : defs->FieldAsInteger(QStringLiteral("SIFRAX03"));
            Zapis(popravi)
                .cela(*defs, {"SIFRA908", "SIFRD908", "SIFRA055", "SIFRAX03"})
                .besedila(*defs, {"DESC_908", "TYPE_908", "FILTR908"})
                .polje(QStringLiteral("DATE_908"), brezPik(vrednost(*defs, QStringLiteral("DATE_908"))))
                .polje(QStringLiteral("STAT_908"), QStringLiteral("1"))
                .polje(QStringLiteral("DATUMIPL"), brezPik(vrednost(*defs, QStringLiteral("DATUMIPL"))))
                .besedila(*defs, {"USER_IPL", "CODE_908", "CODE_055"})
                .vpisi(fm.taDBF);
            pokaziStevec(fm.edAHC908, ++n908);

            xmls->SetVariable(QStringLiteral("sifrax03"), sifrax03);
            xmls->Execute();
            for (; !xmls->Eof(); xmls->Next()) {
                const QString key = celoStevilo(*xmls, QStringLiteral("SIFRAX03"));
                // Read once and used twice, so the exchange field and the stored text come from
                // the same value.
                const QString xml = xmls->FieldAsString(QStringLiteral("XML__003"));
                Zapis(popravi)
                    .polje(QStringLiteral("SIFRAX03"), key)
                    .besedila(*xmls, {"TYPE_X03"})
                    // The memo field keeps ten characters; the whole text
                    // travels in the long-text store.
                    .polje(QStringLiteral("XML__003"), xml)
                    .polje(QStringLiteral("STAT_X03"), QStringLiteral("1"))
                    .polje(QStringLiteral("DATUMIPL"), brezPik(vrednost(*xmls, QStringLiteral("DATUMIPL"))))
                    .besedila(*xmls, {"USER_IPL"})
                    .vpisi(fm.taDBF2);
                // Definitions that share a SIFRAX03 each append an exchange row, but the list
                // keeps one entry, as storing the key again replaces the previous text.
                shraniVShrambo(store, kljucXmlTeksta(key), xml);
                pokaziStevec(fm.edAHCXML, ++nXml);
            }
            xmls->Close();
            QCoreApplication::processEvents();
        }
        defs->Close();
    } catch (...) {
        // The rows written so far stay in the exchange files; their texts
        // must be in the store beside them.
        fm.SaveFileStringList();
        // Passes the same exception on, so that the guard around the button's handler still gets
        // it after the texts are saved.
        throw;
    }
    // Saved once after the last row, while the exchange files are still open; tek closes them when
    // the function returns.
    fm.SaveFileStringList();
}

} // namespace tavo::refresh
