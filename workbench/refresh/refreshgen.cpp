/*
 * Turns the choices for a table refresh into PL/SQL text that updates matching rows, inserts
 * missing ones and, on request, deletes destination rows whose key is not in the source.
 * buildRefreshParts comes first: it checks the choices and fills a Parts with messages or with the
 * fragments for keys, comparison, column lists and insert. writeRefreshBlock then sets those
 * fragments into a fixed frame of cursors, loops and counters. It does not look at the messages,
 * so a caller must stop when there are any. Both calls need the same Choices, because the writer
 * also reads options such as pipe, remove and sequence straight from it.
 */
#include "workbench/refresh/refreshgen.h"

namespace tavo::workbench::refreshgen {

namespace {

const QString kBreak = QStringLiteral("\r\n");
const QString kKeySeparator = QStringLiteral("||'  '||");

// A column refused here stays out of the update test and the SET list, so an update leaves its
// destination value alone. It is still in the insert lists, so a new row gets it.
bool testable(const QString &name)
{
    return name != u"DATUMIPL" && name != u"USER_IPL";
}

bool plainPart(QStringView s)
{
    // isLetter accepts letters of other alphabets too, so the code point test narrows it to ASCII.
    // The empty test must come first because front() needs at least one character.
    if (s.isEmpty() || s.size() > 30 || !(s.front().isLetter() && s.front().unicode() < 128))
        return false;
    for (QChar ch : s) {
        const bool ascii = ch.unicode() < 128;
        if (!(ascii && (ch.isLetterOrNumber() || ch == u'_' || ch == u'$' || ch == u'#')))
            return false;
    }
    return true;
}

// The key entry's column (before the first blank) and type (after it, at
// most 30 characters); an entry without a blank has no type.
void splitKey(const QString &entry, QString &column, QString &type)
{
    // Only the first blank splits: "ID NUMBER(10)" gives ID and NUMBER(10), and "D LONG RAW" keeps
    // LONG RAW as its type. The empty type of an entry without a blank is refused later by
    // isTypeName.
    const qsizetype blank = entry.indexOf(u' ');
    column = blank < 0 ? entry : entry.left(blank);
    type = blank < 0 ? QString() : entry.mid(blank + 1, 30);
}

QString keyText(const QString &row, const QString &column, const QString &type)
{
    // The comparison is exact, so only these three bare names go in unwrapped. VARCHAR2(20) gets
    // to_char as NUMBER does, which leaves a text value as it is.
    if (type == u"CHAR" || type == u"VARCHAR" || type == u"VARCHAR2")
        return row + u'.' + column;
    return QStringLiteral("to_char(") + row + u'.' + column + u')';
}

} // namespace

bool isPlainName(const QString &name, bool dotted)
{
    // split keeps empty pieces, so "", "A." and ".A" each yield an empty part that plainPart
    // refuses. "A.B" passes only with dotted, and "A.B.C" fails either way. The length limit
    // counts for each part, not for the whole name.
    const QStringList parts = name.split(u'.');
    if (parts.size() > (dotted ? 2 : 1))
        return false;
    for (const QString &p : parts)
        if (!plainPart(p))
            return false;
    return true;
}

bool isTypeName(const QString &type)
{
    if (type.isEmpty() || !(type.front().isLetter() && type.front().unicode() < 128))
        return false;
    // NUMBER(10,2) passes. Quotes, semicolons, dots and percent signs do not, so a type written as
    // T.COL%TYPE is refused.
    for (QChar ch : type) {
        const bool ascii = ch.unicode() < 128;
        if (!(ascii && (ch.isLetterOrNumber() || ch == u' ' || ch == u'(' || ch == u')' || ch == u',')))
            return false;
    }
    return true;
}

// Works in stages: missing data or identical tables end it at once, then bad names and types are
// collected together, and only choices without messages get fragments. After an early return
// readName and destName are filled while the fragments are still empty.
Parts buildRefreshParts(const Choices &c)
{
    Parts p;
    p.readName = c.sourceOwner + u'.' + c.sourceTable;
    // The link becomes part of the compared name, so refreshing A.T from A.T@L does not count as
    // the same table below.
    if (!c.link.isEmpty())
        p.readName += u'@' + c.link;
    p.destName = c.destOwner + u'.' + c.destTable;
    if (c.unique.isEmpty() || c.destOwner.isEmpty() || c.sourceOwner.isEmpty() || c.destTable.isEmpty() ||
        c.sourceTable.isEmpty() || p.destName == p.readName) {
        // A missing key alone gives two messages, this one and then "Data is Missing !". Identical
        // names replace the second with "Same tables!", which also happens when the four names and
        // the link are empty, since both sides are then a single dot.
        if (c.unique.isEmpty())
            p.messages << QStringLiteral("Primary key on destination table is missing");
        p.messages << (p.destName == p.readName ? QStringLiteral("Same tables!") : QStringLiteral("Data is Missing !"));
        return p;
    }

    // Every name goes into the text as it stands: one that is not a plain
    // name could change what the block does.
    const auto name = [&p](const QString &n, bool dotted = false) {
        // Adds a message and carries on, so one attempt reports the bad names together.
        if (!isPlainName(n, dotted))
            p.messages << notAName(n);
    };
    name(c.sourceOwner);
    name(c.sourceTable);
    if (!c.link.isEmpty())
        name(c.link);
    name(c.destOwner);
    name(c.destTable);
    QStringList columns, types;
    // columns and types grow in step, and the loop over the key below pairs them by index. The
    // order of the entries also fixes the order of the cursor parameters and arguments.
    for (const QString &entry : c.unique) {
        QString column, type;
        splitKey(entry, column, type);
        name(column);
        if (!isTypeName(type))
            p.messages << QStringLiteral("Not a valid type: ") + type + QStringLiteral(" (") + entry + u')';
        columns << column;
        types << type;
    }
    // The field must be a single name, while the sequence may carry its owner, as in OWN.SEQ.
    if (c.sequence) {
        name(c.seqField);
        name(c.seqName, true);
    }
    if (c.procedure && !c.procedureName.isEmpty())
        name(c.procedureName, true);
    if (!p.messages.isEmpty())
        return p;

    QStringList keyParams, keyWhere, rsArgs, rdArgs, rsText, rdText;
    // For the entries "ID NUMBER" and "CODE VARCHAR2" this gives the parameters "sUnique1
    // NUMBER,sUnique2 VARCHAR2", the condition "ID=sUnique1 and CODE=sUnique2 " and the arguments
    // "rS.ID,rS.CODE". The blank that ends each comparison separates it from the next "and" or
    // from the "for update" that the writer appends.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString param = QStringLiteral("sUnique") + QString::number(i + 1);
        keyParams << param + u' ' + types[i];
        keyWhere << columns[i] + u'=' + param + u' ';
        rsArgs << QStringLiteral("rS.") + columns[i];
        rdArgs << QStringLiteral("rD.") + columns[i];
        rsText << keyText(QStringLiteral("rS"), columns[i], types[i]);
        rdText << keyText(QStringLiteral("rD"), columns[i], types[i]);
    }
    p.keyParams = keyParams.join(u',');
    p.keyWhere = keyWhere.join(QStringLiteral("and "));
    p.rsKeyArgs = rsArgs.join(u',');
    p.rdKeyArgs = rdArgs.join(u',');
    p.rsKeyText = rsText.join(kKeySeparator);
    p.rdKeyText = rdText.join(kKeySeparator);

