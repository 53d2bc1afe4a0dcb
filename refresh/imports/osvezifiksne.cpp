/*
 * Runs an import of exchange files into Oracle and carries the page that starts it. The page
 * stores its widgets in the main window; its start button calls osveziSKS, which fills a TSkupina
 * and hands it to osveziSkupino with a function for the rows. osveziSkupino opens the files,
 * starts the result file, calls that function, then reports. The row function compares each file
 * row with the database and inserts or updates. Both sides share the TTekSkupine flags, the page
 * counters and fm.pKonec, and the counters must be blank at the start because blank means none.
 */
#include "refresh/imports/osvezifiksne.h"

#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "refresh/dbf/xbase1.h"
#include "refresh/frame/exchangedbf.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/result.h"
#include "refresh/frame/rfsui.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace tavo::refresh {

namespace {

QString besedilo(const ora::TOracleQuery &q, const char *column)
{
    return q.FieldAsString(QLatin1String(column));
}

// As celoStevilo, but an empty text is 0.
qlonglong celo(const QString &text)
{
    // A blank field counts as zero, so "   " gives 0 and " 12 " gives 12. Other text goes to
    // celoStevilo, whose exception is no EOracleError: the row handlers below let it through and
    // it ends the run.
    const QString t = text.trimmed();
    return t.isEmpty() ? 0 : celoStevilo(t);
}

} // namespace

