// The report forms (OBR), parameters (PARAM) and analysis definitions (AHC)
// imports with their pages. All three run in the fixed-group frame of
// refresh/imports/osvezifiksne.cpp and write the report forms' result file OBR.rez.
#include "common/imessagedlg.h"
#include "oracle/loblocator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "refresh/dbf/longtextstore.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/imports/osvezifiksne.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace tavo::refresh {

namespace {

using Stavek = std::unique_ptr<ora::TOracleQuery>;

// Every statement of the three imports is made here: the text goes through fm.zamenjave first and
// the query is tied to the session fm.osOracle. The caller owns the result, so a query lives as
// long as the run's lambda that holds it, and the caller must still declare the variables its SQL
// names.
Stavek stavek(TfmRFS &fm, const QString &sql)
{
    auto q = std::make_unique<ora::TOracleQuery>();
    q->SetSession(&fm.osOracle);
    q->SetSQL(fm.zamenjave(sql, QStringLiteral("SQL")));
    return q;
}

// Declares a batch of variables of one type. The names are given in lower case without the colon,
// the same spelling that besedila and stevila produce when they set values, so a name added here
// must match the lower-cased field name.
void deklariraj(ora::TOracleQuery &q, std::initializer_list<const char *> names, ora::TOracleType type)
{
    for (const char *n : names)
        q.DeclareVariable(QLatin1String(n), type);
}

// Reads from the row on which t stands at the moment. After a GotoNext or a seek the same call
// gives another row's text, so a value needed later has to be copied first.
QString polje(dbf::TXBase &t, const char *name) { return t.GetFieldByName(QLatin1String(name)); }

// The statement variable of the field's name gets the field's text, or NULL
// when the text is empty.
void nastaviSpremenljivko(ora::TOracleQuery &q, dbf::TXBase &t, const QString &name)
{
    // The field is read under the name as given, while the variable takes the lower-case form:
    // "LEFT_900" in the file fills :left_900 in the statement.
    const QString text = t.GetFieldByName(name);
    q.SetVariable(name.toLower(), text.isEmpty() ? QVariant() : QVariant(text));
}

// Binds the fields as texts under their lower-cased names. An empty field is passed on as an empty
// string here, in contrast to stevila, which turns it into a null variant.
void besedila(ora::TOracleQuery &q, dbf::TXBase &t, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        q.SetVariable(QString::fromLatin1(n).toLower(), polje(t, n));
}

// For the fields that go into integer variables. They pass through nastaviSpremenljivko because an
// empty text is not a number and has to reach the statement as NULL.
void stevila(ora::TOracleQuery &q, dbf::TXBase &t, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        nastaviSpremenljivko(q, t, QLatin1String(n));
}

// Does the database row hold the exchange row's texts, field by field?
bool enako(const ora::TOracleQuery &q, dbf::TXBase &t, std::initializer_list<const char *> names)
{
    // Both sides are compared as text, exactly, and the first difference ends the check. Two
    // spellings of the same number therefore count as a difference. The query must stand on a row,
    // so callers test Eof before they come here.
    for (const char *n : names)
        if (q.FieldAsString(QLatin1String(n)) != polje(t, n))
            return false;
    return true;
}

// The first row of t whose search field holds key, searched from the first
// row. A search that ends past the last row (an empty key lands there) found
// nothing.
bool najdi(dbf::TXBase &t, const QString &key) { return t.Seek(key, true) >= 0 && !t.Eof(); }

// Runs a block of the form "begin :naslednji:=darv.getSequence(...); end;" and reads the number
// back from its output variable. The variable naslednji must have been declared as an integer, and
// an Oracle error goes through to the caller.
qlonglong naslednja(ora::TOracleQuery &q)
{
    q.Execute();
    return q.GetVariable(QStringLiteral("naslednji")).toLongLong();
}

// "select max(...) zadnja ...": the highest number, 0 for an empty table.
qlonglong zadnja(TfmRFS &fm, const QString &sql)
{
    auto q = stavek(fm, sql);
    q->Execute();
    // A max() without grouping gives one row even for an empty table, with NULL in it. That is why
    // the test is for NULL and not for Eof; the 0 makes the first number handed out 1.
    const qlonglong n = q->FieldIsNull(QStringLiteral("zadnja")) ? 0 : q->FieldAsInteger(QStringLiteral("zadnja"));
    q->Close();
    return n;
}

// A row's date that the statement cannot take; the row fails like a refused statement.
struct NapacenDatum
{
    // Ready to show: the lambdas that catch this type pass the text to the question box unchanged,
    // as they do with an Oracle error's message.
    QString message;
};

// A date of the exchange files: the export's date text without its dots,
// DDMMYYYY with an optional " HH:MI:SS"; empty is NULL.
QVariant datumIzmenjave(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The expression fixes the shape and captures date and time apart: "05032021" gives the date
    // alone and the time becomes midnight, "05032021 14:30:00" gives both. It is static so that it
    // is compiled once and not for each row.
    static const QRegularExpression form(QStringLiteral("^(\\d{8})(?: (\\d{2}:\\d{2}:\\d{2}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    // Starts out invalid, so a text that does not match the form ends in the same throw as one
    // with the right shape but no such day: "31022021" has eight digits, yet QDate finds no 31
    // February.
    QDateTime dt;
    if (m.hasMatch())
        dt = QDateTime(QDate::fromString(m.captured(1), QStringLiteral("ddMMyyyy")),
                       m.captured(2).isEmpty() ? QTime(0, 0) : QTime::fromString(m.captured(2), QStringLiteral("HH:mm:ss")));
    if (!dt.isValid() || !dt.time().isValid())
        throw NapacenDatum{QStringLiteral("'%1' ni datum oblike DDMMYYYY ali DDMMYYYY HH:MI:SS").arg(text)};
    return dt;
}

// Works for widget classes whose constructor takes a text and a parent, here the check boxes and
// push buttons. The page becomes the parent and so owns the widget, which is why the pointers kept
// in fm need no delete.
template <typename T>
T *gradnik(QWidget *page, const char *name, const QString &text)
{
    auto *w = new T(text, page);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A page of one import: heading, the path field (OBR only), the check-only
// box, the counters under their headings and the two buttons.
QWidget *stran(TfmRFS &fm, const char *name, const QString &heading, QLineEdit *path, QCheckBox *box,
               const QStringList &heads, const QStringList &tables, const QList<QList<QLineEdit *>> &cells,
               QPushButton *start, QPushButton *stop)
{
    // The page is not passed in but taken from the start button, so that button must have been
    // created as a direct child of the page. Handing over a button with another parent would lay
    // out and name the wrong widget.
    QWidget *page = start->parentWidget();
    page->setObjectName(QLatin1String(name));
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(heading, page));
    // A null path leaves the row out. The parameter and analysis pages pass null because their
    // runs read the path from the field on the report forms' page.
    if (path) {
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("Pot:"), path);
        v->addLayout(form);
    }
    v->addWidget(box);
    auto *grid = new QGridLayout;
    // Row 0 holds the headings and column 0 the table names, hence the + 1 on the column: the
    // first heading stands in column 1.
    for (qsizetype i = 0; i < heads.size(); ++i)
        grid->addWidget(new QLabel(heads[i], page), 0, int(i) + 1);
    // cells must have a row for each entry of tables, in the same order, and the counters in a row
    // must follow the order of heads. The counter cells[1][2], for example, lands in grid row 2,
    // column 3, beside tables[1] and under heads[2].
    for (qsizetype r = 0; r < tables.size(); ++r) {
        grid->addWidget(new QLabel(tables[r], page), int(r) + 1, 0);
        for (qsizetype c = 0; c < cells[r].size(); ++c)
            grid->addWidget(cells[r][c], int(r) + 1, int(c) + 1);
    }
    v->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(start);
    buttons->addWidget(stop);
    buttons->addStretch();
    v->addLayout(buttons);
    v->addStretch();
    // The tab widget takes the page over from here; until now the page had no parent. Its tab gets
    // an empty caption, and the menu action made by meni brings the page to the front.
    fm.pcRFS->addTab(page, QString());
    return page;
}

// Adds an action that shows the page. Actions are appended, so the order of the calls is the order
// in the menu, and with logParam set the action also runs fm.initLogParam before the page appears.
QAction *meni(TfmRFS &fm, const char *name, const QString &caption, QWidget *page, bool logParam)
{
    auto *a = new QAction(caption, fm.mmOsvezevanje);
    a->setObjectName(QLatin1String(name));
    fm.mmOsvezevanje->addAction(a);
    // The lambda outlives this call, so page and logParam are captured by value. Passing &fm as
    // the context object ends the connection together with the window that the lambda refers to.
    QObject::connect(a, &QAction::triggered, &fm, [&fm, page, logParam] {
        if (logParam)
            fm.initLogParam();
        fm.showPage(page);
    });
    return a;
}

// Closes whichever of the three exchange file handles are open. The imports share these handles,
// so a file left open by one run would be in the way of the next. Each close has its own
// runGuarded call instead of one around the loop.
void zapriDatoteke(TfmRFS &fm)
{
    for (dbf::TXBase *h : {&fm.taDBF, &fm.taDBF2, &fm.taDBF3})
        if (h->Active())
            runGuarded([h] { h->Close(); });
}

// The frame's values shared by the three groups of OBR.rez.
TSkupina skupinaObr(TfmRFS &fm)
{
    // The callers add the files, texts and counters of their own group to what is set here. The
    // source path comes from edPotOBR for all three imports, so the report forms' page must have
    // been built before any of them can run; the result path comes from a different field,
    // edPotSKS.
    TSkupina g;
    g.pot = fm.edPotOBR;
    g.potRezultata = fm.edPotSKS;
    g.rezultat = QStringLiteral("OBR.rez");
    return g;
}

} // namespace

// Builds the three pages in the same steps: a bare page widget, its controls as children of it,
// then stran to lay them out and add the tab. The menu entries and button connections come last
// because they use the finished pages and buttons. The tab widget pcRFS and the menu mmOsvezevanje
// must exist before the call.
void zgradiStraniOsvezevanjaObrazcev(TfmRFS &fm)
{
    const QString osvezi = QStringLiteral("Osveži"), prekini = QStringLiteral("Prekini");
    const QString samoPreveri = QStringLiteral("samo preveri");

    // OBR
    auto *obr = new QWidget;
    // The controls have to be stored in fm before stran is called, since the call reads these
    // pointers to fill the layout. The same order holds for the other two pages.
    fm.edPotOBR = new QLineEdit(obr);
    fm.edPotOBR->setObjectName(QStringLiteral("edPotOBR"));
    fm.cbOBRsamoPreverjanje = gradnik<QCheckBox>(obr, "cbOBRsamoPreverjanje", samoPreveri);
    fm.btOsveziOBR = gradnik<QPushButton>(obr, "btOsveziOBR", osvezi);
    fm.btPrekiniObr = gradnik<QPushButton>(obr, "btPrekiniObr", prekini);
    fm.edSt900 = stevec(obr, "edSt900");
    fm.edIns900 = stevec(obr, "edIns900");
    fm.edUp900 = stevec(obr, "edUp900");
    fm.edErr900 = stevec(obr, "edErr900");
    fm.edSt901 = stevec(obr, "edSt901");
    fm.edIns901 = stevec(obr, "edIns901");
    fm.edUp901 = stevec(obr, "edUp901");
    fm.edErr901 = stevec(obr, "edErr901");
    fm.edSt902 = stevec(obr, "edSt902");
    fm.edIns902 = stevec(obr, "edIns902");
    fm.edUp902 = stevec(obr, "edUp902");
    fm.edErr902 = stevec(obr, "edErr902");
    fm.tabOsveziOBR = stran(fm, "tabOsveziOBR", QStringLiteral("Osveževanje obrazcev"), fm.edPotOBR,
                            fm.cbOBRsamoPreverjanje,
                            {QStringLiteral("Števec:"), QStringLiteral("Novih:"), QStringLiteral("Popravljenih:"),
                             QStringLiteral("Napak:")},
                            {QStringLiteral("KA900REP"), QStringLiteral("KA901RAT"), QStringLiteral("KA902RPR")},
                            {{fm.edSt900, fm.edIns900, fm.edUp900, fm.edErr900},
                             {fm.edSt901, fm.edIns901, fm.edUp901, fm.edErr901},
                             {fm.edSt902, fm.edIns902, fm.edUp902, fm.edErr902}},
                            fm.btOsveziOBR, fm.btPrekiniObr);

    // PARAM
    auto *par = new QWidget;
    fm.cbOsveziParametri = gradnik<QCheckBox>(par, "cbOsveziParametri", samoPreveri);
    fm.btOsveziParam = gradnik<QPushButton>(par, "btOsveziParam", osvezi);
    fm.btParPrekini = gradnik<QPushButton>(par, "btParPrekini", prekini);
    // Three counters for each table and none for corrected rows, because osveziParametre inserts
    // missing parameters and leaves existing ones as they are.
    fm.edSt007 = stevec(par, "edSt007");
    fm.edIns007 = stevec(par, "edIns007");
    fm.edErr007 = stevec(par, "edErr007");
    fm.edSt107 = stevec(par, "edSt107");
    fm.edIns107 = stevec(par, "edIns107");
    fm.edErr107 = stevec(par, "edErr107");
    fm.edSt207 = stevec(par, "edSt207");
    fm.edIns207 = stevec(par, "edIns207");
    fm.edErr207 = stevec(par, "edErr207");
    fm.tabOsveziParametri = stran(fm, "tabOsveziParametri", QStringLiteral("Osveževanje parametrov"), nullptr,
                                  fm.cbOsveziParametri,
                                  {QStringLiteral("Števec:"), QStringLiteral("Novih:"), QStringLiteral("Napak:")},
                                  {QStringLiteral("KA007PAR"), QStringLiteral("PR107PAR"), QStringLiteral("PR207EXT")},
                                  {{fm.edSt007, fm.edIns007, fm.edErr007},
                                   {fm.edSt107, fm.edIns107, fm.edErr107},
                                   {fm.edSt207, fm.edIns207, fm.edErr207}},
                                  fm.btOsveziParam, fm.btParPrekini);

    // AHC
    auto *ahc = new QWidget;
    fm.cbAHCTest = gradnik<QCheckBox>(ahc, "cbAHCTest", samoPreveri);
    fm.btAHCOsvezi = gradnik<QPushButton>(ahc, "btAHCOsvezi", osvezi);
    fm.btAHCPrekini = gradnik<QPushButton>(ahc, "btAHCPrekini", prekini);
    fm.ed908Vseh = stevec(ahc, "ed908Vseh");
    fm.ed908Novih = stevec(ahc, "ed908Novih");
    fm.ed908Popr = stevec(ahc, "ed908Popr");
    fm.ed908Nap = stevec(ahc, "ed908Nap");
    fm.edXMLVseh = stevec(ahc, "edXMLVseh");
    fm.edXMLNovih = stevec(ahc, "edXMLNovih");
    fm.edXMLPopr = stevec(ahc, "edXMLPopr");
    fm.edXMLNap = stevec(ahc, "edXMLNap");
    fm.tabOsveziAnaMedHC = stran(fm, "tabOsveziAnaMedHC", QStringLiteral("Osveževanje analiz medicinskih podatkov"),
                                 nullptr, fm.cbAHCTest,
                                 {QStringLiteral("Števec:"), QStringLiteral("Novih:"), QStringLiteral("Popr : "),
                                  QStringLiteral("Napak:")},
                                 {QStringLiteral("PR908CXR"), QStringLiteral("I_XML_X03")},
                                 {{fm.ed908Vseh, fm.ed908Novih, fm.ed908Popr, fm.ed908Nap},
                                  {fm.edXMLVseh, fm.edXMLNovih, fm.edXMLPopr, fm.edXMLNap}},
                                 fm.btAHCOsvezi, fm.btAHCPrekini);

    // In the menu's order: Obrazci and Parametri follow Skupni šifranti.
    fm.mmOsveziObr = meni(fm, "mmOsveziObr", QStringLiteral("Obrazci"), fm.tabOsveziOBR, true);
    fm.mmOsveziParametri = meni(fm, "mmOsveziParametri", QStringLiteral("Parametri"), fm.tabOsveziParametri, false);
    fm.mmAnalizemedpodatkovOsv =
        meni(fm, "mmAnalizemedpodatkovOsv", QStringLiteral("Analize med.podatkov"), fm.tabOsveziAnaMedHC, false);

    // The handles are closed before the run as well as after it, so the run starts with none of
    // them open whatever an earlier import left behind. The closing after the run stands outside
    // runGuarded and is not part of the guarded work.
    QObject::connect(fm.btOsveziOBR, &QPushButton::clicked, &fm, [&fm] {
        fm.initLogParam();
        runGuarded([&fm] {
            zapriDatoteke(fm);
            osveziObrazce(fm);
        });
        zapriDatoteke(fm);
    });
    QObject::connect(fm.btOsveziParam, &QPushButton::clicked, &fm, [&fm] {
        fm.initLogParam();
        runGuarded([&fm] {
            zapriDatoteke(fm);
            // The triggers would stamp and number the rows themselves.
            fm.brezProzilcevParametrov([&fm] { osveziParametre(fm); });
        });
        zapriDatoteke(fm);
    });
    QObject::connect(fm.btAHCOsvezi, &QPushButton::clicked, &fm, [&fm] {
        fm.initLogParam();
        runGuarded([&fm] { osveziAHC(fm); });
    });
    // A stop button does nothing but set the shared flag. The click gets through because the loops
    // call processEvents for each row of their leading file, and the flag is tested at the head of
    // that loop. A form, definition or analysis already begun is therefore finished with its
    // dependent rows.
    for (QPushButton *b : {fm.btPrekiniObr, fm.btParPrekini, fm.btAHCPrekini})
        QObject::connect(b, &QPushButton::clicked, &fm, [&fm] { fm.pKonec = true; });
}

// --- report forms ---

void osveziObrazce(TfmRFS &fm)
{
    // Forms are matched with the database by their description DESC_900, since the numbers of the
    // exchange file may belong to other forms there. For each form the loop settles the number it
    // has in this database, then carries its fields (KA901RAT) and texts (KA902RPR) over under
    // that number.
    TSkupina g = skupinaObr(fm);
    g.datoteke = {{&fm.taDBF, QStringLiteral("KA900REP")},
                  {&fm.taDBF2, QStringLiteral("KA901RAT")},
                  {&fm.taDBF3, QStringLiteral("KA902RPR")}};
    // One entry for each file, in the order of datoteke. The forms file has none because it is
    // walked from first row to last, while najdi searches the other two for the form's number.
    g.searchFields = {QString(), QStringLiteral("SIFRA900"), QStringLiteral("SIFRA900")};
    g.prisotne = {QStringLiteral("KA900REP.DBF"), QStringLiteral("KA901RAT.DBF"), QStringLiteral("KA902RPR.DBF")};
    g.samoPregled = fm.cbOBRsamoPreverjanje;
    // Off while the run lets the message queue run, as on the other pages: a
    // second click would start the run again on the handles in use.
    g.start = fm.btOsveziOBR;
    g.naslov = QStringLiteral("OBRAZCI (KA900REP,KA901RAT,KA902RPR)");
    g.vrsta = QStringLiteral("OBR");
    g.povzetekNapak = QStringLiteral("NAPAKA pri osveževanju OBRAZCEV!");
    g.konecPreverjanja = QStringLiteral("Konec preverjanja OBRAZCEV ");
    g.konecOsvezevanja = QStringLiteral("Konec osveževanja OBRAZCEV ");
    g.niSprememb = QStringLiteral("Konec osveževanju OBRAZCEV!");
    g.tabele = {{QStringLiteral("DARV.KA900REP"), fm.edIns900, fm.edUp900, fm.edErr900},
                {QStringLiteral("DARV.KA901RAT"), fm.edIns901, fm.edUp901, fm.edErr901},
                {QStringLiteral("DARV.KA902RPR"), fm.edIns902, fm.edUp902, fm.edErr902}};
    g.stevci = {fm.edSt900, fm.edIns900, fm.edUp900, fm.edErr900, fm.edSt901, fm.edIns901,
                fm.edUp901, fm.edErr901, fm.edSt902, fm.edIns902, fm.edUp902, fm.edErr902};

    osveziSkupino(fm, g, [&fm](TTekSkupine &t) {
        // Answering No clears nadaljuj, which the loop tests before the next form. The remaining
        // fields and texts of the current form are still worked through and may raise further
        // questions.
        const auto vprasaj = [&](const QString &text) {
            if (common::IMessageDlg(text, common::mtWarning, common::mbYesNo, 0) == common::mrNo)
                t.nadaljuj = false;
        };
        // A name in these lists serves twice, as the field of the exchange file and, in lower
        // case, as the variable of the statement. Columns listed as kStevila are bound through
        // stevila, where empty means NULL; those listed as kBesedila are bound as text.
        static const std::initializer_list<const char *> kStevila900 = {"LEFT_900", "TOP_900", "RELX_900",
                                                                         "RELY_900", "SIFRAX03"};
        static const std::initializer_list<const char *> kBesedila900 = {"CODE_900", "CLASS900", "NAME_900",
                                                                          "ACTIV900", "NAME2900", "PARAM900"};
        // The comparison list has to cover what the update writes, here the five numbers and six
        // texts above. A column missing here would let its changes pass unnoticed, and one that
        // the update does not write would be reported as different again on every run.
        static const std::initializer_list<const char *> kPrimerjava900 = {
            "LEFT_900", "TOP_900", "RELX_900", "RELY_900", "SIFRAX03", "CODE_900",
            "CLASS900", "NAME_900", "ACTIV900", "NAME2900", "PARAM900"};
        static const std::initializer_list<const char *> kStevila901 = {"AXISX901", "AXISY901", "LENG_901"};
        static const std::initializer_list<const char *> kBesedila901 = {"DESC_901", "TYPE_901", "PICT_901",
                                                                          "FONT_901", "COND_901", "DEFLT901",
                                                                          "INFO901", "RATID901"};
        static const std::initializer_list<const char *> kPrimerjava901 = {
            "TYPE_901", "AXISX901", "AXISY901", "LENG_901", "PICT_901", "FONT_901",
            "COND_901", "DEFLT901", "DESC_901", "INFO901", "RATID901"};
        static const std::initializer_list<const char *> kStevila902 = {"LEFT_902", "TOP__902", "RELX_902", "RELY_902"};
        static const std::initializer_list<const char *> kPrimerjava902 = {"INIT_902", "LEFT_902", "TOP__902",
                                                                            "RELX_902", "RELY_902"};

        // The lookup takes rows with status '1' alone. A form that exists in the database under
        // another status is not found and is treated as new.
        auto oblika = stavek(fm, QStringLiteral("select * from darv.ka900rep where desc_900=:desc_900 and stat_900='1'"));
        oblika->DeclareVariable(QStringLiteral("desc_900"), ora::otString);
        // Within a form a field is identified by its ordinal ORDIN901, and its SIFRA901 from the
        // file plays no part in the lookup, as that number can differ between databases.
        auto poljeQ = stavek(fm, QStringLiteral("select * from darv.ka901rat where sifra900=:sifra900 and "
                                                "ordin901=:ordin901 and stat_901='1'"));
        deklariraj(*poljeQ, {"sifra900", "ordin901"}, ora::otInteger);
        // A text has no ordinal, so its description DESC_902 identifies it within the form. A text
        // whose description was changed thus arrives as a new one, and the old row stays.
        auto tekst = stavek(fm, QStringLiteral("select * from darv.ka902rpr where sifra900=:sifra900 and "
                                               "desc_902=:desc_902 and stat_902='1'"));
        tekst->DeclareVariable(QStringLiteral("sifra900"), ora::otInteger);
        tekst->DeclareVariable(QStringLiteral("desc_902"), ora::otString);

        auto vstavi900 = stavek(fm, QStringLiteral(
            "insert into darv.ka900rep (sifra900,desc_900,left_900,top_900,relx_900,rely_900,sifrax03,code_900,"
            "class900,name_900,activ900,name2900,param900,stat_900) values (:sifra900,:desc_900,:left_900,:top_900,"
            ":relx_900,:rely_900,:sifrax03,:code_900,:class900,:name_900,:activ900,:name2900,:param900,'1')"));
        // The description is not in the set list: it is the key by which the row was found, so it
        // is equal already. The status is left alone too.
        auto popravi900 = stavek(fm, QStringLiteral(
            "update darv.ka900rep set left_900=:left_900,top_900=:top_900,relx_900=:relx_900,rely_900=:rely_900,"
            "sifrax03=:sifrax03,code_900=:code_900,class900=:class900,name_900=:name_900,activ900=:activ900,"
            "name2900=:name2900,param900=:param900 where sifra900=:sifra900"));
        // Declared for the insert alone because the update has no such variable. The names both
        // statements use follow in the loop, which keeps their types the same.
        vstavi900->DeclareVariable(QStringLiteral("desc_900"), ora::otString);
        for (ora::TOracleQuery *q : {vstavi900.get(), popravi900.get()}) {
            deklariraj(*q, {"sifra900", "left_900", "top_900", "relx_900", "rely_900", "sifrax03"}, ora::otInteger);
            deklariraj(*q, {"code_900", "class900", "name_900", "activ900", "name2900", "param900"}, ora::otString);
        }
        auto vstavi901 = stavek(fm, QStringLiteral(
            "insert into darv.ka901rat (sifra900,sifra901,desc_901,type_901,axisx901,axisy901,leng_901,pict_901,"
            "font_901,cond_901,ordin901,deflt901,info901,ratid901,stat_901) values (:sifra900,:sifra901,:desc_901,"
            ":type_901,:axisx901,:axisy901,:leng_901,:pict_901,:font_901,:cond_901,:ordin901,:deflt901,:info901,"
            ":ratid901,'1')"));
        vstavi901->DeclareVariable(QStringLiteral("ordin901"), ora::otInteger);
        // The row is addressed by the number read from the database with poljeQ. ORDIN901 is left
        // out of the set list because the lookup matched on it.
        auto popravi901 = stavek(fm, QStringLiteral(
            "update darv.ka901rat set type_901=:type_901,axisx901=:axisx901,axisy901=:axisy901,leng_901=:leng_901,"
            "pict_901=:pict_901,font_901=:font_901,cond_901=:cond_901,deflt901=:deflt901,info901=:info901,"
            "desc_901=:desc_901,ratid901=:ratid901 where sifra900=:sifra900 and sifra901=:sifra901"));
        for (ora::TOracleQuery *q : {vstavi901.get(), popravi901.get()}) {
            deklariraj(*q, {"sifra900", "sifra901", "axisx901", "axisy901", "leng_901"}, ora::otInteger);
            deklariraj(*q, {"desc_901", "type_901", "pict_901", "font_901", "cond_901", "deflt901", "info901",
                            "ratid901"},
                       ora::otString);
        }
        // Fields get their numbers from the database's sequence function, unlike forms and texts,
        // which are numbered upwards from the highest number in their table.
        auto stevilka901 = stavek(fm, QStringLiteral("begin :naslednji:=darv.getSequence('KA901RAT'); end;"));
        stevilka901->DeclareVariable(QStringLiteral("naslednji"), ora::otInteger);
        auto vstavi902 = stavek(fm, QStringLiteral(
            "insert into darv.ka902rpr (sifra902,sifra900,desc_902,init_902,left_902,top__902,relx_902,rely_902,"
            "stat_902,datumipl,user_ipl) values (:sifra902,:sifra900,:desc_902,:init_902,:left_902,:top__902,"
            ":relx_902,:rely_902,'1',sysdate,'VLK')"));
        vstavi902->DeclareVariable(QStringLiteral("desc_902"), ora::otString);
        auto popravi902 = stavek(fm, QStringLiteral(
            "update darv.ka902rpr set init_902=:init_902,left_902=:left_902,top__902=:top__902,relx_902=:relx_902,"
            "rely_902=:rely_902 where sifra900=:sifra900 and sifra902=:sifra902"));
        for (ora::TOracleQuery *q : {vstavi902.get(), popravi902.get()}) {
            deklariraj(*q, {"sifra902", "sifra900", "left_902", "top__902", "relx_902", "rely_902"}, ora::otInteger);
            q->DeclareVariable(QStringLiteral("init_902"), ora::otString);
        }

        // Read once before the loop and then counted up in memory: with 120 as the highest number
        // the first new form gets 121, the next 122. A number is used up even when its insert is
        // refused.
        qlonglong zadnjaOblika = zadnja(fm, QStringLiteral("select max(sifra900)zadnja from darv.ka900rep"));
        qlonglong zadnjiTekst = zadnja(fm, QStringLiteral("select max(sifra902)zadnja from darv.ka902rpr"));

        // A statement of the run and its commit; a refusal is counted and asked about.
        const auto izvedi = [&](ora::TOracleQuery &q, QLineEdit *napak, const std::function<QString(const QString &)> &text) {
            // Each row is committed by itself, so rows written earlier stay when a later one is
            // refused. The return value matters for the form's insert, where it decides whether
            // the form's fields and texts may be written; the other callers ignore it.
            try {
                q.Execute();
                fm.osOracle.Commit();
                return true;
            } catch (const ora::EOracleError &e) {
                TTekSkupine::dodaj(napak);
                vprasaj(text(e.Message()));
                return false;
            }
        };

        dbf::TXBase &forms = fm.taDBF, &fields = fm.taDBF2, &texts = fm.taDBF3;
        // This order drives the run: the forms are the leading file, and the handles of fields and
        // texts are moved by najdi for each form. Both reasons to stop, the answer No and the stop
        // button, are tested between forms.
        for (forms.GotoBOF(); !forms.Eof() && t.nadaljuj && !fm.pKonec; forms.GotoNext()) {
            QCoreApplication::processEvents();
            TTekSkupine::dodaj(fm.edSt900);
            const QString kljuc = polje(forms, "SIFRA900");
            // Three values stand for one form. kljuc is the number in the exchange files and finds
            // the dependent rows there, stevilka is the number in this database and goes into the
            // statements, and prikaz is the one written to the result file.
            qlonglong stevilka = celoStevilo(kljuc);
            qlonglong prikaz = stevilka;
            const QString opis = polje(forms, "DESC_900");
            // The asterisk is the file's permission to overwrite an existing row. Without it a
            // difference is still counted and listed, but the database keeps its values. Fields
            // and texts carry a mark of their own.
            const bool popravi = polje(forms, "POPRAVI") == u"*";
            oblika->SetVariable(QStringLiteral("desc_900"), opis);
            oblika->Execute();
            // A new form whose rows cannot be looked up in this database:
            // under the exchange number they could meet another form's rows,
            // under a number its insert did not get they would be orphans.
            bool brezOblike = false;
            if (oblika->Eof()) {
                // Counted before the insert is tried, so the figure also holds in a check-only
                // run, and a refused row appears under both new and failed.
                TTekSkupine::dodaj(fm.edIns900);
                t.pisi(QStringLiteral("NOVO(900): ") + opis.left(20));
                t.spremembe = true;
                brezOblike = t.samoPregled;
                if (!t.samoPregled) {
                    // prikaz keeps the exchange number. If the file has form 57 and the highest
                    // number here is 120, the form is inserted as 121, its fields are still
                    // searched under "57" in the file and written with sifra900 121, and the
                    // result file shows 57.
                    stevilka = ++zadnjaOblika;
                    vstavi900->SetVariable(QStringLiteral("sifra900"), stevilka);
                    vstavi900->SetVariable(QStringLiteral("desc_900"), opis);
                    stevila(*vstavi900, forms, kStevila900);
                    besedila(*vstavi900, forms, kBesedila900);
                    brezOblike = !izvedi(*vstavi900, fm.edErr900, [](const QString &e) {
                        return QStringLiteral("NAPAKA \r\n") + e;
                    });
                }
            } else {
                // For a known form the database's number replaces both: form 57 of the file that
                // is 33 here is written and shown as 33, while kljuc stays "57" for the searches
                // in the other two files.
                stevilka = prikaz = oblika->FieldAsInteger(QStringLiteral("SIFRA900"));
                if (!enako(*oblika, forms, kPrimerjava900)) {
                    TTekSkupine::dodaj(fm.edUp900);
                    t.pisi(QStringLiteral("POPR(900): ") + QString::number(stevilka));
                    t.spremembe = true;
                    if (!t.samoPregled && popravi) {
                        popravi900->SetVariable(QStringLiteral("sifra900"), stevilka);
                        stevila(*popravi900, forms, kStevila900);
                        besedila(*popravi900, forms, kBesedila900);
                        izvedi(*popravi900, fm.edErr900, [](const QString &e) { return QStringLiteral("NAPAKA \r\n") + e; });
                    }
                }
            }
            // The values of the row were needed up to here. The same query is executed again for
            // the next form with another description.
            oblika->Close();
            const QString prikazano = QString::number(prikaz);

            // The form's fields.
            if (najdi(fields, kljuc)) {
                // najdi stands on the first row of the form and the loop ends at the first row
                // with another key. This relies on the rows of one form following each other in
                // the order GotoNext walks them; a row separated from its group would not be
                // reached.
                for (; !fields.Eof() && polje(fields, "SIFRA900") == kljuc; fields.GotoNext()) {
                    TTekSkupine::dodaj(fm.edSt901);
                    const qlonglong ordin = celoStevilo(polje(fields, "ORDIN901"));
                    const bool poprPolje = polje(fields, "POPRAVI") == u"*";
                    // Stays false when the form has no rows to look up. Its fields are then
                    // counted and listed as new without a query, which gives a check-only run the
                    // full list for a new form.
                    bool najden = false;
                    if (!brezOblike) {
                        poljeQ->SetVariable(QStringLiteral("sifra900"), stevilka);
                        poljeQ->SetVariable(QStringLiteral("ordin901"), ordin);
                        poljeQ->Execute();
                        najden = !poljeQ->Eof();
                    }
                    if (!najden) {
                        TTekSkupine::dodaj(fm.edIns901);
                        t.pisi(QStringLiteral("NOVO(901): ") + prikazano + QStringLiteral("  ") + QString::number(ordin));
                        t.spremembe = true;
                        // After a refused form insert the fields are listed but not written,
                        // because there is no form row for them to belong to.
                        if (!t.samoPregled && !brezOblike) {
                            const auto vprasanje = [&](qlonglong sifra901) {
                                // sifra901 is captured by value since it is a parameter of the
                                // outer lambda and is gone once that has returned. The other names
                                // refer to variables of the loop, which are still there when
                                // izvedi calls the result.
                                return [&, sifra901](const QString &e) {
                                    return QStringLiteral("NAPAKA \r\n   900: ") + QString::number(stevilka)
                                           + QStringLiteral("    901: ") + QString::number(sifra901)
                                           + QStringLiteral("\r\n\r\n") + e;
                                };
                            };
                            qlonglong nova = 0;
                            try {
                                nova = naslednja(*stevilka901);
                            } catch (const ora::EOracleError &e) {
                                TTekSkupine::dodaj(fm.edErr901);
                                vprasaj(vprasanje(0)(e.Message()));
                                // Marks that no number was obtained, so the insert below is
                                // skipped. The question for this case shows 0 as the field's
                                // number, as there is none to show.
                                nova = -1;
                            }
                            if (nova >= 0) {
                                vstavi901->SetVariable(QStringLiteral("sifra900"), stevilka);
                                vstavi901->SetVariable(QStringLiteral("sifra901"), nova);
                                vstavi901->SetVariable(QStringLiteral("ordin901"), ordin);
                                stevila(*vstavi901, fields, kStevila901);
                                besedila(*vstavi901, fields, kBesedila901);
                                izvedi(*vstavi901, fm.edErr901, vprasanje(nova));
                            }
                        }
                    } else if (!enako(*poljeQ, fields, kPrimerjava901)) {
                        // The update needs the number of the database row, whereas the line in the
                        // result file names the field by its SIFRA901 from the exchange file. The
                        // two can differ.
                        const qlonglong sifra901 = poljeQ->FieldAsInteger(QStringLiteral("SIFRA901"));
                        TTekSkupine::dodaj(fm.edUp901);
                        t.pisi(QStringLiteral("POPR(901): ") + prikazano + QStringLiteral("  ")
                               + polje(fields, "SIFRA901"));
                        t.spremembe = true;
                        if (!t.samoPregled && poprPolje) {
                            popravi901->SetVariable(QStringLiteral("sifra900"), stevilka);
                            popravi901->SetVariable(QStringLiteral("sifra901"), sifra901);
                            stevila(*popravi901, fields, kStevila901);
                            besedila(*popravi901, fields, kBesedila901);
                            izvedi(*popravi901, fm.edErr901, [&](const QString &e) {
                                return QStringLiteral("NAPAKA \r\n   900: ") + QString::number(stevilka)
                                       + QStringLiteral("    901: ") + QString::number(sifra901)
                                       + QStringLiteral("\r\n\r\n") + e;
                            });
                        }
                    }
                    // Closed at the end of the pass and not sooner, because the comparison and the
                    // field's number are read from the open row.
                    poljeQ->Close();
                }
            }

            // The form's texts.
            if (najdi(texts, kljuc)) {
                for (; !texts.Eof() && polje(texts, "SIFRA900") == kljuc; texts.GotoNext()) {
                    TTekSkupine::dodaj(fm.edSt902);
                    const QString opis902 = polje(texts, "DESC_902");
                    const bool poprTekst = polje(texts, "POPRAVI") == u"*";
                    bool najden = false;
                    // The same rule as for the fields: without a form row in this database there
                    // is nothing to compare with, and the text counts as new.
                    if (!brezOblike) {
                        tekst->SetVariable(QStringLiteral("sifra900"), stevilka);
                        tekst->SetVariable(QStringLiteral("desc_902"), opis902);
                        tekst->Execute();
                        najden = !tekst->Eof();
                    }
                    const auto vprasanje = [](const QString &e) { return QStringLiteral("NAPAKA \r\n") + e; };
                    if (!najden) {
                        TTekSkupine::dodaj(fm.edIns902);
                        t.pisi(QStringLiteral("NOVO(902): ") + prikazano + QStringLiteral("  ") + opis902);
                        t.spremembe = true;
                        if (!t.samoPregled && !brezOblike) {
                            // The counter goes up with each attempt, and it belongs to the whole
                            // table rather than to one form, so it must not be reset between
                            // forms.
                            vstavi902->SetVariable(QStringLiteral("sifra902"), ++zadnjiTekst);
                            vstavi902->SetVariable(QStringLiteral("sifra900"), stevilka);
                            vstavi902->SetVariable(QStringLiteral("desc_902"), opis902);
                            vstavi902->SetVariable(QStringLiteral("init_902"), polje(texts, "INIT_902"));
                            stevila(*vstavi902, texts, kStevila902);
                            izvedi(*vstavi902, fm.edErr902, vprasanje);
                        }
                    } else if (!enako(*tekst, texts, kPrimerjava902)) {
                        TTekSkupine::dodaj(fm.edUp902);
                        t.pisi(QStringLiteral("POPR(902): ") + prikazano + QStringLiteral("  ")
                               + polje(texts, "SIFRA902"));
                        t.spremembe = true;
                        if (!t.samoPregled && poprTekst) {
                            popravi902->SetVariable(QStringLiteral("sifra900"), stevilka);
                            // Taken from the row found by description, not from the file, whose
                            // SIFRA902 may stand for a different text here. The query has to be
                            // still open at this point.
                            popravi902->SetVariable(QStringLiteral("sifra902"),
                                                    tekst->FieldAsInteger(QStringLiteral("SIFRA902")));
                            popravi902->SetVariable(QStringLiteral("init_902"), polje(texts, "INIT_902"));
                            stevila(*popravi902, texts, kStevila902);
                            izvedi(*popravi902, fm.edErr902, vprasanje);
                        }
                    }
                    tekst->Close();
                }
            }
        }
    });
}

// --- parameters ---

void osveziParametre(TfmRFS &fm)
{
    // Adds parameter definitions that the database lacks. A definition that exists is skipped
    // along with its values and extensions, so changed values of a known parameter do not travel.
    // A new one gets fresh numbers on all three levels, and the old numbers serve just to find the
    // related rows in the files.
    TSkupina g = skupinaObr(fm);
    g.datoteke = {{&fm.taDBF, QStringLiteral("KA007PAR")},
                  {&fm.taDBF2, QStringLiteral("PR107PAR")},
                  {&fm.taDBF3, QStringLiteral("PR207EXT")}};
    // The levels are linked by these keys: values are searched by the definition's SIFRA007,
    // extensions by the value's SIFRA107.
    g.searchFields = {QString(), QStringLiteral("SIFRA007"), QStringLiteral("SIFRA107")};
    g.prisotne = {QStringLiteral("KA007PAR.DBF"), QStringLiteral("PR107PAR.DBF"), QStringLiteral("PR207EXT.DBF")};
    g.samoPregled = fm.cbOsveziParametri;
    g.start = fm.btOsveziParam;
    g.naslov = QStringLiteral("PARAMETRI (KA007PAR,PR107PAR,PR207EXT)");
    g.vrsta = QStringLiteral("PARAMETRI");
    g.povzetekNapak = QStringLiteral("NAPAKA pri osveževanju PARAMETROV!");
    g.konecPreverjanja = QStringLiteral("Konec preverjanja PARAMETROV ");
    g.konecOsvezevanja = QStringLiteral("Konec osveževanja PARAMETROV ");
    g.niSprememb = QStringLiteral("Konec osveževanju PARAMETROV!");
    // The null stands in the place of the counter for corrected rows, since this import does no
    // updates.
    g.tabele = {{QStringLiteral("DARV.KA007PAR"), fm.edIns007, nullptr, fm.edErr007},
                {QStringLiteral("DARV.PR107PAR"), fm.edIns107, nullptr, fm.edErr107},
                {QStringLiteral("DARV.PR207EXT"), fm.edIns207, nullptr, fm.edErr207}};
    g.stevci = {fm.edSt007, fm.edIns007, fm.edErr007, fm.edSt107, fm.edIns107,
                fm.edErr107, fm.edSt207, fm.edIns207, fm.edErr207};

    osveziSkupino(fm, g, [&fm](TTekSkupine &t) {
        // A count gives one row in any case, so the loop reads vseh without testing Eof. Class and
        // attribute together identify a parameter, and rows with a status other than '1' are not
        // counted.
        auto obstaja = stavek(fm, QStringLiteral("select count(*) vseh from darv.ka007par where class007=:class007 "
                                                 "and attr_007=:attr_007 and stat_007='1'"));
        deklariraj(*obstaja, {"class007", "attr_007"}, ora::otString);
        // Builds a numbering block for one table, ready for naslednja. Each table has a query of
        // its own, so a number for a value cannot be drawn from the definitions' sequence by
        // mistake.
        const auto zaporedje = [&fm](const char *table) {
            auto q = stavek(fm, QStringLiteral("begin :naslednji:=darv.getSequence('%1'); end;").arg(QLatin1String(table)));
            q->DeclareVariable(QStringLiteral("naslednji"), ora::otInteger);
            return q;
        };
        auto st007 = zaporedje("KA007PAR"), st107 = zaporedje("PR107PAR"), st207 = zaporedje("PR207EXT");
        auto vstavi007 = stavek(fm, QStringLiteral(
            "insert into darv.ka007par (sifra007,app__007,class007,attr_007,desc_007,depen007,pcode007,descl007,"
            "stat_007,user_ipl,datumipl) values (:sifra007,:app__007,:class007,:attr_007,:desc_007,:depen007,"
            ":pcode007,:descl007,'1','VLK',sysdate)"));
        vstavi007->DeclareVariable(QStringLiteral("sifra007"), ora::otInteger);
        deklariraj(*vstavi007, {"app__007", "class007", "attr_007", "desc_007", "depen007", "pcode007", "descl007"},
                   ora::otString);
        auto vstavi107 = stavek(fm, QStringLiteral(
            "insert into darv.pr107par (sifra007,app__007,class007,attr_007,depen107,wksid107,sifrax31,userdef1,"
            "val1_107,tip__x31,sifra107,datumipl,user_ipl,stat_107) values (:sifra007,:app__007,:class007,:attr_007,"
            ":depen107,:wksid107,:sifrax31,:userdef1,:val1_107,:tip__x31,:sifra107,sysdate,'VLK','1')"));
        deklariraj(*vstavi107, {"sifra007", "sifrax31", "sifra107"}, ora::otInteger);
        deklariraj(*vstavi107, {"app__007", "class007", "attr_007", "depen107", "wksid107", "userdef1", "val1_107",
                                "tip__x31"},
                   ora::otString);
        auto vstavi207 = stavek(fm, QStringLiteral(
            "insert into darv.pr207ext (sifra207,val1_207,sifra107,stat_207,user_ipl,datumipl) values (:sifra207,"
            ":val1_207,:sifra107,'1','VLK',sysdate)"));
        vstavi207->DeclareVariable(QStringLiteral("sifra207"), ora::otInteger);
        // sifra107 is bound as text in this statement, though the insert into PR107PAR declares it
        // as an integer. That is why the number is converted with QString::number before it is
        // set.
        deklariraj(*vstavi207, {"val1_207", "sifra107"}, ora::otString);

        dbf::TXBase &defs = fm.taDBF, &values = fm.taDBF2, &exts = fm.taDBF3;
        for (defs.GotoBOF(); !defs.Eof() && t.nadaljuj && !fm.pKonec; defs.GotoNext()) {
            QCoreApplication::processEvents();
            TTekSkupine::dodaj(fm.edSt007);
            const QString attr = polje(defs, "ATTR_007"), razred = polje(defs, "CLASS007");
            obstaja->SetVariable(QStringLiteral("class007"), razred);
            obstaja->SetVariable(QStringLiteral("attr_007"), attr);
            obstaja->Execute();
            const qlonglong vseh = obstaja->FieldAsInteger(QStringLiteral("vseh"));
            obstaja->Close();
            if (vseh > 0)
                continue;
            TTekSkupine::dodaj(fm.edIns007);
            t.pisi(QStringLiteral("NOVO(007): ") + attr + QStringLiteral("  ") + razred);
            t.spremembe = true;
            // A check-only run ends here for the definition: it is counted and listed, but its
            // values and extensions are neither counted nor listed.
            if (t.samoPregled)
                continue;

            // The definition with its values and their extensions is one
            // transaction: whatever ends it early, nothing of it stays pending.
            bool neuspeh = false;
            // An error marks the whole definition as failed but does not leave it. The remaining
            // rows are still tried, so their errors are counted and asked about as well, and the
            // rollback at the end discards what did succeed. Answering No takes effect before the
            // next definition.
            const auto napaka = [&](QLineEdit *counter, const ora::EOracleError &e) {
                neuspeh = true;
                TTekSkupine::dodaj(counter);
                if (common::IMessageDlg(QStringLiteral("NAPAKA \r\n") + e.Message(), common::mtWarning,
                                        common::mbYesNo, 0)
                    == common::mrNo)
                    t.nadaljuj = false;
            };
            try {
                // Stays 0 when no number could be drawn. The values are then tried with 0, which
                // leaves no trace because neuspeh is set and the definition is rolled back.
                qlonglong sifra007 = 0;
                try {
                    sifra007 = naslednja(*st007);
                    vstavi007->SetVariable(QStringLiteral("sifra007"), sifra007);
                    besedila(*vstavi007, defs, {"APP__007", "CLASS007", "ATTR_007", "DESC_007", "DEPEN007", "PCODE007",
                                                "DESCL007"});
                    vstavi007->Execute();
                } catch (const ora::EOracleError &e) {
                    napaka(fm.edErr007, e);
                }

                // The key from the file, kept apart from the new sifra007. With SIFRA007 12 in the
                // file and 340 from the sequence, the values are searched under "12" and inserted
                // with 340.
                const QString kljuc = polje(defs, "SIFRA007");
                if (najdi(values, kljuc)) {
                    for (; !values.Eof() && polje(values, "SIFRA007") == kljuc; values.GotoNext()) {
                        TTekSkupine::dodaj(fm.edSt107);
                        TTekSkupine::dodaj(fm.edIns107);
                        // The value's own number in the file is needed for its extension after a
                        // new one has been drawn. If 88 becomes 905, the extension is searched
                        // under "88" and inserted with "905".
                        const qlonglong izvorna = celoStevilo(polje(values, "SIFRA107"));
                        t.pisi(QStringLiteral("NOVO(107): ") + polje(values, "ATTR_007") + QStringLiteral("  ")
                               + polje(values, "VAL1_107"));
                        qlonglong sifra107 = 0;
                        try {
                            sifra107 = naslednja(*st107);
                            vstavi107->SetVariable(QStringLiteral("sifra007"), sifra007);
                            vstavi107->SetVariable(QStringLiteral("sifra107"), sifra107);
                            // SIFRAX31 is the one number taken over from the file here, and it may
                            // be empty. It is bound by itself so that empty becomes NULL, while
                            // the texts go through besedila.
                            nastaviSpremenljivko(*vstavi107, values, QStringLiteral("SIFRAX31"));
                            besedila(*vstavi107, values, {"APP__007", "CLASS007", "ATTR_007", "DEPEN107", "WKSID107",
                                                          "USERDEF1", "VAL1_107", "TIP__X31"});
                            vstavi107->Execute();
                        } catch (const ora::EOracleError &e) {
                            napaka(fm.edErr107, e);
                        }
                        // Only the first extension of the value travels.
                        if (najdi(exts, QString::number(izvorna))) {
                            TTekSkupine::dodaj(fm.edSt207);
                            TTekSkupine::dodaj(fm.edIns207);
                            try {
                                vstavi207->SetVariable(QStringLiteral("sifra207"), naslednja(*st207));
                                // Links the extension to the number just given to the value, not
                                // to the one in the file.
                                vstavi207->SetVariable(QStringLiteral("sifra107"), QString::number(sifra107));
                                vstavi207->SetVariable(QStringLiteral("val1_207"), polje(exts, "VAL1_207"));
                                vstavi207->Execute();
                            } catch (const ora::EOracleError &e) {
                                napaka(fm.edErr207, e);
                            }
                        }
                    }
                }
            } catch (...) {
                // Oracle errors of the single statements are dealt with inside, so what arrives
                // here is something else, such as a failure while reading the files. The rows
                // inserted so far are undone before the exception goes on, or a later commit on
                // the session would save half a definition.
                fm.osOracle.Rollback();
                throw;
            }
            if (neuspeh)
                fm.osOracle.Rollback();
            else
                fm.osOracle.Commit();
        }
    });
}

// --- analysis definitions ---

void osveziAHC(TfmRFS &fm)
{
    // A definition (PR908CXR) belongs with an XML row (I_XML_X03) to which its SIFRAX03 points.
    // The loop walks the definitions, finds the XML row in the second file and matches the
    // definition with the database by CODE_908. A known one is overwritten when marked for it, an
    // unknown one is inserted with new numbers for both rows.
    TSkupina g = skupinaObr(fm);
    g.datoteke = {{&fm.taDBF, QStringLiteral("PR908CXR")}, {&fm.taDBF2, QStringLiteral("I_XML_X03")}};
    g.searchFields = {QString(), QStringLiteral("SIFRAX03")};
    g.samoPregled = fm.cbAHCTest;
    g.start = fm.btAHCOsvezi;
    g.naslov = QStringLiteral("ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)");
    g.vrsta = QStringLiteral("MEDANALIZE");
    g.povzetekNapak = QStringLiteral("NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!");
    g.konecPreverjanja = QStringLiteral("Konec preverjanja DEFINICIJ ANALIZ MED.PODATKOV ");
    g.konecOsvezevanja = QStringLiteral("Konec osveževanja DEFINICIJ ANALIZ MED.PODATKOV ");
    g.niSprememb = QStringLiteral("Konec osveževanja !");
    g.tabele = {{QStringLiteral("DARV.PR908CXR"), fm.ed908Novih, nullptr, fm.ed908Nap},
                {QStringLiteral("DARV.I_XML_X03"), fm.edXMLNovih, nullptr, fm.edXMLNap}};
    g.stevci = {fm.ed908Vseh, fm.ed908Novih, fm.ed908Popr, fm.ed908Nap,
                fm.edXMLVseh, fm.edXMLNovih, fm.edXMLPopr, fm.edXMLNap};

    osveziSkupino(fm, g, [&fm](TTekSkupine &t) {
        // Unlike its namesake in the forms' import this one also counts the error, so callers must
        // not raise the counter themselves.
        const auto vprasaj = [&](QLineEdit *counter, const QString &text) {
            TTekSkupine::dodaj(counter);
            if (common::IMessageDlg(text, common::mtWarning, common::mbYesNo, 0) == common::mrNo)
                t.nadaljuj = false;
        };
        auto definicija = stavek(fm, QStringLiteral("select sifra908,sifrax03 from darv.pr908cxr where "
                                                    "code_908=:code_908 and stat_908='1' "));
        definicija->DeclareVariable(QStringLiteral("code_908"), ora::otString);
        // Translates the code CODE_055 of the file into the number that this database uses for it,
        // which the inserted definition refers to.
        auto hc = stavek(fm, QStringLiteral("select sifra055 from darv.ka055hc0 where code_055=:code_055"));
        hc->DeclareVariable(QStringLiteral("code_055"), ora::otString);
        auto st908 = stavek(fm, QStringLiteral("begin :naslednji:=darv.getSequence('PR908CXR'); end;"));
        auto stX03 = stavek(fm, QStringLiteral("begin :naslednji:=darv.getSequence('I_XML_X03'); end;"));
        for (ora::TOracleQuery *q : {st908.get(), stX03.get()})
            q->DeclareVariable(QStringLiteral("naslednji"), ora::otInteger);
        auto vstavi908 = stavek(fm, QStringLiteral(
            "insert into darv.pr908cxr (SIFRA908,SIFRA055,SIFRAX03,DESC_908,TYPE_908,FILTR908,DATE_908,STAT_908,"
            "DATUMIPL,USER_IPL,CODE_908)  values(:SIFRA908,:SIFRA055,:SIFRAX03,:DESC_908,:TYPE_908,:FILTR908,"
            ":DATE_908,'1',:DATUMIPL,:USER_IPL,:CODE_908) "));
        // The update leaves the code and the links sifra055 and sifrax03 untouched. These three
        // are therefore declared for the insert alone, and the XML row keeps its place under the
        // number already stored.
        auto popravi908 = stavek(fm, QStringLiteral(
            "update darv.pr908cxr set DESC_908=:DESC_908,TYPE_908=:TYPE_908,FILTR908=:FILTR908,DATE_908=:DATE_908,"
            "DATUMIPL=:DATUMIPL,USER_IPL=:USER_IPL     where sifra908=:sifra908"));
        deklariraj(*vstavi908, {"sifra055", "sifrax03"}, ora::otInteger);
        vstavi908->DeclareVariable(QStringLiteral("code_908"), ora::otString);
        for (ora::TOracleQuery *q : {vstavi908.get(), popravi908.get()}) {
            q->DeclareVariable(QStringLiteral("sifra908"), ora::otInteger);
            deklariraj(*q, {"date_908", "datumipl"}, ora::otDate);
            deklariraj(*q, {"desc_908", "type_908", "filtr908", "user_ipl"}, ora::otString);
        }
        // One locator serves the insert and the update, which works because one row is written at
        // a time and it is freed after each. It is declared before the two queries that hold its
        // address and so is destroyed after them.
        ora::TLOBLocator lob(&fm.osOracle, ora::otCLOB);
        // The CLOB is first created empty and its locator returned, because the text is then
        // written through that locator. Row and text are one transaction, which pisiXml commits
        // once both are in place.
        auto vstaviXml = stavek(fm, QStringLiteral(
            "insert into darv.i_xml_x03 ( SIFRAX03, TYPE_X03, XML__003, STAT_X03,DATUMIPL, USER_IPL) values "
            "(:SIFRAX03,:TYPE_X03,empty_clob(),'1'    ,:DATUMIPL,:USER_IPL) returning XML__003 into :XML__003"));
        auto popraviXml = stavek(fm, QStringLiteral(
            "update darv.i_xml_x03 set TYPE_X03=:TYPE_X03, XML__003=empty_clob(),DATUMIPL=:DATUMIPL, "
            "USER_IPL=:USER_IPL    where sifrax03=:sifrax03  returning XML__003 INTO :XML__003 "));
        // A row whose text is empty keeps the text the database has.
        auto popraviXmlBrezBesedila = stavek(fm, QStringLiteral(
            "update darv.i_xml_x03 set TYPE_X03=:TYPE_X03, DATUMIPL=:DATUMIPL, USER_IPL=:USER_IPL    "
            "where sifrax03=:sifrax03 "));
        for (ora::TOracleQuery *q : {vstaviXml.get(), popraviXml.get(), popraviXmlBrezBesedila.get()}) {
            q->DeclareVariable(QStringLiteral("sifrax03"), ora::otInteger);
            deklariraj(*q, {"type_x03", "user_ipl"}, ora::otString);
            q->DeclareVariable(QStringLiteral("datumipl"), ora::otDate);
        }
        for (ora::TOracleQuery *q : {vstaviXml.get(), popraviXml.get()}) {
            q->DeclareVariable(QStringLiteral("xml__003"), ora::otCLOB);
            q->SetComplexVariable(QStringLiteral("xml__003"), &lob);
        }

        dbf::TXBase &defs = fm.taDBF, &xmls = fm.taDBF2;
        // The XML text of the XML row at hand, whole, from the long-text
        // store: the memo field holds only its first characters. None when
        // the field holds text the store lacks (its TAVOMEMO.txt was not
        // carried along).
        const auto besediloXml = [&](const QString &sifrax03) -> std::optional<QString> {
            // An empty string and nullopt mean different things to the callers: with the first
            // there is no text to carry and the row is still written, with the second the text is
            // lost and the row is left out.
            if (polje(xmls, "XML__003").isEmpty())
                return QString();
            const QString text = fm.PreberiLongText(kljucXmlTeksta(sifrax03), dbf::TLongTextStore::Marker());
            if (text.isEmpty())
                return std::nullopt;
            return text;
        };
        const auto manjka = [](const QString &sifrax03) {
            return QStringLiteral("NAPAKA \r\nBesedila XML__003 ") + sifrax03
                   + QStringLiteral(" ni v datoteki TAVOMEMO.txt");
        };
        // Binds the definition row's values; its dates may be refused.
        const auto veziDefinicijo = [&](ora::TOracleQuery &q) {
            besedila(q, defs, {"DESC_908", "TYPE_908", "FILTR908", "USER_IPL"});
            // An ill-formed date throws here, before the statement is executed, so the database
            // has seen nothing of the row. Callers catch NapacenDatum beside the Oracle error.
            q.SetVariable(QStringLiteral("date_908"), datumIzmenjave(polje(defs, "DATE_908")));
            q.SetVariable(QStringLiteral("datumipl"), datumIzmenjave(polje(defs, "DATUMIPL")));
        };
        // Writes the XML row through q (which returns its CLOB when the text
        // is not empty) and commits; false after a refusal, asked about.
        const auto pisiXml = [&](ora::TOracleQuery &q, qlonglong sifrax03, const QString &text) {
            try {
                q.SetVariable(QStringLiteral("sifrax03"), sifrax03);
                besedila(q, xmls, {"TYPE_X03", "USER_IPL"});
                q.SetVariable(QStringLiteral("datumipl"), datumIzmenjave(polje(xmls, "DATUMIPL")));
                q.Execute();
                // Must come after Execute, which fills the locator, and before Commit, which ends
                // the transaction that holds the row. With an empty text nothing is written: an
                // insert leaves the empty CLOB, and an update then runs with the statement that
                // has no locator.
                if (!text.isEmpty() && lob.IsAssigned())
                    lob.SetAsString(text);
                fm.osOracle.Commit();
                lob.Free();
                return true;
            } catch (const ora::EOracleError &e) {
                // The row may have been inserted with its CLOB still empty when writing the text
                // fails. The rollback removes it, so that a later commit does not save a row
                // without its text.
                lob.Free();
                fm.osOracle.Rollback();
                vprasaj(fm.edXMLNap, e.Message());
            } catch (const NapacenDatum &e) {
                // No rollback is needed: the date is converted before Execute, so nothing of this
                // row is pending.
                vprasaj(fm.edXMLNap, e.message);
            }
            return false;
        };

        for (defs.GotoBOF(); !defs.Eof() && t.nadaljuj && !fm.pKonec; defs.GotoNext()) {
            QCoreApplication::processEvents();
            // Both totals go up together because a definition and its XML row are handled as a
            // pair. They count the definitions read, including those skipped further down.
            TTekSkupine::dodaj(fm.ed908Vseh);
            TTekSkupine::dodaj(fm.edXMLVseh);
            const QString sifrax03 = polje(defs, "SIFRAX03");
            const QString koda = polje(defs, "CODE_908"), kodaHc = polje(defs, "CODE_055");
            definicija->SetVariable(QStringLiteral("code_908"), koda);
            definicija->Execute();
            // 0 stands for not found in both, and also for a definition without a link to an XML
            // row. The branch below decides between update and insert by sifra908 alone.
            qlonglong sifra908 = 0, xmlBaze = 0;
            if (!definicija->Eof()) {
                sifra908 = definicija->FieldAsInteger(QStringLiteral("SIFRA908"));
                xmlBaze = definicija->FieldIsNull(QStringLiteral("SIFRAX03"))
                              ? 0 : definicija->FieldAsInteger(QStringLiteral("SIFRAX03"));
            }
            definicija->Close();
            hc->SetVariable(QStringLiteral("code_055"), kodaHc);
            hc->Execute();
            const qlonglong sifra055 = hc->Eof() ? 0 : hc->FieldAsInteger(QStringLiteral("SIFRA055"));
            hc->Close();
            // Without its XML row in the file, or with a CODE_055 that this database does not
            // know, the definition cannot be completed. It is passed over without a question or a
            // line in the result file and shows up in the totals alone. This holds for known
            // definitions too.
            if (!najdi(xmls, sifrax03) || sifra055 == 0)
                continue;

            if (sifra908 != 0) {
                // Known definitions are not compared with the file. They count as corrected as
                // soon as they are found, even when the mark is missing and nothing is written.
                t.spremembe = true;
                TTekSkupine::dodaj(fm.ed908Popr);
                TTekSkupine::dodaj(fm.edXMLPopr);
                if (t.samoPregled || polje(defs, "POPRAVI") != u"*")
                    continue;
                // Fetched before the first statement, so that a missing text leaves the definition
                // and its XML row both as they were.
                const std::optional<QString> text = besediloXml(sifrax03);
                if (!text) {
                    vprasaj(fm.edXMLNap, manjka(sifrax03));
                    continue;
                }
                try {
                    popravi908->SetVariable(QStringLiteral("sifra908"), sifra908);
                    veziDefinicijo(*popravi908);
                    popravi908->Execute();
                    fm.osOracle.Commit();
                    t.pisi(QStringLiteral("POPR : ") + koda);
                } catch (const ora::EOracleError &e) {
                    vprasaj(fm.ed908Nap, e.Message());
                    // A refused row is listed as well. Its line differs from a successful one by
                    // the blank at the end.
                    t.pisi(QStringLiteral("POPR : ") + koda + u' ');
                } catch (const NapacenDatum &e) {
                    vprasaj(fm.ed908Nap, e.message);
                    t.pisi(QStringLiteral("POPR : ") + koda + u' ');
                }
                // Runs after the definition's update with a commit of its own and does not depend
                // on how that update ended. The choice of statement matters: the one with
                // empty_clob() would wipe the stored text if there were none to replace it.
                pisiXml(text->isEmpty() ? *popraviXmlBrezBesedila : *popraviXml, xmlBaze, *text);
                continue;
            }

            t.spremembe = true;
            TTekSkupine::dodaj(fm.edXMLNovih);
            if (t.samoPregled)
                continue;
            const std::optional<QString> text = besediloXml(sifrax03);
            if (!text) {
                vprasaj(fm.edXMLNap, manjka(sifrax03));
                continue;
            }
            // Both numbers are drawn before anything is inserted, so a failure of either sequence
            // leaves no row behind. It is counted as an error of the XML row.
            qlonglong nova908 = 0, novaX03 = 0;
            try {
                nova908 = naslednja(*st908);
                novaX03 = naslednja(*stX03);
            } catch (const ora::EOracleError &e) {
                vprasaj(fm.edXMLNap, e.Message());
                continue;
            }
            // The XML row goes first because the definition refers to it by novaX03. If it is
            // refused, the definition is not tried, as its link would point to nothing.
            if (!pisiXml(*vstaviXml, novaX03, *text))
                continue;
            TTekSkupine::dodaj(fm.ed908Novih);
            try {
                vstavi908->SetVariable(QStringLiteral("sifra908"), nova908);
                vstavi908->SetVariable(QStringLiteral("sifra055"), sifra055);
                // The link gets the number the XML row has just received, not the SIFRAX03 of the
                // file, which served to find the row there and may belong to another text in this
                // database.
                vstavi908->SetVariable(QStringLiteral("sifrax03"), novaX03);
                vstavi908->SetVariable(QStringLiteral("code_908"), koda);
                veziDefinicijo(*vstavi908);
                vstavi908->Execute();
                fm.osOracle.Commit();
                // New definitions are listed by their CODE_055, whereas the lines for corrected
                // ones show CODE_908.
                t.pisi(QStringLiteral("NOVO : ") + kodaHc);
            } catch (const ora::EOracleError &e) {
                vprasaj(fm.ed908Nap, e.Message());
                t.pisi(QStringLiteral("NOVO : ") + kodaHc + u' ');
            } catch (const NapacenDatum &e) {
                vprasaj(fm.ed908Nap, e.message);
                t.pisi(QStringLiteral("NOVO : ") + kodaHc + u' ');
            }
        }
    });
}

} // namespace tavo::refresh