    // Without a mark the condition stays empty, so each matching row is updated without a
    // comparison and the SET list is not narrowed to marked columns.
    bool marked = false;
    for (const Column &col : c.columns)
        marked = marked || col.mark == kMarked;
    if (marked) {
        for (const Column &col : c.columns) {
            if (!testable(col.name) || col.mark != kMarked)
                continue;
            const QString &n = col.name;
            // In SQL a comparison with null is not true, so "<>" alone would miss a value that
            // became null or stopped being null. With rS 5 and rD null the second half is true and
            // the row is updated; with both null neither half is true.
            p.cond += (p.cond.isEmpty() ? QStringLiteral("IF ") : QStringLiteral(" or ")) + QStringLiteral("((rS.") + n +
                      QStringLiteral("<> rD.") + n + QStringLiteral(") or ( ( rS.") + n + QStringLiteral(" is null or rD.") +
                      n + QStringLiteral(" is null) and not (rS.") + n + QStringLiteral(" is null and rD.") + n +
                      QStringLiteral(" is null)) )") + kBreak + QStringLiteral("     ");
        }
        if (!p.cond.isEmpty())
            p.cond += QStringLiteral("        THEN");
    }
    // "#" is the sign to writeRefreshBlock that matching rows are left alone. It differs from an
    // empty condition, which means update without a test, and it replaces whatever was built
    // above.
    if (!c.update)
        p.cond = QStringLiteral("#");