// Surrounding blanks are dropped before the decimal conversion, so " 42 " gives 42, while "4.5" or
// a number beyond 64 bits raises. The message quotes the text as it came in, blanks included.
qlonglong celoStevilo(const QString &text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

void TTekSkupine::pisi(const QString &line)
{
    // The result file is opened without text mode, so the CR LF has to be written here; callers
    // pass the line without its end.
    m_file->write(platform::toAnsi(line) + "\r\n");
}

void TTekSkupine::dodaj(QLineEdit *counter)
{
    // An empty edit converts to 0, so the first call shows 1. A counter that was never raised
    // stays empty, which the error check of osveziSkupino relies on.
    counter->setText(QString::number(counter->text().toInt() + 1));
}

// The order matters: files are opened first, then the counters are cleared and the result file is
// started, then rows runs, and only afterwards are the counters read for the summary and the log.
// The caller closes the table handles, since no path here does.
void osveziSkupino(TfmRFS &fm, const TSkupina &g, const std::function<void(TTekSkupine &)> &rows)
{
    QString napaka = QStringLiteral("N");
    fm.uraStart();
    // A table that does not open ends the run before the counters or the previous result file are
    // touched. A group may leave searchFields short or empty: value(i) then gives an empty string
    // instead of reading past the list.
    for (qsizetype i = 0; i < g.datoteke.size(); ++i)
        if (!odpriTabelo(fm, *g.datoteke[i].first, g.datoteke[i].second, g.searchFields.value(i)))
            return;
    // A cancel from an earlier run would still be set here and would stop the row loops before
    // their first row.
    fm.pKonec = false;
    TekIzvoza tek(fm, g.izklopiStart ? g.start : nullptr);
    TTekSkupine t;
    // The result file goes under the page's path field, and so does its folder.
    const QString folder = rfsDir((g.potRezultata ? g.potRezultata : g.pot)->text()) + QStringLiteral("rezultati/");
    if (!QDir().mkpath(folder))
        throw dbf::EStreamError(QStringLiteral("Direktorija %1 ne morem kreirati").arg(folder));
    t.samoPregled = g.samoPregled->isChecked();
    // The summary takes any text in an error counter as an error, so a count left from the last
    // run would mark this one as failed.
    for (QLineEdit *e : g.stevci)
        e->clear();
    // Lets the emptied counters be painted before the work starts.
    QCoreApplication::processEvents();
    const QString rezName = folder + g.rezultat;
    QFile rez(rezName);
    if (!rez.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw dbf::EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(rezName, rez.errorString()));
    // pisi writes through this pointer, so it must be set before the title line and before rows is
    // called. The file object is local, so the pointer is good only during this call.
    t.m_file = &rez;
    t.pisi(g.naslov);
    // A missing file ends the run before any row is handled. The result file then holds just the
    // title line, and neither history nor log lines are written.
    for (const QString &name : g.prisotne) {
        const QString path = rfsDir(g.pot->text()) + name;
        if (!QFileInfo::exists(dbf::TXBase::FindFileIgnoringCase(path))) {
            ShowMessage(QStringLiteral("Datoteka ") + path + QStringLiteral(" ne obstaja"));
            return;
        }
    }

    // A cancelled run returns from here normally and still gets its summary, history and log
    // lines. An exception that leaves rows skips all of them.
    rows(t);

    bool napake = false;
    // One non-empty error counter in any table is enough; the number in it does not matter here.
    for (const TTabelaSkupine &tab : g.tabele)
        napake = napake || !tab.napak->text().isEmpty();
    if (napake) {
        if (g.povzetekTiho)
            fm.infoMessage(g.povzetekNapak);
        else
            ShowMessage(g.povzetekNapak);
        napaka = QStringLiteral("D");
    }
    // The run is recorded in preview mode too, with "D" when a counter showed errors and "N"
    // otherwise.
    fm.shranivTAVORFS(g.vrsta, napaka);
    QStringList lines;
    for (qsizetype i = 0; i < g.tabele.size(); ++i) {
        const TTabelaSkupine &tab = g.tabele[i];
        // Only the first table's line carries the date. With a ten-character date the start is 10
        // + 10 + 1 = 21 characters, the same as the blanks of the later lines, so the user and
        // table names stand in one column.
        QString line = i == 0 ? platform::formats::dateToStr(fm.Sedaj().date()) + QStringLiteral("  REFRESH:") + u' '
                              : QString(21, u' ');
        line += fm.currUser + QStringLiteral("  ") + tab.ime + QStringLiteral("  INS:") + tab.novih->text();
        // Three inserts, no updates and one error give "INS:3  UPD:  ERR:1", as an unraised
        // counter is blank.
        if (tab.popr)
            line += QStringLiteral("  UPD:") + tab.popr->text();
        line += QStringLiteral("  ERR:") + tab.napak->text();
        lines << line;
    }
    fm.meDyn->SetLines(lines);
    fm.DajVLog();
    // Closing flushes the buffered lines to disk, which must happen before the viewer loads the
    // same file by name.
    rez.close();
    // An automatic run ends without the closing question or message, so it does not wait here for
    // an answer.
    if (!fm.pAutomatika) {
        if (t.spremembe) {
            if (common::IMessageDlg((t.samoPregled ? g.konecPreverjanja : g.konecOsvezevanja)
                                        + QStringLiteral(".       PREGLED?\r\n"),
                                    common::mtInformation, common::mbYesNo, 0)
                == common::mrYes) {
                TfmResult viewer(&fm);
                bool loaded = true;
                // With prevelikFile set, a failed load becomes a message naming the file and the
                // viewer is not shown. Without it the exception goes to the caller; history and
                // log lines are already written by then.
                if (g.prevelikFile) {
                    try {
                        viewer.naloziDatoteko(rezName);
                    } catch (const std::exception &) {
                        loaded = false;
                        ShowMessage(QStringLiteral("Prevelik File:") + rezName
                                    + QStringLiteral(" !   Preglej z navadnim editorjem!"));
                    }
                } else {
                    viewer.naloziDatoteko(rezName);
                }
                if (loaded)
                    common::showModal(viewer);
            }
        } else {
            ShowMessage(g.niSprememb);
        }
    }
    fm.showPage(fm.TabNull);
}

// The widgets go into fields of fm because osveziSKS and the button handlers reach them there, so
// the page has to be built before either can run. The object names repeat the field names.
void zgradiStraniOsvezevanjaFiksnih(TfmRFS &fm)
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabOsveziSKS"));
    fm.tabOsveziSKS = page;
    fm.edPotSKS = new QLineEdit(page);
    fm.edPotSKS->setObjectName(QStringLiteral("edPotSKS"));
    fm.cbSKSsamoPreverjanje = new QCheckBox(QStringLiteral("samo pregled"), page);
    fm.cbSKSsamoPreverjanje->setObjectName(QStringLiteral("cbSKSsamoPreverjanje"));
    fm.cbBrez = new QCheckBox(QStringLiteral("brez sporočil"), page);
    fm.cbBrez->setObjectName(QStringLiteral("cbBrez"));
    fm.btOsveziSKS = new QPushButton(QStringLiteral("Osveži"), page);
    fm.btOsveziSKS->setObjectName(QStringLiteral("btOsveziSKS"));
    fm.btSKSPrekini = new QPushButton(QStringLiteral("Prekini"), page);
    fm.btSKSPrekini->setObjectName(QStringLiteral("btSKSPrekini"));
    fm.edStGlSKS = stevec(page, "edStGlSKS");
    fm.edInsGlSKS = stevec(page, "edInsGlSKS");
    fm.edUpdGlSKS = stevec(page, "edUpdGlSKS");
    fm.edErrGlSKS = stevec(page, "edErrGlSKS");
    fm.edStVrSKS = stevec(page, "edStVrSKS");
    fm.edInsVrSKS = stevec(page, "edInsVrSKS");
    fm.edUpdVrSKS = stevec(page, "edUpdVrSKS");
    fm.edErrVrSKS = stevec(page, "edErrVrSKS");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Pot:"), fm.edPotSKS);
    auto *grid = new QGridLayout;
    const QStringList heads{QStringLiteral("Števec:"), QStringLiteral("Novih:"), QStringLiteral("Popravkov"),
                            QStringLiteral("Napak:")};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new QLabel(heads[i], page), 0, i + 1);
    grid->addWidget(new QLabel(QStringLiteral("KA000HED"), page), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("KG000SS0"), page), 2, 0);
    // The cells follow the order of the headings: seen, new, changed, errors. Row 0 and column 0
    // hold the labels, hence the + 1 on both indexes; cells[1][2], edUpdVrSKS, lands in grid row
    // 2, column 3.
    QLineEdit *cells[2][4] = {{fm.edStGlSKS, fm.edInsGlSKS, fm.edUpdGlSKS, fm.edErrGlSKS},
                              {fm.edStVrSKS, fm.edInsVrSKS, fm.edUpdVrSKS, fm.edErrVrSKS}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            grid->addWidget(cells[r][c], r + 1, c + 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fm.btOsveziSKS);
    buttons->addWidget(fm.btSKSPrekini);
    buttons->addStretch();
    auto *v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QStringLiteral("Osveževanje skupnih šifrantov :"), page));
    v->addLayout(form);
    v->addWidget(fm.cbSKSsamoPreverjanje);
    v->addWidget(fm.cbBrez);
    v->addLayout(grid);
    v->addLayout(buttons);
    v->addStretch();
    fm.pcRFS->addTab(page, QString());

    auto *a = new QAction(QStringLiteral("Skupni šifranti"), fm.mmOsvezevanje);
    a->setObjectName(QStringLiteral("mmOsveziSKS"));
    fm.mmOsvezevanje->addAction(a);
    fm.mmOsveziSKS = a;
    QObject::connect(a, &QAction::triggered, &fm, [&fm] {
        fm.initLogParam();
        fm.showPage(fm.tabOsveziSKS);
    });
    QObject::connect(fm.btOsveziSKS, &QPushButton::clicked, &fm, [&fm] {
        runGuarded([&fm] {
            // Handles still open from earlier work are closed first, as the run opens both again
            // under its own file names.
            for (dbf::TXBase *h : {&fm.taDBF, &fm.taDBF2})
                if (h->Active())
                    h->Close();
            osveziSKS(fm);
        });
        // The run leaves its tables open on every way out, so they are closed here. Each handle
        // has its own guarded call, apart from the other's.
        for (dbf::TXBase *h : {&fm.taDBF, &fm.taDBF2})
            if (h->Active())
                runGuarded([h] { h->Close(); });
        fm.btOsveziSKS->setEnabled(true);
    });
    // The click gets through during a run because the row loops call processEvents. The row in
    // hand is finished, and the loop condition then sees the flag.
    QObject::connect(fm.btSKSPrekini, &QPushButton::clicked, &fm, [&fm] { fm.pKonec = true; });
    zgradiStraniOsvezevanjaObrazcev(fm);
}

