// The transfer structure file: its parser and the column check against the
// dictionary.
#include "refresh/frame/rfscontext.h"

#include <QRegularExpression>

#include <stdexcept>

namespace tavo::refresh {

namespace {

// Structure files travel between sites: the names they carry reach
// statements and file names, so only plain Oracle identifiers are taken.
bool navadnoIme(const QString &name)
{
    // One letter and up to 29 more characters, 30 in all; an empty name does not match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(name).hasMatch();
}

// A name, optionally with its owner before a ".".
bool navadnoImeZLastnikom(const QString &name)
{
    const QStringList parts = name.split(u'.');
    if (parts.size() > 2)
        return false;
    // split keeps empty parts, so "X." and ".X" are refused here.
    for (const QString &p : parts)
        if (!navadnoIme(p))
            return false;
    return true;
}

[[noreturn]] void zavrni(int line, const QString &text, const QString &why)
{
    // The line's text and the reason go into one arg call, so a "%3" inside the quoted text is not
    // taken for a placeholder.
    throw std::runtime_error(QStringLiteral("Strukturna datoteka, vrstica %1 \"%2\": %3")
                                 .arg(line)
                                 .arg(text, why)
                                 .toStdString());
}

int celoStevilo(const QString &text, int line, const QString &lineText)
{
    // toInt gives 0 on failure too, so only ok tells a real 0 from a bad or empty text.
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        zavrni(line, lineText, QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

// Copy(s, 1, Pos(c, s) - 1) of the old platform: empty without c.
QString pred(const QString &s, QChar c)
{
    const qsizetype p = s.indexOf(c);
    return p < 0 ? QString() : s.left(p);
}

// What follows the first c: "A=B=C" cut at "=" gives "B=C". Without c the result is empty.
QString za(const QString &s, QChar c)
{
    const qsizetype p = s.indexOf(c);
    return p < 0 ? QString() : s.mid(p + 1);
}

} // namespace

void TRfsContext::izprazniStrukturo()
{
    // The fresh records also null taDBF and quOra; the objects they pointed to are not deleted
    // here.
    aKljuc.fill(tipKljuc{});
    aKolone.fill(tipKolone{});
}

// Works in two steps that share quDyn, strLastnik and strTabela. With the column "#####" it sets
// the statement, binds owner and table and returns false, which is no verdict. A later call binds
// just the column and ignores its own owner and table, so it tests against the table prepared
// last. In the first step an owner inside the table name wins over the owner argument.
bool TRfsContext::obstajaPolje(const QString &owner, const QString &table, const QString &column, bool show)
{
    QString lastnik = owner, tabelaIme = table;
    if (table.contains(u'.')) {
        lastnik = table.left(table.indexOf(u'.'));
        tabelaIme = table.mid(table.indexOf(u'.') + 1).left(30);
    }
    quDyn.Close();
    if (column == u"#####") {
        quDyn.DeleteVariables();
        quDyn.SetSQL(QStringLiteral("select count(*) obstaja from dba_tab_columns where owner=:lastnik  "
                                    "and table_name=:tabela and column_name=:kolona"));
        quDyn.DeclareVariable(QStringLiteral("lastnik"), ora::otString);
        quDyn.DeclareVariable(QStringLiteral("tabela"), ora::otString);
        quDyn.DeclareVariable(QStringLiteral("kolona"), ora::otString);
        quDyn.SetVariable(QStringLiteral("lastnik"), lastnik);
        quDyn.SetVariable(QStringLiteral("tabela"), tabelaIme);
        strLastnik = lastnik;
        strTabela = tabelaIme;
        return false;
    }
    quDyn.SetVariable(QStringLiteral("kolona"), column);
    quDyn.Open();
    const bool ok = quDyn.FieldByName(QStringLiteral("obstaja")).AsInteger() == 1;
    quDyn.Close();
    if (!ok && show)
        ShowMessage(strLastnik + u'.' + strTabela + QStringLiteral("  polje: ") + column + QStringLiteral("  NE OBSTAJA!"));
    return ok;
}

// Walks the lines with one index: key=value lines up to the first line containing STRUKTURA, then
// one column a line. A format error throws at once through zavrni and leaves what was read so far
// in the members. A column the dictionary lacks is shown, parsing goes on to find further ones,
// and the result is -1. Otherwise the result is the number of columns, 0 without a STRUKTURA line.
// TABELA has to come before the lines that name columns, because preveri relies on the query it
// prepares.
int TRfsContext::razcleniStrukturo(const QStringList &lines)
{
    poljeAuto.clear();
    sekAuto.clear();
    aKljuc.fill(tipKljuc{});
    bool napaka = false;
    int j = 0;
    const auto preveri = [&](const QString &column) {
        if (!obstajaPolje(QString(), QString(), column, true))
            napaka = true;
    };

    qsizetype i = 0;
    for (; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.contains(QStringLiteral("STRUKTURA")))
            break;
        const int lineNo = int(i) + 1;
        const QString key = pred(line, u'=').trimmed();
        // zamenjajBesedo replaces a word only after certain characters, so the blank in front lets
        // a schema name right after the "=" be replaced; trimmed removes it again.
        const QString value = zamenjave(u' ' + za(line, u'=').left(100), QStringLiteral("SQL")).trimmed();
        if (key == u"TABELA") {
            tabela = value;
            QString owner = currUser, table = value;
            if (value.contains(u'.')) {
                owner = value.left(value.indexOf(u'.')).trimmed();
                table = value.mid(value.indexOf(u'.') + 1).trimmed().left(30);
            }
            // currUser does not come from the file, so the owner is checked only when the line
            // names one.
            if ((value.contains(u'.') && !navadnoIme(owner)) || !navadnoIme(table))
                zavrni(lineNo, line, QStringLiteral("tabela ni navadno ime"));
            obstajaPolje(owner, table, QStringLiteral("#####"), false);
        } else if (key == u"KLJUC") {
            // The closing comma makes the last key end like the others: "ID NUMBER,SIFRA CHAR"
            // yields ID with NUMBER, then SIFRA with CHAR. Since j is not reset, a second KLJUC
            // line adds to the first.
            QString rest = value.endsWith(u',') ? value : value + u',';
            while (!rest.isEmpty()) {
                QString item;
                if (rest.contains(u',')) {
                    item = pred(rest, u',');
                    rest = za(rest, u',').left(100);
                } else {
                    item = rest;
                    rest.clear();
                }
                if (j >= kMaxKljucev)
                    zavrni(lineNo, line, QStringLiteral("več kot %1 ključev").arg(kMaxKljucev));
                const QString name = pred(item, u' ').trimmed();
                if (!name.isEmpty() && !navadnoIme(name))
                    zavrni(lineNo, line, QStringLiteral("ključ ni navadno ime"));
                aKljuc[size_t(j)].imePolja = name;
                aKljuc[size_t(j)].tipPolja = za(item, u' ').trimmed().toUpper();
                preveri(name);
                ++j;
            }
        } else if (key == u"AUTO") {
            if (value.contains(u' ')) {
                poljeAuto = pred(value, u' ').trimmed();
                sekAuto = za(value, u' ').trimmed().toUpper();
            } else {
                poljeAuto.clear();
                sekAuto = value.toUpper();
            }
            if (!poljeAuto.isEmpty() && !navadnoIme(poljeAuto))
                zavrni(lineNo, line, QStringLiteral("polje AUTO ni navadno ime"));
            preveri(poljeAuto);
        } else {
            // Any other line before STRUKTURA, even a blank one, drops an AUTO read earlier.
            poljeAuto.clear();
            sekAuto.clear();
        }
    }

    // Only the names are cleared; other fields keep earlier values until a column line overwrites
    // them, and this function does not write taDBF or quOra.
    for (tipKolone &k : aKolone)
        k.imePolja.clear();
    int k = 0;
    int poz = 1;
    int odvisnih = 0;
    QStringList imenaDBF;
    for (++i; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const int lineNo = int(i) + 1;
        QString rest = line;
        QString f[8];
        // By index: 0 name, 1 "U" for update, 2 type, 3 length, 4 decimals, 6 lookup column, 7
        // lookup table. Fields missing at the end of a line come out empty.
        for (QString &field : f) {
            if (rest.contains(u',')) {
                field = pred(rest, u',').trimmed();
                rest = za(rest, u',').left(100);
            } else {
                field = rest.trimmed();
                rest.clear();
            }
        }
        // The first line without a name ends the list; what follows it is not read.
        if (f[0].isEmpty())
            break;
        if (k >= kMaxKolon)
            zavrni(lineNo, line, QStringLiteral("več kot %1 stolpcev").arg(kMaxKolon));
        // Counts columns with a lookup, so a table named by two columns counts twice.
        if (!f[7].isEmpty() && ++odvisnih > kMaxOdvisnih)
            zavrni(lineNo, line, QStringLiteral("več kot %1 odvisne tabele").arg(kMaxOdvisnih));
        if (!navadnoIme(f[0]) || (!f[6].isEmpty() && !navadnoIme(f[6]))
            || (!f[7].isEmpty() && !navadnoImeZLastnikom(f[7])))
            zavrni(lineNo, line, QStringLiteral("ime ni navadno ime"));
        // The exchange files address a column by its first ten characters.
        if (imenaDBF.contains(imeDBFPolja(f[0])))
            zavrni(lineNo, line, QStringLiteral("polje %1 v DBF že obstaja").arg(imeDBFPolja(f[0])));
        // POSTAVKA_ENA and POSTAVKA_EVA both shorten to POSTAVKA_E, so the second would be
        // refused.
        imenaDBF << imeDBFPolja(f[0]);
        preveri(f[0]);
        tipKolone &c = aKolone[size_t(k)];
        c.imePolja = f[0];
        c.update = f[1] == u"U";
        c.tipPolja = f[2].toUpper();
        c.dolzina = celoStevilo(f[3], lineNo, line);
        // Decimals may be left empty, but an empty length is refused.
        c.decMest = f[4].isEmpty() ? 0 : celoStevilo(f[4], lineNo, line);
        // Positions count from 1: lengths 6, 10 and 3 start at 1, 7 and 17.
        c.pozOd = poz;
        c.mKolona = f[6];
        c.mTabela = f[7];
        poz += c.dolzina;
        ++k;
    }
    return napaka ? -1 : k;
}

} // namespace tavo::refresh
