// The general table import: refreshes one table of the destination
// database from the data DBF of the general export, by the structure file's
// keys, with lookup columns translated through their code tables.
#include "common/dialoghooks.h"
#include "common/imessagedlg.h"
#include "oracle/loblocator.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"
#include "platform/codepage.h"
#include "platform/formats.h"
#include "refresh/dbf/longtextstore.h"
#include "refresh/frame/exchangedbf.h"
#include "refresh/exports/exportfixed.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/result.h"
#include "refresh/frame/rfsui.h"
#include "refresh/exports/splosno.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>

#include <memory>
#include <stdexcept>

namespace tavo::refresh {

namespace {

using ora::TOracleQuery;

// A substring test: the type has to appear inside the list, so CHAR and VARCHAR both match
// "CHAR,VARCHAR2", while VARCHAR2 does not match a list of just "CHAR". The empty type is refused
// first because every string contains it.
bool znotraj(const QString &type, const char *list)
{
    return !type.isEmpty() && QString::fromLatin1(list).contains(type);
}

// The long types travel whole in the long-text store.
bool dolgTip(const QString &type)
{
    return type == u"CLOB" || type == u"LONG" || type == u"MEMO";
}

// Throws a runtime_error, which the row handlers below do not catch, as they take only
// EOracleError. A malformed number therefore ends the whole import instead of counting as one bad
// row.
[[noreturn]] void konverzija(const QString &value, const char *what)
{
    throw std::runtime_error(QStringLiteral("'%1' is not a valid %2 value").arg(value, QLatin1String(what)).toStdString());
}

// Blank text gives 0 here. A caller that must tell blank from zero tests for it first, as vezi
// does.
qlonglong nizVInt(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok)
        konverzija(t, "integer");
    return v;
}

double nizVFloat(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double v = platform::formats::strToFloat(t, &ok);
    if (!ok)
        konverzija(t, "floating point");
    return v;
}

// Declares a variable by the column's type word; later tests override
// earlier ones.
void deklariraj(TOracleQuery &q, const QString &name, const QString &type)
{
    // String is the fallback type. An unknown type word is reported at the end of the function but
    // still declared as a string, so the statement keeps a variable for each placeholder.
    ora::TOracleType t = ora::otString;
    bool known = false;
    if (znotraj(type, "CHAR,VARCHAR2")) {
        t = ora::otString;
        known = true;
    }
    if (znotraj(type, "INTEGER")) {
        t = ora::otInteger;
        known = true;
    }
    if (znotraj(type, "NUMBER")) {
        t = ora::otFloat;
        known = true;
    }
    // A date is bound as text because the statements built below wrap its placeholder in to_date.
    if (type == u"DATE" || znotraj(type, "CLOB,BLOB") || dolgTip(type)) {
        t = ora::otString;
        known = true;
    }
    if (!known)
        ShowMessage(QStringLiteral("NAPAČEN TIP : ") + type);
    q.DeclareVariable(name, t);
}

// Binds a value of the data DBF to a statement variable by the column's type.
void vezi(TOracleQuery &q, const QString &name, const QString &value, bool keyMode, int length, const QString &type)
{
    // A blank number becomes a database null, not the 0 that nizVInt and nizVFloat would return.
    if (znotraj(type, "NUMBER,INTEGER")) {
        if (value.trimmed().isEmpty())
            q.SetVariable(name, QVariant());
        else if (znotraj(type, "INTEGER"))
            q.SetVariable(name, nizVInt(value));
        else
            q.SetVariable(name, nizVFloat(value));
    } else if (type == u"DATE") {
        q.SetVariable(name, value.isEmpty() ? QVariant() : QVariant(value));
    } else {
        // Text is cut to the column length. In key mode a type other than VARCHAR is then padded
        // with blanks, 17 at the most: "AB" with length 10 gets 8 blanks, with length 30 it gets
        // 17 and ends at 19 characters. Callers with long texts pass the text's own size, so
        // nothing is cut.
        QString v = value.left(length);
        if (keyMode && !type.startsWith(QStringLiteral("VARCHAR")))
            v += QString(std::min(17, int(std::max<qsizetype>(0, length - v.size()))), u' ');
        q.SetVariable(name, v);
    }
}

// Only trailing white space goes; leading blanks may be part of a code and stay.
QString brezDesnih(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// A counter that shows itself in an edit field of the form. The field is written at the first
// increment, so after the clearing at the start of a run it stays empty, not "0", while nothing
// has been counted.
struct Stevci
{
    QLineEdit *edit;
    int n = 0;
    void dodaj() { edit->setText(QString::number(++n)); }
};

} // namespace

// Runs in three stages. It opens the code tables, then builds the insert, update and existence
// statements from the structure arrays, then walks the data DBF row by row. Each row is
// translated, looked up by key, and inserted or compared and updated. In the check-only mode the
// same walk writes the result file but leaves the table alone.
void osveziSplosno(TfmRFS &fm)
{
    // Keeps the dot, so "A.B" gives "A." and can be put straight before a code table's name; a
    // table without a schema gives an empty prefix.
    const QString prefix = fm.tabela.contains(u'.') ? fm.tabela.left(fm.tabela.indexOf(u'.') + 1) : QString();
    fm.uraStart();
    // Stays "N" unless vprasaj records an error and turns it to "D"; it is saved with the table
    // name at the very end.
    QString napaka = QStringLiteral("N");

    // The structure arrays have no stored length: the first empty name ends them. The bound is
    // tested before the element, so a full array of 100 columns or 5 keys is not read past its
    // end.
    int nKolon = 0;
    while (nKolon < 100 && !fm.aKolone[size_t(nKolon)].imePolja.isEmpty())
        ++nKolon;
    int nKljucev = 0;
    while (nKljucev < 5 && !fm.aKljuc[size_t(nKljucev)].imePolja.isEmpty())
        ++nKljucev;

    // Lookups: each into the next slot.
    dbf::TXBase *engines[] = {&fm.taDBF1, &fm.taDBF2, &fm.taDBF3, &fm.taDBF4};
    ora::TOracleDataSet *queries[] = {&fm.quSeq1, &fm.quSeq2, &fm.quSeq3, &fm.quSeq4};
    int slot = 0;
    for (int i = 0; i < nKolon; ++i) {
        tipKolone &c = fm.aKolone[size_t(i)];
        c.taDBF = nullptr;
        c.quOra = nullptr;
        if (c.mKolona.isEmpty())
            continue;
        if (slot >= 4)
            throw std::runtime_error(QStringLiteral("Več kot 4 odvisne tabele").toStdString());
        // Leaving here is still cheap: neither the result file nor the interrupt button has been
        // touched yet.
        if (!odpriTabelo(fm, *engines[slot], imeDoPike(c.mTabela, true), imeDBFPolja(c.imePolja)))
            return;
        c.taDBF = engines[slot];
        c.quOra = queries[slot];
        c.quOra->Close();
        c.quOra->DeleteVariables();
        // Finds the id for a code. For a column ID whose code column is CODE in table T, the text
        // is "select ID SIFRA from T  where CODE =:KODA"; the id column thus has to bear the same
        // name in the code table as in the destination.
        c.quOra->SetSQL(QStringLiteral("select ") + c.imePolja + QStringLiteral(" SIFRA from ") + prefix + c.mTabela
                        + QStringLiteral("  where ") + c.mKolona + QStringLiteral(" =:KODA"));
        c.quOra->DeclareVariable(QStringLiteral("KODA"), ora::otString);
        ++slot;
    }

    TekIzvoza tek(fm, fm.btOsSplosno);
    fm.btOsvPrekini->setEnabled(true);
    // Disables the interrupt button again on each way out, including the early returns and
    // exceptions below.
    struct Prekini
    {
        QPushButton *b;
        ~Prekini() { b->setEnabled(false); }
    } prekini{fm.btOsvPrekini};

    // The result file, rewritten at every run.
    const QString table = fm.tabela.contains(u'.') ? fm.tabela.mid(fm.tabela.indexOf(u'.') + 1) : fm.tabela;
    const QString rezName = fm.mapaRezultatov() + table + QStringLiteral(".rez");
    QFile rez(rezName);
    if (!rez.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw dbf::EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(rezName, rez.errorString()));
    // Turns true once a new or changed row is reported. The heading line alone does not count, and
    // the end of the run uses this to decide whether to offer the viewer.
    bool written = false;
    const auto pisi = [&rez](const QString &line) { rez.write(platform::toAnsi(line) + "\r\n"); };
    pisi(QStringLiteral("TABELA :") + fm.tabela);
    Stevci stNovih{fm.edOsSplNovih}, stPopr{fm.edOsSplPopr}, stInsert{fm.edOsSplInsert},
        stUpdate{fm.edOsSplUpdate}, stError{fm.edOsSplError};
    for (QLineEdit *e : {fm.edOsSplStevec, fm.edOsSplNovih, fm.edOsSplPopr, fm.edOsSplInsert, fm.edOsSplUpdate,
                         fm.edOsSplError})
        e->clear();

    TOracleQuery &quInsert = fm.quInsert;
    TOracleQuery &quUpdate = fm.quUpdate;
    // Both statements belong to the form and outlive a run, so text and variables left from the
    // previous table must go before new ones are declared.
    for (TOracleQuery *q : {&quInsert, &quUpdate}) {
        q->Close();
        q->SQL().clear();
        q->DeleteVariables();
    }

    // Auto number.
    const QString autoPolje = fm.poljeAuto.toUpper();
    // Block runs a statement that returns the number in an output variable, Query reads it from a
    // selected column, and Max asks once and then counts on locally. The tests below go in this
    // order, so the first matching word decides.
    enum class Auto { None, Block, Query, Max } autoKind = Auto::None;
    // -1 means that no number is in hand and one has to be fetched before the next insert.
    qlonglong naslednji = -1;
    TOracleQuery quAuto;
    quAuto.SetSession(&fm.osOracle);
    if (!fm.poljeAuto.isEmpty()) {
        const QString sek = fm.sekAuto.toUpper();
        quAuto.SetSQL(fm.sekAuto);
        if (sek.contains(QStringLiteral("GETSEQUENCE"))) {
            autoKind = Auto::Block;
            quAuto.DeclareVariable(QStringLiteral("naslednji"), ora::otInteger);
        } else if (sek.contains(QStringLiteral("NEXTVAL"))) {
            autoKind = Auto::Query;
        } else if (sek.contains(QStringLiteral("MAX("))) {
            autoKind = Auto::Max;
            try {
                quAuto.Execute();
                // The result is used unchanged for the first insert, so the statement must give
                // the next free number, not the highest used one: 42 numbers the new rows 42, 43
                // and so on. A null becomes 0, which the check before the insert rejects.
                naslednji = quAuto.FieldIsNull(QStringLiteral("naslednji"))
                                ? 0 : quAuto.FieldAsInteger(QStringLiteral("naslednji"));
                quAuto.Close();
            } catch (const ora::EOracleError &e) {
                ShowMessage(QStringLiteral("Napaka v stavku za automatično šifriranje\r\n\r\n") + e.Message());
                return;
            }
        } else {
            ShowMessage(QStringLiteral("Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!"));
            return;
        }
    }
    // Expects the name in upper case, since only the key's side is converted here.
    const auto jeKljuc = [&](const QString &name) {
        for (int k = 0; k < nKljucev; ++k)
            if (fm.aKljuc[size_t(k)].imePolja.toUpper() == name)
                return true;
        return false;
    };

    // Statements.
    QStringList columns, values, where, set, memos;
    // The automatic column goes first and is skipped in the loop below, so it is not listed twice.
    // Columns and values must grow in step, because the insert matches them by position.
    if (!fm.poljeAuto.isEmpty()) {
        columns << fm.poljeAuto;
        values << u':' + fm.poljeAuto;
        quInsert.DeclareVariable(fm.poljeAuto, ora::otInteger);
    }
    for (int i = 0; i < nKolon; ++i) {
        const tipKolone &c = fm.aKolone[size_t(i)];
        const QString name = c.imePolja.toUpper();
        if (name == autoPolje)
            continue;
        columns << name;
        if (c.tipPolja == u"DATE")
            values << QStringLiteral("to_date(:") + name + QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')");
        else if (c.tipPolja == u"MEMO")
            values << QStringLiteral("empty_clob()");
        else
            values << u':' + name;
        // A MEMO column is inserted as an empty CLOB and filled afterwards, so it gets no text
        // variable in the insert; its locator is declared further down.
        if (c.tipPolja == u"MEMO")
            memos << name;
        else
            deklariraj(quInsert, name, c.tipPolja);
        if (jeKljuc(name)) {
            deklariraj(quUpdate, name, c.tipPolja);
            where << name + QStringLiteral("=:") + name;
        }
        // A key column is left out of the set list because it already identifies the row in the
        // where clause.
        if (c.update && !jeKljuc(name)) {
            set << (c.tipPolja == u"DATE" ? name + QStringLiteral("=to_date(:") + name + QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')")
                                          : name + QStringLiteral("=:") + name);
            deklariraj(quUpdate, name, c.tipPolja);
        }
    }
    QString returning;
    // Owns the locators, while quInsert gets plain pointers to them. Holding each one through
    // unique_ptr keeps its address fixed when the vector grows. Entry m belongs to memos entry m.
    std::vector<std::unique_ptr<ora::TLOBLocator>> locators;
    if (!memos.isEmpty()) {
        // The text goes into the new row's CLOB through its locator.
        QStringList into;
        for (const QString &m : memos) {
            into << u':' + m;
            locators.push_back(std::make_unique<ora::TLOBLocator>(&fm.osOracle, ora::otCLOB));
            quInsert.DeclareVariable(m, ora::otCLOB);
            quInsert.SetComplexVariable(m, locators.back().get());
        }
        returning = QStringLiteral(" returning ") + memos.join(u',') + QStringLiteral(" into ") + into.join(u',');
    }
    quInsert.SQL() = QStringList{QStringLiteral("insert into ") + fm.tabela,
                                 QStringLiteral(" (") + columns.join(u',') + QStringLiteral(") "),
                                 QStringLiteral(" values(") + values.join(u',') + QStringLiteral(") ") + returning};
    quUpdate.SQL() = QStringList{QStringLiteral("update ") + fm.tabela, QStringLiteral(" set ") + set.join(u',') + u' ',
                                 QStringLiteral("  where ") + where.join(QStringLiteral(" and "))};

    // Existence query and the key list.
    struct Kljuc
    {
        QString name;       // upper case
        QString keyType;    // from the KLJUC line
        const tipKolone *col;
    };
    QList<Kljuc> kljuci;
    QStringList conditions;
    TOracleQuery quObstaja;
    quObstaja.SetSession(&fm.osOracle);
    for (int k = 0; k < nKljucev; ++k) {
        const tipKljuc &key = fm.aKljuc[size_t(k)];
        const QString name = key.imePolja.toUpper();
        const tipKolone *col = nullptr;
        // The key name is compared exactly as written, without conversion to upper case. The
        // pointer leads into the form's own array, which this function does not resize or reorder.
        for (int i = 0; i < nKolon; ++i)
            if (fm.aKolone[size_t(i)].imePolja == key.imePolja)
                col = &fm.aKolone[size_t(i)];
        if (!col)
            throw std::runtime_error(QStringLiteral("Ključ %1 ni med stolpci strukture").arg(key.imePolja).toStdString());
        // A DATE key keeps its time: the export writes one unless it is midnight.
        conditions << (key.tipPolja == u"DATE"
                           ? name + QStringLiteral("=to_date(:") + name + QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')")
                           : name + QStringLiteral("=:") + name);
        // Keys other than text and dates are declared as integers, which matches the nizVInt
        // conversion used when the row's key is bound.
        quObstaja.DeclareVariable(name, znotraj(key.tipPolja, "CHAR,VARCHAR2") || znotraj(key.tipPolja, "DATE")
                                            ? ora::otString : ora::otInteger);
        kljuci.append({name, key.tipPolja, col});
    }
    quObstaja.SetSQL(QStringLiteral("select * from ") + fm.tabela + QStringLiteral(" where ")
                     + conditions.join(QStringLiteral(" and ")));

    // The data DBF.
    dbf::TXBase &dbf = fm.taDBF;
    // The table object is shared with the form, so a file still open from earlier use is closed
    // before it gets a new name.
    if (dbf.Active())
        dbf.Close();
    const QString dbfName = podatkovniDBF(fm.edOsvFile->text(), false);
    dbf.setFilename(dbfName);
    dbf.Open();

    bool dolgi = false;
    for (int i = 0; i < nKolon; ++i)
        dolgi = dolgi || dolgTip(fm.aKolone[size_t(i)].tipPolja);
    // Prepares for the long texts only if the structure has a long column, and before the loop
    // first asks for one.
    if (dolgi)
        fm.GetFileStringList();

    const bool samoPregled = fm.cbSamoPregled->isChecked();
    // Keeps ids by lookup query and then by code, so equal codes from different code tables do not
    // mix. It lives for one run only.
    QHash<const ora::TOracleDataSet *, QHash<QString, QString>> sifre;
    bool nadaljuj = true;
    int count = 0;
    // Counts a failed row and marks the run as faulty. In automatic mode it asks nothing and the
    // run goes on; otherwise the answer No ends the loop after the current row.
    const auto vprasaj = [&](const QString &keyText, const QString &message) {
        stError.dodaj();
        napaka = QStringLiteral("D");
        if (fm.pAutomatika)
            return;
        if (common::IMessageDlg(QStringLiteral("NAPAKA \r\n") + keyText + QStringLiteral("\r\n\r\n") + message
                                    + QStringLiteral("\r\n\r\nNADALJEVANJE?"),
                                common::mtWarning, common::mbYesNo, 0)
            == common::mrNo)
            nadaljuj = false;
    };

    for (dbf.GotoBOF(); nadaljuj && !fm.pKonec && !dbf.Eof(); dbf.GotoNext()) {
        // Every hundredth row lets the window handle its events, so the interrupt button can react
        // during a long run.
        if (++count % 100 == 0) {
            QCoreApplication::processEvents();
            fm.edOsSplStevec->setText(QString::number(count));
        }
        QString keyText, keyLine;
        // Only rows marked with an asterisk are written to the database. The others are still
        // looked up, compared and reported.
        const bool apply = dbf.GetFieldByName(QStringLiteral("POPRAVI")) == u"*";
        bool lookupFailed = false;
        QString longError;
        // The record number is part of the key under which a row's long text is stored, so it must
        // be the number in this very DBF.
        const quint32 recno = dbf.Recno();

        // Per column: the DBF value, its translation and the long text.
        QHash<QString, QString> ids;
        const auto vrednost = [&](const tipKolone &c) {
            const QString v = dbf.GetFieldByName(imeDBFPolja(c.imePolja));
            if (!dolgTip(c.tipPolja))
                return v;
            // The field keeps ten characters; the text comes from the store.
            if (v.isEmpty())
                return QString();
            const QString text =
                fm.PreberiLongText(kljucDolgegaBesedila(dbfName, c.imePolja, recno), dbf::TLongTextStore::Marker());
            // A filled field without its text is not thrown here. The message is kept so that the
            // row is still compared and reported, and the write step raises it later as a row
            // error.
            if (text.isEmpty() || text == dbf::TLongTextStore::Marker()) {
                longError = QStringLiteral("Besedila stolpca %1 ni v %2").arg(c.imePolja, dbf::TLongTextStore::MemoFileName());
                return QString();
            }
            return text;
        };
        const auto poisciSifro = [&](const tipKolone &c) {
            const QString code = dbf.GetFieldByName(imeDBFPolja(c.imePolja)).trimmed();
            // An empty code is not a failure: the column simply becomes null.
            if (code.isEmpty())
                return QString();
            if (c.taDBF->Seek(brezDesnih(code), true) < 0) {
                lookupFailed = true;
                return QString();
            }
            // A code's id does not change during the run: each is asked once.
            const QString koda = c.taDBF->GetFieldByName(imeDBFPolja(c.mKolona));
            QHash<QString, QString> &cache = sifre[c.quOra];
            auto hit = cache.constFind(koda);
            if (hit == cache.constEnd()) {
                c.quOra->Close();
                c.quOra->SetVariable(QStringLiteral("KODA"), koda);
                c.quOra->Open();
                // An id that was not found is cached too, as an empty string, so an unknown code
                // costs one query and then fails each row that carries it.
                hit = cache.insert(koda, c.quOra->Eof() ? QString()
                                                        : c.quOra->FieldByName(QStringLiteral("SIFRA")).AsString());
                c.quOra->Close();
            }
            const QString id = *hit;
            if (id.isEmpty())
                lookupFailed = true;
            return id;
        };

        // Insert values.
        QHash<QString, QString> texts;
        for (int i = 0; i < nKolon; ++i) {
            const tipKolone &c = fm.aKolone[size_t(i)];
            const QString name = c.imePolja.toUpper();
            if (!c.mKolona.isEmpty()) {
                const QString id = poisciSifro(c);
                ids[name] = id;
                if (!id.isEmpty()) {
                    vezi(quInsert, name, id, false, c.dolzina, c.tipPolja);
                    // A translated column is bound to the update here already, keys included; the
                    // key loop before the update relies on that and skips them.
                    if (jeKljuc(name) || c.update)
                        vezi(quUpdate, name, brezDesnih(id), false, c.dolzina, c.tipPolja);
                } else {
                    quInsert.SetVariable(name, QVariant());
                }
            } else if (name != autoPolje) {
                const QString v = vrednost(c);
                texts[name] = v;
                // MEMO text is only remembered in texts and goes in through the locator after the
                // insert. Other long types pass their own size as the length, so they are not cut.
                if (c.tipPolja != u"MEMO")
                    vezi(quInsert, name, v, false, dolgTip(c.tipPolja) ? int(v.size()) : c.dolzina, c.tipPolja);
            }
        }

        // Keys.
        for (const Kljuc &k : kljuci) {
            // The value has to look as the database stores it. Oracle keeps CHAR columns
            // blank-padded, so "AB" in a CHAR of 5 is searched with three blanks added; other
            // types lose their trailing blanks.
            QString value;
            if (!k.col->mKolona.isEmpty())
                value = brezDesnih(ids.value(k.name));
            else if (znotraj(k.col->tipPolja, "CHAR"))
                value = texts.value(k.name).left(k.col->dolzina)
                        + QString(std::min(17, int(std::max<qsizetype>(0, k.col->dolzina - texts.value(k.name).size()))), u' ');
            else
                value = brezDesnih(texts.value(k.name));
            if (lookupFailed)
                continue;
            keyText += k.name + QStringLiteral(" (") + value + QStringLiteral(") ");
            keyLine += u' ' + k.name + QStringLiteral("  ") + value;
            if (znotraj(k.col->tipPolja, "CHAR,VARCHAR2") || znotraj(k.col->tipPolja, "DATE"))
                quObstaja.SetVariable(k.name, value);
            else
                quObstaja.SetVariable(k.name, nizVInt(value));
        }
        // A row with a code that cannot be translated is left out whole, before the existence
        // query. It appears in the row count but not in the result file or the error count.
        if (lookupFailed)
            continue;

        bool exists = false;
        // Without keys there is nothing to look up, and each row is treated as new.
        if (!kljuci.isEmpty()) {
            quObstaja.Execute();
            exists = !quObstaja.Eof();
        }
        if (!exists) {
            stNovih.dodaj();
            if (!keyLine.isEmpty()) {
                pisi(QStringLiteral("NOVO: ") + keyLine);
                written = true;
            }
            if (!samoPregled && apply) {
                if (autoKind != Auto::None) {
                    // A number is fetched only if none is in hand. When an insert fails, the
                    // number is kept: if 57 was fetched and the row was rolled back, the next new
                    // row uses 57.
                    if (naslednji == -1 && (autoKind == Auto::Block || autoKind == Auto::Query)) {
                        quAuto.Execute();
                        naslednji = autoKind == Auto::Block
                                        ? quAuto.GetVariable(QStringLiteral("naslednji")).toLongLong()
                                        : quAuto.FieldAsInteger(QStringLiteral("naslednji"));
                        quAuto.Close();
                    }
                    // Without a usable number no further insert makes sense, so the flag skips
                    // this insert and also ends the loop.
                    if (naslednji < 1) {
                        ShowMessage(QStringLiteral(" AUTOMATSKO ŠTEVILČENJE NE DELA !\r\n\r\n") + fm.sekAuto);
                        fm.pKonec = true;
                    }
                    quInsert.SetVariable(fm.poljeAuto, naslednji);
                }
                if (!fm.pKonec && nadaljuj) {
                    try {
                        // Thrown inside the try on purpose, so that a missing long text takes the
                        // same path as a database error: rollback, count and question.
                        if (!longError.isEmpty())
                            throw ora::EOracleError(0, longError);
                        quInsert.Execute();
                        // The locators are valid only once the insert has returned them, and the
                        // texts must be written before the commit, because Oracle lets a CLOB be
                        // changed only while its row is locked.
                        for (size_t m = 0; m < locators.size(); ++m)
                            locators[m]->SetAsString(texts.value(memos[qsizetype(m)]));
                        // One commit per row, so the rollback of a failed row does not undo the
                        // rows before it.
                        fm.osOracle.Commit();
                        stInsert.dodaj();
                        // After a success Max moves on by one, while the other kinds drop the
                        // number and fetch a new one next time.
                        naslednji = autoKind == Auto::Max ? naslednji + 1 : -1;
                    } catch (const ora::EOracleError &e) {
                        fm.osOracle.Rollback();
                        vprasaj(keyText, e.Message());
                    }
                }
            }
        } else {
            QStringList popr;
            for (int i = 0; i < nKolon; ++i) {
                const tipKolone &c = fm.aKolone[size_t(i)];
                if (!c.update)
                    continue;
                const QString name = c.imePolja.toUpper();
                const int index = quObstaja.FieldIndex(name);
                QString old = index < 0 ? QString() : besediloStolpca(quObstaja, index);
                QString nova;
                // The stored date is cut to the length of the DBF value, so "05.03.2020" is
                // compared by its ten characters and a time in the database makes no difference.
                if (c.tipPolja == u"DATE") {
                    nova = brezDesnih(dbf.GetFieldByName(imeDBFPolja(c.imePolja)));
                    old = old.left(nova.size());
                } else if (!c.mKolona.isEmpty()) {
                    nova = ids.value(name);
                } else {
                    nova = texts.value(name);
                }
                if (old != nova)
                    popr << QStringLiteral("             ") + name + QStringLiteral("  staro:") + old
                                + QStringLiteral("  novo:") + nova;
            }
            fm.mePopr->SetLines(popr);
            // A row without differences is not updated, even if it is marked.
            if (!popr.isEmpty() && !lookupFailed) {
                stPopr.dodaj();
                pisi(QStringLiteral("POPR: ") + keyLine);
                for (const QString &l : popr)
                    pisi(l);
                pisi(QString());
                written = true;
                if (!samoPregled && apply) {
                    for (int i = 0; i < nKolon; ++i) {
                        const tipKolone &c = fm.aKolone[size_t(i)];
                        const QString name = c.imePolja.toUpper();
                        // Keys stand only in the where clause and are bound separately below.
                        if (!c.update || jeKljuc(name))
                            continue;
                        if (!c.mKolona.isEmpty()) {
                            const QString id = brezDesnih(ids.value(name));
                            quUpdate.SetVariable(name, id.isEmpty() ? QVariant() : QVariant(id));
                        } else {
                            const QString v = texts.value(name);
                            vezi(quUpdate, name, v, false, dolgTip(c.tipPolja) ? int(v.size()) : c.dolzina, c.tipPolja);
                        }
                    }
                    // Only untranslated keys are bound here, in key mode, so that CHAR values get
                    // their blanks; translated ones already have their id.
                    for (const Kljuc &k : kljuci)
                        if (k.col->mKolona.isEmpty())
                            vezi(quUpdate, k.name, texts.value(k.name), true, k.col->dolzina, k.col->tipPolja);
                    try {
                        if (!longError.isEmpty())
                            throw ora::EOracleError(0, longError);
                        quUpdate.Execute();
                        fm.osOracle.Commit();
                        stUpdate.dodaj();
                    } catch (const ora::EOracleError &e) {
                        fm.osOracle.Rollback();
                        vprasaj(keyText, e.Message());
                    }
                }
            }
        }
        // The existence query stays open until here because the comparison reads the old values
        // from it; closing it makes it ready for the next row's key.
        quObstaja.Close();
    }

    fm.osOracle.Commit();
    dbf.Close();
    // During the loop the field moves only in hundreds, so after 250 rows it still shows 200 until
    // this line.
    fm.edOsSplStevec->setText(QString::number(count));
    // The file must be closed before the viewer below loads it by name, or its last lines might
    // still be in the buffer.
    rez.close();
    const QString kind = samoPregled ? QStringLiteral("Konec preverjanja tabele ") : QStringLiteral("Konec osveževanja tabele ");
    if (written) {
        if (!fm.pAutomatika
            && common::IMessageDlg(kind + fm.tabela + QStringLiteral(".       PREGLED?\r\n"), common::mtInformation,
                                   common::mbYesNo, 0)
                   == common::mrYes) {
            TfmResult viewer(&fm);
            viewer.naloziDatoteko(rezName);
            common::showModal(viewer);
        }
    } else {
        fm.infoMessage(QStringLiteral("Konec osveževanja ") + fm.tabela);
    }
    // The counts are taken from the edit fields as text, so a count of nothing appears as an empty
    // place after its label.
    fm.meDyn->SetLines({platform::formats::dateToStr(fm.Sedaj().date()) + QStringLiteral("  REFRESH:") + u' '
                        + fm.currUser + QStringLiteral("  ") + fm.tabela.toUpper() + QStringLiteral("  INS:")
                        + fm.edOsSplInsert->text() + QStringLiteral("  UPD:") + fm.edOsSplUpdate->text()
                        + QStringLiteral("  ERR:") + fm.edOsSplError->text()});
    fm.DajVLog();
    fm.shranivTAVORFS(fm.tabela, napaka);
}

} // namespace tavo::refresh