    // The sequence column takes iSeq on insert and is kept out of the SET list, so existing rows
    // keep the number they have.
    const auto isSeqColumn = [&c](const QString &n) { return c.sequence && n == c.seqField; };
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        const QString &n = c.columns[i].name;
        // Breaks the line before the 7th, 14th and so on column. Both lists break at the same
        // place, so names and values stay aligned.
        if ((i + 1) % 7 == 0) {
            p.colList += kBreak + QStringLiteral("       ");
            p.valList += kBreak + QStringLiteral("       ");
        }
        if (i > 0) {
            p.colList += u',';
            p.valList += u',';
        }
        p.colList += n;
        p.valList += isSeqColumn(n) ? QStringLiteral("iSeq") : QStringLiteral("rS.") + n;
    }
    int set = 0;
    for (const Column &col : c.columns) {
        // Once a column is marked, the marks choose what is written as well as what is compared.
        if (!testable(col.name) || (marked && col.mark != kMarked) || isSeqColumn(col.name))
            continue;
        if (set > 0)
            p.setList += u',';
        p.setList += col.name + QStringLiteral("=rS.") + col.name;
        // The break follows the 3rd, 6th and so on assignment, and the next comma then opens the
        // new line.
        if (++set % 3 == 0)
            p.setList += kBreak + QStringLiteral("       ");
    }
    p.insertTail = QStringLiteral("     (") + p.colList + u')' + kBreak + QStringLiteral("    values ") + kBreak +
                   QStringLiteral("     (") + p.valList + QStringLiteral(");");
    return p;
}