// Heads are handled before values, and each written row is committed by itself, so a cancel or a
// later error keeps what was already done. In preview the same comparisons, counters and result
// lines are produced, but no insert or update is executed.
void osveziSKS(TfmRFS &fm)
{
    TSkupina g;
    g.datoteke = {{&fm.taDBF, QStringLiteral("KA000HED")}, {&fm.taDBF2, QStringLiteral("KG000SS0")}};
    g.prisotne = {QStringLiteral("KG000SS0.dbf")};
    g.pot = fm.edPotSKS;
    g.samoPregled = fm.cbSKSsamoPreverjanje;
    g.start = fm.btOsveziSKS;
    g.rezultat = QStringLiteral("SKS.rez");
    g.naslov = QStringLiteral("Skupni Šifranti");
    g.vrsta = QStringLiteral("SKS");
    g.povzetekNapak = QStringLiteral("NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!");
    g.povzetekTiho = true;
    g.konecPreverjanja = QStringLiteral("Konec preverjanja SKUPNIH ŠIFRANTOV ");
    g.konecOsvezevanja = QStringLiteral("Konec osveževanja SKUPNIH ŠIFRANTOV ");
    g.niSprememb = QStringLiteral("KONEC osveževanja SKUPNIH ŠIFRANTOV!");
    g.prevelikFile = true;
    g.tabele = {{QStringLiteral("DARV.KA000HED"), fm.edInsGlSKS, fm.edUpdGlSKS, fm.edErrGlSKS},
                {QStringLiteral("DARV.KG000SS0"), fm.edInsVrSKS, fm.edUpdVrSKS, fm.edErrVrSKS}};
    g.stevci = {fm.edStGlSKS, fm.edInsGlSKS, fm.edUpdGlSKS, fm.edErrGlSKS,
                fm.edStVrSKS, fm.edInsVrSKS, fm.edUpdVrSKS, fm.edErrVrSKS};

    osveziSkupino(fm, g, [&fm](TTekSkupine &t) {
        // Each statement is a separate query on the window's session, with its text passed through
        // fm.zamenjave first. The pointers are local to the row function, so the queries end with
        // it.
        const auto stavek = [&fm](const QString &sql) {
            auto q = std::make_unique<ora::TOracleQuery>();
            q->SetSession(&fm.osOracle);
            q->SetSQL(fm.zamenjave(sql, QStringLiteral("SQL")));
            return q;
        };
        // Read once, so ticking the box during a run has no effect on that run.
        const bool brez = fm.cbBrez->isChecked();
        // Answering No stops the loop before its next row, and after a head it also skips the
        // values. With messages switched off nothing is asked and the run goes on after an error.
        const auto vprasaj = [&](common::TMsgDlgType type, const QString &text) {
            if (!brez && common::IMessageDlg(text, type, common::mbYesNo, 0) == common::mrNo)
                t.nadaljuj = false;
        };
        static const char *const kGlava[] = {"DOL__000", "DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"};

        // Only a row with stat_000 '1' counts as found; a code that has rows with other states
        // alone is treated as new.
        auto glava = stavek(QStringLiteral(" select * from darv.ka000hed where sifra000=:s000 and stat_000='1'"));
        glava->DeclareVariable(QStringLiteral("s000"), ora::otString);
        auto glavaVstavi = stavek(
            QStringLiteral(" insert into darv.ka000hed (sifra000,dol__000,desc_000,prod1000,prod2000,prod3000,prod4000,"
                           "type_000,stat_000,datumipl,user_ipl) values (:sifra000,:dol__000,:desc_000,:prod1000,"
                           ":prod2000,:prod3000,:prod4000,'S','1',sysdate,darv.pckLogParam.getUser)"));
        auto glavaPopravi = stavek(
            QStringLiteral(" update darv.ka000hed set dol__000=:dol__000,desc_000=:desc_000,prod1000=:prod1000,"
                           "prod2000=:prod2000,prod3000=:prod3000,prod4000=:prod4000,user_ipl=darv.pckLogParam.getUser,"
                           "datumipl=sysdate where sifra000=:sifra000"));
        // Both statements use the same variable names and types, which lets the one binding
        // function below serve either.
        for (ora::TOracleQuery *q : {glavaVstavi.get(), glavaPopravi.get()}) {
            q->DeclareVariable(QStringLiteral("sifra000"), ora::otString);
            q->DeclareVariable(QStringLiteral("dol__000"), ora::otInteger);
            for (const char *c : {"desc_000", "prod1000", "prod2000", "prod3000", "prod4000"})
                q->DeclareVariable(QLatin1String(c), ora::otString);
        }

        // Heads.
        dbf::TXBase &heads = fm.taDBF;
        for (heads.GotoBOF(); !heads.Eof() && t.nadaljuj && !fm.pKonec; heads.GotoNext()) {
            TTekSkupine::dodaj(fm.edStGlSKS);
            QCoreApplication::processEvents();
            const QString key = heads.GetFieldByName(QStringLiteral("SIFRA000"));
            glava->SetVariable(QStringLiteral("s000"), key);
            glava->Execute();
            // The file's field names are upper case and the variables were declared in lower case,
            // so PROD1000 is bound as prod1000. DOL__000 is bound apart because it is a number,
            // with blank becoming 0.
            const auto vezi = [&](ora::TOracleQuery &q) {
                q.SetVariable(QStringLiteral("sifra000"), key);
                q.SetVariable(QStringLiteral("dol__000"), celo(heads.GetFieldByName(QStringLiteral("DOL__000"))));
                for (const char *c : {"DESC_000", "PROD1000", "PROD2000", "PROD3000", "PROD4000"})
                    q.SetVariable(QString::fromLatin1(c).toLower(), heads.GetFieldByName(QLatin1String(c)));
            };
            if (glava->Eof()) {
                // Counted before the write, and in preview as well. A failed insert therefore
                // appears under both new and errors: three new heads with one failure show 3 and
                // 1.
                TTekSkupine::dodaj(fm.edInsGlSKS);
                t.pisi(QStringLiteral("NOVO: ") + key);
                t.spremembe = true;
                if (!t.samoPregled) {
                    try {
                        vezi(*glavaVstavi);
                        glavaVstavi->Execute();
                        fm.osOracle.Commit();
                    } catch (const ora::EOracleError &e) {
                        TTekSkupine::dodaj(fm.edErrGlSKS);
                        t.pisi(QStringLiteral("NAPAKA: dodajanje glave") + key);
                        vprasaj(common::mtInformation, QStringLiteral("NAPAKA \r\n") + e.Message());
                    }
                }
            } else {
                bool enako = true;
                // All six columns are compared as text, DOL__000 too, so "05" in the file against
                // "5" in the database is a change. After the first difference the remaining
                // columns are not read.
                for (const char *c : kGlava)
                    enako = enako && besedilo(*glava, c) == heads.GetFieldByName(QLatin1String(c));
                if (!enako) {
                    TTekSkupine::dodaj(fm.edUpdGlSKS);
                    t.pisi(QStringLiteral("POPR: ") + key);
                    t.spremembe = true;
                    if (!t.samoPregled) {
                        try {
                            vezi(*glavaPopravi);
                            glavaPopravi->Execute();
                            fm.osOracle.Commit();
                        } catch (const ora::EOracleError &e) {
                            TTekSkupine::dodaj(fm.edErrGlSKS);
                            t.pisi(QStringLiteral("NAPAKA: popravljanje glave ") + key);
                            vprasaj(common::mtWarning, QStringLiteral("NAPAKA \r\n") + e.Message());
                        }
                    }
                }
            }
            glava->Close();
        }
        // A stop during the heads must not go on to the values. Returning leads back to
        // osveziSkupino, which still writes the summary and the log.
        if (!t.nadaljuj || fm.pKonec)
            return;

        // Values.
        auto vrednost = stavek(QStringLiteral(" select * from darv.kg000ss0 where sifra000=:s000 and "
                                              "rTrim(kljuc000)=:kljuc000 order by stat_000 desc"));
        vrednost->DeclareVariable(QStringLiteral("s000"), ora::otString);
        vrednost->DeclareVariable(QStringLiteral("kljuc000"), ora::otString);
        // The block hands the new number back through its variable. It is executed only just
        // before a real insert, so a preview draws no number from the sequence.
        auto stevilka = stavek(QStringLiteral("begin :naslednji:=darv.getSequence('KG000SS0'); end;"));
        stevilka->DeclareVariable(QStringLiteral("naslednji"), ora::otInteger);
        auto vstavi = stavek(QStringLiteral(" insert into darv.kg000ss0 (sifra000,kljuc000,opis_000,opis1000,id___000,"
                                            "stat_000,datumipl,user_ipl) values (:sifra000,:kljuc000,:opis_000,"
                                            ":opis1000,:id___000,'1',sysdate,darv.pckLogParam.getUser)"));
        for (const char *c : {"sifra000", "kljuc000", "opis_000", "opis1000"})
            vstavi->DeclareVariable(QLatin1String(c), ora::otString);
        vstavi->DeclareVariable(QStringLiteral("id___000"), ora::otInteger);
        // By the row the lookup found: a key with trailing blanks or an
        // inactive duplicate must not decide which rows change.
        auto popravi = stavek(QStringLiteral(" update darv.kg000ss0 set opis_000=:opis_000,opis1000=:opis1000,"
                                             "stat_000='1' \n  where id___000=:id___000"));
        popravi->DeclareVariable(QStringLiteral("opis_000"), ora::otString);
        popravi->DeclareVariable(QStringLiteral("opis1000"), ora::otString);
        popravi->DeclareVariable(QStringLiteral("id___000"), ora::otInteger);

        dbf::TXBase &values = fm.taDBF2;
        // Both stop flags are tested before each row, so a row that has begun is always carried
        // through to its result line.
        for (values.GotoBOF(); !values.Eof() && t.nadaljuj && !fm.pKonec; values.GotoNext()) {
            QCoreApplication::processEvents();
            const QString s = values.GetFieldByName(QStringLiteral("SIFRA000"));
            const QString k = values.GetFieldByName(QStringLiteral("KLJUC000"));
            const QString opis = values.GetFieldByName(QStringLiteral("OPIS_000"));
            const QString opis1 = values.GetFieldByName(QStringLiteral("OPIS1000"));
            TTekSkupine::dodaj(fm.edStVrSKS);
            const QString prefix = s + QStringLiteral("  ") + k + QStringLiteral("\r\n");
            vrednost->SetVariable(QStringLiteral("s000"), s);
            vrednost->SetVariable(QStringLiteral("kljuc000"), k);
            vrednost->Execute();
            // Only the first row of the lookup is used. It is sorted by stat_000 descending, so of
            // two rows with '0' and '1' the one with '1' is compared and changed.
            if (vrednost->Eof()) {
                TTekSkupine::dodaj(fm.edInsVrSKS);
                t.pisi(QStringLiteral("NOVO: ") + s + QStringLiteral("  ") + k);
                t.spremembe = true;
                if (!t.samoPregled) {
                    try {
                        // The number is fetched inside the try, so a failure of the sequence
                        // counts as an error of this row, just as a failed insert does.
                        stevilka->Execute();
                        vstavi->SetVariable(QStringLiteral("id___000"), stevilka->GetVariable(QStringLiteral("naslednji")));
                        vstavi->SetVariable(QStringLiteral("sifra000"), s);
                        vstavi->SetVariable(QStringLiteral("kljuc000"), k);
                        vstavi->SetVariable(QStringLiteral("opis_000"), opis);
                        vstavi->SetVariable(QStringLiteral("opis1000"), opis1);
                        vstavi->Execute();
                        fm.osOracle.Commit();
                    } catch (const ora::EOracleError &e) {
                        TTekSkupine::dodaj(fm.edErrVrSKS);
                        t.pisi(QStringLiteral("NAPAKA: dodajanje ") + s + QStringLiteral("  ") + k);
                        vprasaj(common::mtWarning, prefix + e.Message());
                    }
                }
            } else {
                const QString staro = besedilo(*vrednost, "OPIS_000");
                const QString staro1 = besedilo(*vrednost, "OPIS1000");
                // Either text differing makes this one change, counted once, but the old and new
                // values are listed only for the field that differs. Equal rows leave no line.
                if (staro != opis || staro1 != opis1) {
                    TTekSkupine::dodaj(fm.edUpdVrSKS);
                    t.pisi(QStringLiteral("POPR: ") + s + QStringLiteral("  ") + k);
                    t.spremembe = true;
                    if (staro != opis)
                        t.pisi(QStringLiteral("       OPIS_000 staro:") + staro + QStringLiteral("  novo:") + opis);
                    if (staro1 != opis1)
                        t.pisi(QStringLiteral("       OPIS1000 staro:") + staro1 + QStringLiteral("  novo:") + opis1);
                    if (!t.samoPregled) {
                        try {
                            popravi->SetVariable(QStringLiteral("opis_000"), opis);
                            popravi->SetVariable(QStringLiteral("opis1000"), opis1);
                            // The id comes from the row just compared, so the lookup must stay
                            // open until here; it is closed at the end of the loop body. The
                            // update also sets stat_000 to '1', so an inactive row whose text
                            // changed becomes active.
                            popravi->SetVariable(QStringLiteral("id___000"),
                                                 vrednost->FieldAsInteger(QStringLiteral("ID___000")));
                            popravi->Execute();
                            fm.osOracle.Commit();
                        } catch (const ora::EOracleError &e) {
                            TTekSkupine::dodaj(fm.edErrVrSKS);
                            t.pisi(QStringLiteral("NAPAKA: popravljanje ") + s + QStringLiteral("  ") + k);
                            vprasaj(common::mtWarning, prefix + e.Message());
                        }
                    }
                }
            }
            vrednost->Close();
        }
    });
}

} // namespace tavo::refresh
