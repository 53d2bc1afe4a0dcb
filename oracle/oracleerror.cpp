/*
 * Translates PostgreSQL failures into exceptions that carry an Oracle code and message.
 * mapServerError starts from the SQLSTATE and looks at the message where one state covers several
 * Oracle errors; mapConnectError has only text to go by, and mapServerError also hands it the
 * detail of a failed database link. Both build their result through ora(), which takes the
 * standard text when no special one is given and lets oraText add the prefix. The mapping
 * functions return the exception rather than throw it, while throwOra raises one directly. In both
 * mappings the first matching test wins, so the order of the tests is part of the behaviour.
 */
#include "oracle/oracleerror.h"

#include <QHash>
#include <QRegularExpression>

namespace tavo::ora {

// The message is also kept as a std::string because what() returns a bare pointer, which has to
// stay valid as long as the exception lives.
EOracleError::EOracleError(int code, const QString &message, int line, int position)
    : code_(code), message_(message), line_(line), position_(position), what_(message.toStdString())
{
}

QString oraText(int code, const QString &text)
{
    // The code is padded to five digits, so 942 gives "ORA-00942" and 12154 stays as it is. The
    // text goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text);
}

QString oraStandardText(int code)
{
    // Built once, on the first call. Codes that are raised with their own text, such as 1045 or
    // 2291, have no entry here.
    static const QHash<int, QString> texts = {
        {1, "unique constraint violated"},
        {28, "your session has been killed"},
        {54, "resource busy and acquire with NOWAIT specified or timeout expired"},
        {60, "deadlock detected while waiting for resource"},
        {600, "internal error code"},
        {900, "invalid SQL statement"},
        {904, "invalid identifier"},
        {932, "inconsistent datatypes"},
        {942, "table or view does not exist"},
        {955, "name is already used by an existing object"},
        {1001, "invalid cursor"},
        {1002, "fetch out of sequence"},
        {1008, "not all variables bound"},
        {1013, "user requested cancel of current operation"},
        {1017, "invalid username/password; logon denied"},
        {1031, "insufficient privileges"},
        {1033, "ORACLE initialization or shutdown in progress"},
        {1035, "ORACLE only available to users with RESTRICTED SESSION privilege"},
        {1036, "illegal variable name/number"},
        {1400, "cannot insert NULL"},
        {1403, "no data found"},
        {1422, "exact fetch returns more than requested number of rows"},
        {1427, "single-row subquery returns more than one row"},
        {1438, "value larger than specified precision allowed for this column"},
        {1476, "divisor is equal to zero"},
        {1578, "ORACLE data block corrupted"},
        {1722, "invalid number"},
        {1821, "date format not recognized"},
        {2248, "invalid option for ALTER SESSION"},
        {1858, "a non-numeric character was found where a numeric was expected"},
        {1861, "literal does not match format string"},
        {3113, "end-of-file on communication channel"},
        {3114, "not connected to ORACLE"},
        {4043, "object does not exist"},
        {6550, "line 1, column 1"},
        {12154, "TNS:could not resolve the connect identifier specified"},
        {12162, "TNS:net service name is incorrectly specified"},
        {12514, "TNS:listener does not currently know of service requested in connect descriptor"},
        {12516, "TNS:listener could not find available handler with matching protocol stack"},
        {12541, "TNS:no listener"},
        {12560, "TNS:protocol adapter error"},
        {12899, "value too large for column"},
    };
    // A code without an entry gets a neutral text: 2291 would read "error 2291". A new mapping
    // therefore needs either an entry in the table or a text passed to ora().
    return texts.value(code, QStringLiteral("error %1").arg(code));
}

void throwOra(int code, int line, int position)
{
    throw EOracleError(code, oraText(code, oraStandardText(code)), line, position);
}

namespace {

// An empty text selects the standard one. Line and position stay 0, as nothing here knows the
// place in the caller's statement.
EOracleError ora(int code, const QString &text = QString())
{
    return EOracleError(code, oraText(code, text.isEmpty() ? oraStandardText(code) : text));
}

// First double-quoted name in a PostgreSQL message ("column \"x\" does not exist").
QString quotedName(const QString &msg)
{
    // At least one character is needed between the quotes, so "" is passed over. With several
    // quoted names in the message only the first is returned, and with none the result is empty.
    static const QRegularExpression re(QStringLiteral("\"([^\"]+)\""));
    const auto m = re.match(msg);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString constraintName(const ServerError &e)
{
    // The names are put in upper case, as Oracle shows them: schema hr and constraint emp_pk give
    // HR.EMP_PK. Without a schema the name stands alone, with no leading dot.
    QString owner = e.schema.toUpper();
    QString name = e.constraint.toUpper();
    // When the server did not fill in the constraint field, the first quoted name of the message
    // takes its place.
    if (name.isEmpty())
        name = quotedName(e.message).toUpper();
    return owner.isEmpty() ? name : owner + '.' + name;
}

} // namespace

// Exact states are tested first, then whole SQLSTATE classes, then ORA-00600 takes what is left.
// The positions in e are not used, so the returned exception has line and position 0.
EOracleError mapServerError(const ServerError &e)
{
    // Server-side code (DDL emulation, fixtures, RAISE_APPLICATION_ERROR) speaks Oracle itself.
    static const QRegularExpression oraRe(QStringLiteral("^ORA-(\\d{5}): "));
    // Exactly five digits, a colon and a space are required at the very start. "ORA-20001: stop"
    // gives code 20001 and keeps its message whole; going through ora() would add the prefix a
    // second time.
    const auto m = oraRe.match(e.message);
    if (m.hasMatch())
        return EOracleError(m.captured(1).toInt(), e.message);

    const QString &s = e.sqlstate;
    const QString &msg = e.message;
    if (s == "42P01")
        return ora(942);
    if (s == "42703") {
        // column "x" does not exist / column t.x does not exist
        QString name = quotedName(msg);
        // A qualified column is reported without quotes, so quotedName finds nothing and a second
        // pattern reads it: "column t.x does not exist" gives "T.X". If that fails too, the
        // identifier is left empty.
        if (name.isEmpty()) {
            static const QRegularExpression re(QStringLiteral("column (\\S+) does not exist"));
            const auto cm = re.match(msg);
            name = cm.hasMatch() ? cm.captured(1) : QString();
        }
        return ora(904, QStringLiteral("\"%1\": invalid identifier").arg(name.toUpper()));
    }
    if (s == "42883") {
        // The name ends at the opening parenthesis, so "function foo(integer) does not exist"
        // gives "FOO". The same state is used for a missing operator, whose message has no such
        // name; that case becomes ORA-00932, a datatype mismatch.
        static const QRegularExpression re(QStringLiteral("function ([^\\s(]+)\\("));
        const auto fm = re.match(msg);
        if (fm.hasMatch())
            return ora(904, QStringLiteral("\"%1\": invalid identifier").arg(fm.captured(1).toUpper()));
        return ora(932);
    }
    if (s == "42601")
        return ora(900);
    if (s == "28P01")
        return ora(1017);
    // One state covers several refusals, so the message decides. The user's name is not passed in
    // here, hence the general wording compared with mapConnectError.
    if (s == "28000")
        return msg.contains("not permitted to log in") ? ora(1045, QStringLiteral("user lacks CREATE SESSION privilege; logon denied"))
                                                     : ora(1017);
    // Being refused the database itself is reported as restricted access, 1035; a refusal on any
    // other object is a plain lack of privilege, 1031.
    if (s == "42501")
        return msg.contains("permission denied for database") ? ora(1035) : ora(1031);
    if (s == "57P01" || s == "57P02")
        return ora(28);
    if (s == "57014")
        return ora(1013);
    if (s == "55P03")
        return ora(54);
    if (s == "23505")
        return ora(1, QStringLiteral("unique constraint (%1) violated").arg(constraintName(e)));
    // Both directions of a foreign key share this state. A message beginning "update or delete"
    // means a parent row is still referenced, 2292; otherwise a child row points to a missing
    // parent, 2291.
    if (s == "23503") {
        if (msg.startsWith("update or delete"))
            return ora(2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(constraintName(e)));
        return ora(2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(constraintName(e)));
    }
    // Empty parts are left out together with their dots: hr, emp and name give "HR"."EMP"."NAME",
    // and without a schema "EMP"."NAME".
    if (s == "23502") {
        QStringList parts;
        for (const QString &p : {e.schema, e.table, e.column})
            if (!p.isEmpty())
                parts << '"' + p.toUpper() + '"';
        return ora(1400, QStringLiteral("cannot insert NULL into (%1)").arg(parts.join('.')));
    }
    if (s == "23514")
        return ora(2290, QStringLiteral("check constraint (%1) violated").arg(constraintName(e)));
    if (s == "40P01")
        return ora(60);
    if (s == "22012")
        return ora(1476);
    // The optional group swallows the directory path, so for "block 5 of relation
    // base/16384/16390" the block is 5 and the file number 16390. If the wording does not match,
    // both are shown as 0.
    if (s == "XX001") {
        // "invalid page in block 5 of relation base/16384/16390": a damaged data page.
        static const QRegularExpression re(QStringLiteral("block (\\d+) of relation (?:\\S*/)?(\\d+)"));
        const auto pm = re.match(msg);
        return ora(1578, QStringLiteral("ORACLE data block corrupted (file # %1, block # %2)")
                             .arg(pm.hasMatch() ? pm.captured(2) : QStringLiteral("0"),
                                  pm.hasMatch() ? pm.captured(1) : QStringLiteral("0")));
    }
    if (s == "22001")
        return ora(12899);
    if (s == "22003")
        return ora(1438);
    // The state only says that a text could not be converted; the type is named in the message.
    // "invalid input syntax for type timestamp" gives 1858, the same for type integer gives 1722.
    if (s == "22P02")
        return (msg.contains("timestamp") || msg.contains("date") || msg.contains("time")) ? ora(1858) : ora(1722);
    if (s == "22007" || s == "22008")
        return ora(1861);
    if (s == "21000")
        return ora(1427);
    if (s == "P0002")
        return ora(1403);
    if (s == "P0003")
        return ora(1422);
    if (s == "42P07" || s == "42710" || s == "42723")
        return ora(955);
    if (s == "42704")
        return ora(4043, QStringLiteral("object %1 does not exist").arg(quotedName(msg).toUpper()));
    if (s == "42804" || s == "42846" || s == "42P18" || s == "42725")
        return ora(932);
    if (s == "34000")
        return ora(1001);
    if (s == "25P02")
        return ora(1002);
    if (s == "3D000")
        return ora(12514);
    // Only the index case has an Oracle counterpart here. Other 2BP01 errors match none of the
    // class tests below and end as ORA-00600.
    if (s == "2BP01" && msg.startsWith(QLatin1String("cannot drop index")))
        return ora(2429, QStringLiteral("cannot drop index used for enforcement of unique/primary key"));
    // A database link (postgres_fdw) that cannot log on: the remote log-on's refusal.
    if (s == "08001" && msg.startsWith(QLatin1String("could not connect to server")))
        return mapConnectError(e.detail, QString());
    // From here on the first two characters decide, so these tests must stay below the exact ones.
    // Moved up, the class 22 test would turn a division by zero, 22012, into ORA-01722 instead of
    // ORA-01476.
    if (s.startsWith("08"))
        return ora(3113);
    // The server's message is kept in the text, because the code alone would not tell which of the
    // remaining class 42 errors occurred.
    if (s.startsWith("42"))
        return ora(900, QStringLiteral("invalid SQL statement (%1)").arg(msg));
    if (s.startsWith("22"))
        return ora(1722);
    // Both values are filled in by one arg() call, so a percent sign in the server's message is
    // not treated as a placeholder.
    return ora(600, QStringLiteral("internal error code, arguments: [%1], [%2]").arg(s, msg));
}

// Works by looking for known English phrases, so a translated, unfamiliar or empty message ends as
// ORA-12560. The user name is used only in the text of ORA-01045.
EOracleError mapConnectError(const QString &m, const QString &user)
{
    // An unknown role and a wrong password give the same code, as Oracle does not tell the two
    // apart at log-on.
    if (m.contains("password authentication failed") || (m.contains("role \"") && m.contains("does not exist")) ||
        m.contains("no password supplied"))
        return ora(1017);
    if (m.contains("not permitted to log in"))
        return ora(1045, QStringLiteral("user %1 lacks CREATE SESSION privilege; logon denied").arg(user.toUpper()));
    if (m.contains("permission denied for database"))
        return ora(1035);
    if (m.contains("database \"") && m.contains("does not exist"))
        return ora(12514);
    // The server answered but is not taking sessions at the moment, which differs from having no
    // listener at all, 12541.
    if (m.contains("shutting down") || m.contains("starting up") || m.contains("in recovery mode"))
        return ora(1033);
    if (m.contains("too many") && m.contains("connections"))
        return ora(12516);
    // The second phrase comes from a Unix socket whose file is missing, which also means that
    // nothing is listening there.
    if (m.contains("Connection refused") || m.contains("No such file or directory"))
        return ora(12541);
    if (m.contains("could not translate host name"))
        return ora(12154);
    return ora(12560);
}

} // namespace tavo::ora