QStringList writeRefreshBlock(const Choices &c, const Parts &p)
{
    const QString &dest = p.destName;
    const QString &read = p.readName;
    QStringList l;
    // A procedure choice with an empty name falls back to an anonymous block.
    l << (c.procedure && !c.procedureName.isEmpty()
              ? QStringLiteral("CREATE OR REPLACE PROCEDURE ") + c.procedureName + QStringLiteral(" IS")
              : QStringLiteral("DECLARE"));
    l << QStringLiteral("  CURSOR cPrava is select * from ") + read + u';';
    l << QStringLiteral("  rS ") + read + QStringLiteral("%ROWTYPE;");
    // Finds the destination row for one source key. "for update" is needed because the update
    // names its row with "where current of cOrig".
    l << QStringLiteral(" CURSOR cOrig(") + p.keyParams + QStringLiteral(") is select * from ") + dest;
    l << QStringLiteral("    where ") + p.keyWhere + QStringLiteral("for update;");
    l << QStringLiteral("  rD ") + dest + QStringLiteral("%ROWTYPE;");
    // The delete pass turns the roles round: cOrigDelete walks the destination and cPravaDelete
    // looks for the same key in the source.
    if (c.remove) {
        l << QStringLiteral(" CURSOR cOrigDelete is select * from ") + dest + QStringLiteral(" for update;");
        l << QStringLiteral(" CURSOR cPravaDelete(") + p.keyParams + QStringLiteral(") is select * from ") + read;
        l << QStringLiteral("    where ") + p.keyWhere + QStringLiteral("for update;");
    }
    l << QStringLiteral("  popr INTEGER:=0;") << QStringLiteral("  ni INTEGER:=0;") << QStringLiteral("  st INTEGER:=0;")
      << QStringLiteral("  pipe INTEGER;") << QStringLiteral("  stDel INTEGER:=0;") << QStringLiteral("  stDelNe INTEGER:=0;")
      << QStringLiteral("  intSt INTEGER:=0;") << QStringLiteral("  rt INTEGER;") << QStringLiteral("  iError INTEGER:=0;");
    if (p.cond == u"#")
        l << QStringLiteral("  dovoliUpdate BOOLEAN:=false;");
    // The local function stands after the variables because PL/SQL wants those declared ahead of
    // subprogram bodies.
    if (c.sequence) {
        l << QStringLiteral("  iSeq INTEGER;") << QStringLiteral("  FUNCTION f_getSequence RETURN INTEGER IS")
          << QStringLiteral("    cursor cSeq is select ") + c.seqName + QStringLiteral(".nextval from dual;")
          << QStringLiteral("    seq INTEGER;") << QStringLiteral("  BEGIN") << QStringLiteral("    OPEN cSeq;")
          << QStringLiteral("    FETCH cSeq INTO seq;") << QStringLiteral("    CLOSE cSeq;") << QStringLiteral("    RETURN seq;")
          << QStringLiteral("  END;") << QString();
    }
    // f_error serves only the run without a pipe. The pipe variant calls sendtoPipe, which the
    // block does not declare, so the server must be able to resolve that name.
    if (!c.pipe) {
        l << QString() << QStringLiteral("  PROCEDURE f_error(type CHAR,cont CHAR) IS") << QStringLiteral("  BEGIN");
        l << (c.saveErrors ? QStringLiteral("    insert into tavo_util.tavo_err (error_type,error_cont) values (type,cont);")
                           : QStringLiteral("    dbms_output.put_line(type||'  '||cont);"));
        l << QStringLiteral("  END;") << QString();
    }
    l << QStringLiteral("BEGIN");
    if (c.pipe) {
        l << QStringLiteral("  Pipe:=dbms_pipe.create_pipe('REFRESH',20000);") << QStringLiteral("  dbms_pipe.purge('REFRESH');")
          << QStringLiteral("  dbms_pipe.reset_buffer;") << QStringLiteral("  rt:=dbms_pipe.send_message('REFRESH');");
    }
    // NOWAIT makes the block fail at once when another session holds a conflicting lock. The block
    // has no commit, so ending the transaction is left to whoever runs it.
    l << QStringLiteral("  LOCK TABLE ") + dest + QStringLiteral(" IN EXCLUSIVE MODE NOWAIT;");
    l << QStringLiteral("  open cPrava;") << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cPrava into rS;")
      << QStringLiteral("    EXIT when cPrava%NOTFOUND;") << QStringLiteral("    st:=st+1;")
      << QStringLiteral("    open cOrig(") + p.rsKeyArgs + QStringLiteral(");") << QStringLiteral("    FETCH cOrig INTO rD;")
      << QStringLiteral("    IF cOrig%FOUND THEN");
    // An IF branch needs at least one statement, hence "null;" when updates are switched off.
    if (p.cond == u"#") {
        l << QStringLiteral("      null;");
    } else {
        if (!p.cond.isEmpty())
            l << QStringLiteral("      ") + p.cond;
        l << QStringLiteral("         popr:=popr+1;") << QStringLiteral("         update ") + dest + QStringLiteral(" set ")
          << QStringLiteral("         ") + p.setList << QStringLiteral("         where current of cOrig;");
        // Closes the IF opened by cond and must be written under the same test.
        if (!p.cond.isEmpty())
            l << QStringLiteral("      END if;  ");
    }
    l << QStringLiteral("    ELSE ") << QStringLiteral("      BEGIN");
    if (c.sequence)
        l << QStringLiteral("       iSeq:=f_getSequence;");
    // The insert has its own BEGIN and EXCEPTION, so a failing row is counted in iError and the
    // loop goes on. ni is raised after the insert and counts successes only.
    l << QStringLiteral("       INSERT INTO ") + dest << QStringLiteral("         ") + p.insertTail
      << QStringLiteral("        ni:=ni+1;") << QStringLiteral("      EXCEPTION") << QStringLiteral("        WHEN OTHERS THEN")
      << QStringLiteral("            iError:=iError+1;");
    l << (c.pipe ? QStringLiteral("            sendtoPipe('REFRESH','# ?+'||substr(") + p.rsKeyText +
                       QStringLiteral("||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');")
                 : QStringLiteral("            f_error('UNIQUE+',substr(") + p.rsKeyText +
                       QStringLiteral("||'    '||SQLERRM,1,95));"));
    // cOrig is closed for each row because the next one opens it with another key. intSt starts at
    // 0, reaches 100 after row 100 and is reset to 1 at row 101, so with a pipe the progress
    // message goes out at rows 101, 201 and so on.
    l << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cOrig;")
      << QStringLiteral("    IF intST=100 THEN ") << QStringLiteral("       intST:=1;");
    if (c.pipe)
        l << QStringLiteral("       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?');");
    l << QStringLiteral("    ELSE ") << QStringLiteral("       intST:=intst+1; ") << QStringLiteral("    END if; ")
      << QStringLiteral("  END LOOP;") << QStringLiteral("  close cPrava;");
    if (c.remove) {
        // st is not reset, so the total counts the rows read in both passes. intSt starts at 1
        // here, which puts the progress messages at destination rows 100, 200 and so on.
        l << QString() << QStringLiteral("  -- DELETE") << QStringLiteral("  open cOrigDelete;") << QStringLiteral("  intST:=1;")
          << QStringLiteral("  LOOP") << QStringLiteral("    FETCH cOrigDelete INTO rD;")
          << QStringLiteral("    EXIT WHEN cOrigDelete%NOTFOUND;") << QStringLiteral("    st:=st+1;")
          << QStringLiteral("    IF intST=100 THEN ") << QStringLiteral("       intST:=1;");
        if (c.pipe)
            l << QStringLiteral("       sendtoPipe('REFRESH',' ?S'||to_char(st)||'?D'||to_char(stDel)||'?');");
        l << QStringLiteral("    ELSE ") << QStringLiteral("       intST:=intst+1; ") << QStringLiteral("    END if; ")
          << QStringLiteral("    open cPravaDelete(") + p.rdKeyArgs + QStringLiteral(");")
          << QStringLiteral("    FETCH cPravaDelete INTO rS;") << QStringLiteral("    IF cPravaDelete%NOTFOUND THEN")
          << QStringLiteral("      BEGIN") << QStringLiteral("        DELETE ") + dest + QStringLiteral(" where current of cOrigDelete;")
          << QStringLiteral("        stDel:=stDel+1;") << QStringLiteral("      EXCEPTION") << QStringLiteral("        WHEN OTHERS THEN")
          << QStringLiteral("            iError:=iError+1;");
        l << (c.pipe ? QStringLiteral("            sendtoPipe('REFRESH','# ?-'||substr(") + p.rdKeyText +
                           QStringLiteral("||chr(13)||chr(10)||'    '||SQLERRM,1,95)||'?');")
                     : QStringLiteral("         f_error('DELETE',substr(") + p.rdKeyText +
                           QStringLiteral("||'    '||SQLERRM,1,95));"));
        l << QStringLiteral("      END;") << QStringLiteral("    END if;") << QStringLiteral("    close cPravaDelete;")
          << QStringLiteral("  END loop;") << QStringLiteral("  close cOrigDelete;");
    }
    if (c.pipe) {
        l << QStringLiteral("  sendtoPipe('REFRESH','#/?S'||to_char(st)||'?U'||to_char(popr)||'?I'||to_char(ni)||'?D'||to_char(stDel)||'?');");
    } else {
        // The closing parenthesis and semicolon end whichever call the text is appended to,
        // put_line or f_error below.
        const QString summary = QStringLiteral("'ALL:'|| to_char(st)||'  UPDATED:'||to_char(popr)||'  INSERTED:'||to_char(ni)||"
                                               "'  DELETED:'||to_char(stDel)||'  ERRORS:'||to_char(iError));");
        l << QStringLiteral("  dbms_output.put_line('") + dest + QStringLiteral("'||'  '||") + summary;
        l << QStringLiteral("  f_error('") + dest + QStringLiteral("',") + summary;
    }
    l << QStringLiteral("  END;");
    return l;
}

} // namespace tavo::workbench::refreshgen
