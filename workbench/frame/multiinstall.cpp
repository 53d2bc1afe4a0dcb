// The installations of an instance: the schema substitution, the look-up of
// the logged-on user's installation and the record of a run's outcome.
#include "workbench/frame/maincontext.h"

#include "common/exceptions.h"
#include "common/kript.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QDateTime>

namespace tavo::workbench {

// A match is replaced only when a delimiter stands right before it, so a longer name ending in
// nizOld stays; what follows the match is not checked. With DARV. to become G2., "from DARV.T" is
// found at k = 5 after a blank and gives "from G2.T", while "XDARV.T" is left alone. Replaced text
// goes straight to result and is not searched again.
QString TMainContext::zamenjaj(const QString &nizUkaz, const QString &nizOld, const QString &nizNew)
{
    static const QString delimiters = QStringLiteral("\n\r\t+*. (=,<>/'");
    // An empty nizOld would be found at 0 each time without shortening rest, and the loop would
    // never end.
    if (nizOld.isEmpty())
        return nizUkaz;
    QString result;
    QString rest = nizUkaz;
    const qsizetype n = nizOld.size();
    for (;;) {
        const qsizetype k = rest.indexOf(nizOld, 0, Qt::CaseInsensitive);
        if (k < 0) {
            result += rest;
            return result;
        }
        // At the start of the rest (the text's start, or right after the
        // previous match) nothing precedes it: not delimited.
        if (k > 0 && delimiters.contains(rest.at(k - 1)))
            result += rest.left(k) + nizNew;
        else
            result += rest.left(k + n);
        rest = rest.mid(k + n);
    }
}

// Each pattern works on the result of the one before. Tip SKRIPTA takes the names before a dot or
// in quotes; other values take them only before a blank.
QString TMainContext::zamenjave(const QString &niz, const QString &tip) const
{
    QString s = niz;
    if (tip == u"SKRIPTA") {
        s = zamenjaj(s, QStringLiteral("DARV."), currUserAsDarv + u'.');
        s = zamenjaj(s, QStringLiteral("'DARV'"), u'\'' + currUserAsDarv + u'\'');
        s = zamenjaj(s, QStringLiteral("PLOMEK."), currUserAsPlomek + u'.');
        s = zamenjaj(s, QStringLiteral("'PLOMEK'"), u'\'' + currUserAsPlomek + u'\'');
        // The schema name's first letter gives way to G: with currUserAsDarv DARV2, TO ZDR becomes
        // TO GARV2.
        s = zamenjaj(s, QStringLiteral("TO ZDR"), QStringLiteral("TO G") + currUserAsDarv.mid(1));
    } else {
        s = zamenjaj(s, QStringLiteral("DARV "), currUserAsDarv + u' ');
        s = zamenjaj(s, QStringLiteral("PLOMEK "), currUserAsPlomek + u' ');
    }
    return s;
}

// When fetching the key or decrypting throws a common::Exception, the stored text comes back as it
// is.
QString TMainContext::registerPassword(const QString &stored)
{
    QString key;
    try {
        key = storedLoginKey();
    } catch (const common::Exception &) {
        return stored;
    }
    try {
        return common::TKript::ADDecryptString(stored, key);
    } catch (const common::Exception &) {
        return stored;
    }
}

// Several rows may match the user; the one with the lowest userIndex is taken. An Oracle error
// from the query is swallowed and ends like a search without a row, with currUserIndex at -1.
void TMainContext::najdiglavnegaUserja()
{
    // No row: nothing of an earlier installation may be substituted.
    currUserIndex = -1;
    currInstanceAs.clear();
    currUserAsDarv.clear();
    currPassAsDarv.clear();
    currUserAsPlomek.clear();
    currPassAsPlomek.clear();
    try {
        ora::TOracleQuery q;
        q.SetSession(&osOracle);
        q.SetSQL(QStringLiteral(
            "select userIndex, instance, user_darv, pass_darv, user_plomek, pass_plomek "
            "from TAVO_UTIL.TAVO_INSTALATIONS "
            "where userIndex in (select userIndex from TAVO_UTIL.TAVO_INST_USERS where upper(userName) = :upor) "
            "or upper(user_darv) = :upor or upper(user_plomek) = :upor "
            "order by userIndex"));
        q.DeclareVariable(QStringLiteral("upor"), ora::otString);
        q.SetVariable(QStringLiteral("upor"), connUser.toUpper());
        q.Execute();
        if (q.Eof())
            return;
        currUserIndex = int(q.FieldAsInteger(0));
        currInstanceAs = q.FieldAsString(1);
        currUserAsDarv = q.FieldAsString(2);
        currPassAsDarv = registerPassword(q.FieldAsString(3));
        currUserAsPlomek = q.FieldAsString(4);
        currPassAsPlomek = registerPassword(q.FieldAsString(5));
    } catch (const ora::EOracleError &) {
    }
}

// The date travels as text, so the Qt pattern and the to_date mask have to stay in step. The
// commit also covers other work open on osOracle, and an Oracle error goes on to the caller.
void TMainContext::shraniMUStatus(int userIndex, const QString &stat)
{
    ora::TOracleQuery q;
    q.SetSession(&osOracle);
    q.SetSQL(QStringLiteral("update TAVO_UTIL.TAVO_INSTALATIONS set lastScriptStatus=:status, "
                            "lastScriptDate=to_date(:datum,'DD.MM.YYYY HH24:MI:SS') where userIndex=:upor"));
    q.DeclareVariable(QStringLiteral("status"), ora::otString);
    q.SetVariable(QStringLiteral("status"), stat);
    q.DeclareVariable(QStringLiteral("datum"), ora::otString);
    q.SetVariable(QStringLiteral("datum"), QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    q.DeclareVariable(QStringLiteral("upor"), ora::otInteger);
    q.SetVariable(QStringLiteral("upor"), userIndex);
    q.Execute();
    osOracle.Commit();
}

} // namespace tavo::workbench
