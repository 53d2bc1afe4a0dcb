// The table refresh generator's text, without a window: the blocks the
// translator's tests run, and the choices that change the text.
#include "tests/support/refresh_blocks.h"
#include "workbench/refresh/refreshgen.h"

#include <gtest/gtest.h>

namespace tavo::test {
namespace {

using namespace workbench::refreshgen;

// Builds the grid columns in the order of names, which is the order the generated column lists
// follow. A name in marked that is missing from names is dropped silently, so a misspelt mark
// yields an unmarked grid rather than an error.
QVector<Column> columns(const QStringList &names, const QStringList &marked = {})
{
    QVector<Column> c;
    for (const QString &n : names)
        c.push_back({marked.contains(n) ? kMarked : kUnmarked, n});
    return c;
}

// The baseline that each case below alters: a valid choice with a two-part key, no marks and no
// link. Fields not set here keep the defaults of Choices, so changing a default changes what the
// cases test.
Choices rsrcToRdst()
{
    Choices c;
    c.sourceOwner = "DARV";
    c.sourceTable = "RSRC";
    c.destOwner = "DARV";
    c.destTable = "RDST";
    // A key entry is the column name, a blank and its type; the type ends up in the cursor
    // parameters, as in "sUnique1 NUMBER".
    c.unique = QStringList{"K1 NUMBER", "K2 VARCHAR2"};
    c.columns = columns({"K1", "K2", "A", "B", "ID"});
    return c;
}

// Runs both generator steps, first the parts and then the block written from them. The join adds
// only a line feed, so a "\r\n" in an expected text comes from inside a generated string and has
// to be matched as it stands.
QString text(const Choices &c)
{
    const Parts p = buildRefreshParts(c);
    // A message fails the test without ending it, so the caller still gets a text to compare.
    EXPECT_TRUE(p.messages.isEmpty()) << p.messages.join('|').toStdString();
    return writeRefreshBlock(c, p).join('\n') + '\n';
}

// Compares whole blocks, blanks and line ends included. The form's test expects the same pipe
// block from the same choices, so a change of wording has to be carried into the shared constant.
TEST(RefreshGenerator, WritesTheBlocksTheTranslatorRuns)
{
    Choices pipe = rsrcToRdst();
    pipe.remove = true;
    pipe.sequence = true;
    pipe.seqField = "ID";
    pipe.seqName = "DARV.RDST_SEQ";
    EXPECT_EQ(text(pipe).toStdString(), kRefreshBlockPipe);

    Choices noPipe = rsrcToRdst();
    noPipe.pipe = false;
    noPipe.saveErrors = false;
    // With A marked, the comparison with the destination row and the update are limited to A,
    // while inserts still take all five columns.
    noPipe.columns = columns({"K1", "K2", "A", "B", "ID"}, {"A"});
    EXPECT_EQ(text(noPipe).toStdString(), kRefreshBlockNoPipe);
}

// Each case changes a fresh baseline and looks for fragments, not the whole text. The fragments
// are exact down to trailing blanks, so a change of layout alone can fail them.
TEST(RefreshGenerator, ChoicesShapeTheText)
{
    const struct
    {
        const char *name;
        std::function<void(Choices &)> choose;
        QStringList present, absent;
    } cases[] = {
        {"noMarkUpdatesEveryTestableColumnWithoutTest", [](Choices &c) { c.columns = columns({"K1", "K2", "A", "DATUMIPL"}); },
         {"         K1=rS.K1,K2=rS.K2,A=rS.A\r\n       \n"},
         {"IF ((", "DATUMIPL=rS"}},
        {"markedColumnsOnlyAreTestedAndSet",
         [](Choices &c) { c.columns = columns({"K1", "K2", "A", "B"}, {"A", "B"}); },
         {"      IF ((rS.A<> rD.A) or ( ( rS.A is null or rD.A is null) and not (rS.A is null and rD.A is null)) )\r\n"
          "      or ((rS.B<> rD.B)",
          "\r\n             THEN\n", "         A=rS.A,B=rS.B\n", "      END if;  \n"},
         {"K1=rS.K1"}},
        {"markedDatumIplMakesTheGridMarkedButIsStillInserted",
         [](Choices &c) { c.columns = columns({"K1", "A", "DATUMIPL", "USER_IPL"}, {"DATUMIPL", "USER_IPL"}); },
         {"(K1,A,DATUMIPL,USER_IPL)", "(rS.K1,rS.A,rS.DATUMIPL,rS.USER_IPL)", "update DARV.RDST set \n         \n"},
         {"IF ((", "A=rS.A", "DATUMIPL=rS"}},
        {"updateOffLeavesTheFoundRowAlone", [](Choices &c) { c.update = false; },
         {"  dovoliUpdate BOOLEAN:=false;\n", "    IF cOrig%FOUND THEN\n      null;\n    ELSE \n"},
         {"popr:=popr+1"}},
        {"keyTextsWrapAllButCharacterTypes",
         [](Choices &c) { c.unique = QStringList{"D DATE", "N NUMBER", "V VARCHAR2", "C CHAR"}; },
         {"substr(to_char(rS.D)||'  '||to_char(rS.N)||'  '||rS.V||'  '||rS.C||chr(13)",
          "cOrig(sUnique1 DATE,sUnique2 NUMBER,sUnique3 VARCHAR2,sUnique4 CHAR)",
          "    where D=sUnique1 and N=sUnique2 and V=sUnique3 and C=sUnique4 for update;\n"},
         {}},
        {"longListsBreakBeforeTheSeventhAndSetAfterEveryThird",
         [](Choices &c) { c.columns = columns({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}); },
         {"(C1,C2,C3,C4,C5,C6\r\n       ,C7,C8)", "(rS.C1,rS.C2,rS.C3,rS.C4,rS.C5,rS.C6\r\n       ,rS.C7,rS.C8);",
          "C1=rS.C1,C2=rS.C2,C3=rS.C3\r\n       ,C4=rS.C4,C5=rS.C5,C6=rS.C6\r\n       ,C7=rS.C7,C8=rS.C8\n"},
         {}},
        {"linkOnTheSourceOnly",
         [](Choices &c) {
             c.link = "REMOTE";
             // Deleting is switched on so that the delete pass's cursor, which reads the source
             // again, is checked for the link too.
             c.remove = true;
         },
         {"  CURSOR cPrava is select * from DARV.RSRC@REMOTE;\n", "  rS DARV.RSRC@REMOTE%ROWTYPE;\n",
          " CURSOR cPravaDelete(sUnique1 NUMBER,sUnique2 VARCHAR2) is select * from DARV.RSRC@REMOTE\n"},
         {"RDST@"}},
        {"procedureWithoutNameIsABlock", [](Choices &c) { c.procedure = true; }, {"DECLARE\n"}, {"PROCEDURE"}},
        {"procedureWithName",
         [](Choices &c) {
             c.procedure = true;
             c.procedureName = "DARV.REFRESH_RDST";
         },
         {"CREATE OR REPLACE PROCEDURE DARV.REFRESH_RDST IS\n"},
         {"DECLARE"}},
        {"tenKeyColumnsAreNumberedInDecimal",
         [](Choices &c) {
             // The baseline's two keys have to go first; then K1 to K10 reach the first two-digit
             // parameter number. K3 to K10 are not among the baseline's columns, and text() still
             // expects no message.
             c.unique.clear();
             for (int i = 1; i <= 10; ++i)
                 c.unique << QString("K%1 NUMBER").arg(i);
         },
         {"sUnique9 NUMBER,sUnique10 NUMBER)", "K10=sUnique10 for update;"},
         {"sUnique1:"}},
        {"errorsToTheTableWithoutPipe",
         [](Choices &c) {
             // Only the pipe goes off and saveErrors stays at its default, so f_error writes to
             // the table instead of sending.
             c.pipe = false;
             c.remove = true;
         },
         {"    insert into tavo_util.tavo_err (error_type,error_cont) values (type,cont);\n",
          "         f_error('DELETE',substr(to_char(rD.K1)||'  '||rD.K2||'    '||SQLERRM,1,95));\n"},
         {"sendtoPipe", "dbms_pipe"}},
    };
    for (const auto &c : cases) {
        Choices ch = rsrcToRdst();
        c.choose(ch);
        const QString t = text(ch);
        // All fragments are tried even after one is missing, and each failure prints the full text
        // to compare.
        for (const QString &p : c.present)
            EXPECT_TRUE(t.contains(p)) << c.name << " lacks: " << p.toStdString() << "\n" << t.toStdString();
        for (const QString &a : c.absent)
            EXPECT_FALSE(t.contains(a)) << c.name << " has: " << a.toStdString();
    }
}

// Only the first step runs here, since its messages decide whether a block may be written. Each
// case breaks one thing in the otherwise valid baseline.
TEST(RefreshGenerator, ChecksStopTheTextWithTheirMessages)
{
    const struct
    {
        const char *name;
        std::function<void(Choices &)> choose;
        // The complete list in its order, so an additional message fails as well. A key without a
        // type leaves nothing between the two blanks of "Not a valid type:  (K1)".
        QStringList messages;
    } cases[] = {
        {"noKey", [](Choices &c) { c.unique.clear(); },
         {"Primary key on destination table is missing", "Data is Missing !"}},
        {"noDestTable", [](Choices &c) { c.destTable.clear(); }, {"Data is Missing !"}},
        {"noSourceOwner", [](Choices &c) { c.sourceOwner.clear(); }, {"Data is Missing !"}},
        {"sameTables", [](Choices &c) { c.sourceTable = "RDST"; }, {"Same tables!"}},
        {"sameNamesOverALinkDiffer", [](Choices &c) {
             // Owner and table now match the destination, as in the case before, but the link
             // makes the source a different table, so no message is expected.
             c.sourceTable = "RDST";
             c.link = "REMOTE";
         },
         {}},
        {"ownerWithSemicolon", [](Choices &c) { c.sourceOwner = "DARV;X"; }, {"Not a valid name: DARV;X"}},
        {"keyColumnWithQuote", [](Choices &c) { c.unique = QStringList{"K'1 NUMBER"}; }, {"Not a valid name: K'1"}},
        {"keyTypeWithStatement", [](Choices &c) { c.unique = QStringList{"K1 NUMBER;DROP"}; },
         {"Not a valid type: NUMBER;DROP (K1 NUMBER;DROP)"}},
        {"keyWithoutType", [](Choices &c) { c.unique = QStringList{"K1"}; }, {"Not a valid type:  (K1)"}},
        {"sequenceName", [](Choices &c) {
             // The option and its field are filled in properly, leaving the sequence name as the
             // only thing to refuse. A dot alone is no reason: DARV.RDST_SEQ passes above.
             c.sequence = true;
             c.seqField = "ID";
             c.seqName = "S.nextval from dual; x";
         },
         {"Not a valid name: S.nextval from dual; x"}},
        {"procedureName", [](Choices &c) {
             c.procedure = true;
             c.procedureName = "P IS BEGIN NULL; END; --";
         },
         {"Not a valid name: P IS BEGIN NULL; END; --"}},
        {"link", [](Choices &c) { c.link = "L@X"; }, {"Not a valid name: L@X"}},
    };
    for (const auto &c : cases) {
        Choices ch = rsrcToRdst();
        c.choose(ch);
        EXPECT_EQ(buildRefreshParts(ch).messages, c.messages) << c.name;
    }
}

} // namespace
} // namespace tavo::test
