// The navigator and the field mapper over a dataset, driven through their controls.
#include "dataset_fixture.h"
#include "oracle/dataset/oracledatamodel.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "oracle/dataset/oraclenavigator.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace tavo::ora;

namespace tavo::test {
namespace {

// Drives the navigator and the field mapper by clicks and keystrokes over the employee dataset and
// checks the dataset, the widgets and the stored rows. SetUp binds the navigator to a closed
// dataset and puts recording handlers in place of its error and confirmation output; each test
// opens the dataset itself, after attaching any model or mapper. A click changes the dataset's
// position or state, and buttons and mapped widgets must follow.
class WidgetsTest : public DataSetTest {
protected:
    void SetUp() override
    {
        DataSetTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before the dataset is created.
        if (HasFatalFailure())
            return;
        ds = dataSet("select rowid, e.* from ds_emp e order by empno");
        nav.SetDataSet(ds.get());
        nav.ErrorHandler = [this](const QString &m) { errors << m; };
        // Questions are recorded and answered at once from the answer member, which a test sets
        // before it clicks.
        nav.ConfirmHandler = [this](const QString &q) {
            questions << q;
            return answer;
        };
    }

    void click(TOracleNavigator::TNavigateBtn b)
    {
        QToolButton *button = nav.Button(b);
        // A mouse click on a disabled button does nothing, so without this check a wrong button
        // state would show up only later, as a puzzling result.
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool enabled(TOracleNavigator::TNavigateBtn b) const { return nav.Button(b)->isEnabled(); }

    // Declared before the navigator and therefore destroyed after it, so the navigator never
    // outlives the dataset it points to.
    std::unique_ptr<TOracleDataSet> ds;
    TOracleNavigator nav;
    QStringList errors, questions;
    bool answer = true;
};

using Nb = TOracleNavigator;

TEST_F(WidgetsTest, NavigatorButtonsFollowPositionAndState)
{
    // Needed for the isVisible checks further down: a button in a window that is not shown reports
    // itself invisible whatever its setting.
    nav.show();
    EXPECT_FALSE(enabled(Nb::nbNext));
    ds->Open();
    EXPECT_FALSE(enabled(Nb::nbFirst));
    EXPECT_FALSE(enabled(Nb::nbPrior));
    EXPECT_TRUE(enabled(Nb::nbNext));
    EXPECT_TRUE(enabled(Nb::nbEdit));
    EXPECT_FALSE(enabled(Nb::nbPost));
    click(Nb::nbLast);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "KING");
    EXPECT_FALSE(enabled(Nb::nbNext));
    click(Nb::nbPrior);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "CLARK");
    click(Nb::nbEdit);
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_TRUE(enabled(Nb::nbPost));
    EXPECT_TRUE(enabled(Nb::nbCancel));
    // CLARK has a row after it, so here it is the edit state, not the position, that disables
    // Next.
    EXPECT_FALSE(enabled(Nb::nbNext));
    click(Nb::nbCancel);
    EXPECT_EQ(ds->State(), dsBrowse);

    nav.SetVisibleButtons({Nb::nbPrior, Nb::nbNext, Nb::nbInsert, Nb::nbDelete, Nb::nbEdit, Nb::nbPost, Nb::nbCancel,
                           Nb::nbRefresh});
    EXPECT_FALSE(nav.Button(Nb::nbFirst)->isVisible());
    EXPECT_TRUE(nav.Button(Nb::nbRefresh)->isVisible());

    // Set while the dataset is open: the buttons must react to the setting itself, without a move
    // or reopen.
    ds->SetReadOnly(true);
    EXPECT_FALSE(enabled(Nb::nbEdit));
    EXPECT_FALSE(enabled(Nb::nbInsert));
    EXPECT_FALSE(enabled(Nb::nbDelete));
}

TEST_F(WidgetsTest, NavigatorDeletesAfterConfirmationAndShowsErrors)
{
    ds->Open();
    answer = false;
    click(Nb::nbDelete);
    // The question was asked once, and the answer no left all six rows in place.
    EXPECT_EQ(questions, QStringList{"Delete record?"});
    EXPECT_EQ(superValue("select count(*) from darv.ds_emp"), "6");
    answer = true;
    click(Nb::nbDelete);
    EXPECT_EQ(superValue("select count(*) from darv.ds_emp where empno = 7369"), "0");
    // After SMITH is deleted the row that followed takes its place as the current one.
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "ALLEN");

    click(Nb::nbEdit);
    // ENAME may not be null, but the dataset accepts the cleared field and the server refuses it
    // at the post. The row then stays in edit state.
    ds->FieldByName("ENAME").Clear();
    click(Nb::nbPost);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("ORA-01400")) << errors[0].toStdString();
    EXPECT_EQ(ds->State(), dsEdit);

    // A Before handler stops a click silently.
    nav.BeforeAction = [](Nb::TNavigateBtn b) {
        if (b == Nb::nbCancel)
            Abort();
    };
    click(Nb::nbCancel);
    EXPECT_EQ(ds->State(), dsEdit);
    // Still only the error from the refused post: the abort did not reach ErrorHandler.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(WidgetsTest, NavigatorRunsQueryByExampleThroughTheGrid)
{
    TOracleDataModel model(ds.get());
    ds->Open();
    click(Nb::nbEnterQBE);
    // In query-by-example state the grid shows one row, which holds criteria instead of data.
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(enabled(Nb::nbExecuteQBE));
    // Field indexes and grid columns differ because the ROWID is a field without a column.
    const int ename = model.columnOfField(ds->FieldByName("ENAME").Index());
    ASSERT_TRUE(model.setData(model.index(0, ename), "J%"));
    EXPECT_EQ(model.data(model.index(0, ename)).toString(), "J%");
    click(Nb::nbExecuteQBE);
    EXPECT_EQ(ds->State(), dsBrowse);
    // J% is read as a LIKE pattern, and JONES is the one name that matches.
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, ename)).toString(), "JONES");
}

TEST_F(WidgetsTest, MapperEditsThroughTheNavigatorWhenAutoEditIsOff)
{
    QLineEdit edName;
    QPlainTextEdit meNotes;
    TOracleFieldMapper mapper;
    mapper.SetDataSet(ds.get());
    mapper.SetAutoEdit(false);
    mapper.AddMapping(&edName, "ENAME");
    mapper.AddMapping(&meNotes, "NOTES");
    ds->Open();
    click(Nb::nbNext);
    EXPECT_EQ(edName.text(), "ALLEN");
    EXPECT_EQ(meNotes.toPlainText(), "first line\nsecond line");
    // With auto-edit off the widgets refuse typing until the navigator's Edit button puts the
    // dataset in edit state, and lock again after the post.
    EXPECT_TRUE(edName.isReadOnly());
    EXPECT_TRUE(meNotes.isReadOnly());

    click(Nb::nbEdit);
    EXPECT_FALSE(edName.isReadOnly());
    edName.selectAll();
    QTest::keyClicks(&edName, "ALLAN");
    // Text set from code must reach the field just as typed text does; the post below stores it
    // with its line breaks.
    meNotes.setPlainText("one\ntwo\nthree");
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "ALLAN");
    click(Nb::nbPost);
    EXPECT_EQ(superValue("select ename || '|' || notes from darv.ds_emp where empno = 7499"), "ALLAN|one\ntwo\nthree");
    EXPECT_TRUE(edName.isReadOnly());

    click(Nb::nbNext);
    EXPECT_EQ(edName.text(), "WARD");
    // WARD has no notes, so the previous row's text must be cleared, not left standing.
    EXPECT_EQ(meNotes.toPlainText(), "");
}

TEST_F(WidgetsTest, MapperStartsEditingOnTheFirstKeystrokeWithAutoEdit)
{
    QLineEdit edName;
    TOracleFieldMapper mapper;
    mapper.SetDataSet(ds.get());
    mapper.AddMapping(&edName, "ENAME");
    ds->Open();
    EXPECT_FALSE(edName.isReadOnly());
    // Puts the cursor at the end without selecting, so that Y is appended to SMITH instead of
    // replacing it.
    edName.end(false);
    QTest::keyClicks(&edName, "Y");
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "SMITHY");
    // Entering edit state must not reload the widget from the field, or the keystroke that started
    // it would be lost.
    EXPECT_EQ(edName.text(), "SMITHY");
    ds->Cancel();
    EXPECT_EQ(edName.text(), "SMITH");
}

TEST_F(WidgetsTest, MapperUpperCasesWhatIsTypedWhereAsked)
{
    QLineEdit edName, edNotes;
    TOracleFieldMapper mapper;
    mapper.SetDataSet(ds.get());
    // The third argument turns on upper case for this mapping alone; NOTES below keeps what is
    // typed.
    mapper.AddMapping(&edName, "ENAME", true);
    mapper.AddMapping(&edNotes, "NOTES");
    ds->Open();
    edName.end(false);
    QTest::keyClicks(&edName, "son");
    edNotes.setFocus();
    QTest::keyClicks(&edNotes, "lower");
    EXPECT_EQ(edName.text(), "SMITHSON");
    EXPECT_EQ(ds->FieldByName("ENAME").AsString(), "SMITHSON");
    EXPECT_EQ(ds->FieldByName("NOTES").AsString(), "lower");

    // Two hints cover the first two buttons, First and Prior; Next is beyond the list and keeps
    // its own text.
    nav.SetHints({"Prvi", "Prejšnji"});
    EXPECT_EQ(nav.Button(Nb::nbPrior)->toolTip(), "Prejšnji");
    EXPECT_EQ(nav.Button(Nb::nbNext)->toolTip(), "Next record");
}

TEST_F(WidgetsTest, MapperShowsAndStoresPictures)
{
    QLabel photo;
    TOracleFieldMapper mapper;
    mapper.SetDataSet(ds.get());
    mapper.AddMapping(&photo, "PHOTO");
    ds->Open();
    EXPECT_TRUE(photo.pixmap().isNull());

    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // LoadImage takes the encoded PNG bytes, not pixels, and starts an edit, so the picture
    // reaches the table only with the post. The stored length must equal png.size(), which shows
    // that nothing was re-encoded to another size.
    ASSERT_TRUE(mapper.LoadImage(&photo, png));
    EXPECT_EQ(ds->State(), dsEdit);
    ds->Post();
    EXPECT_EQ(superValue("select length(photo) from darv.ds_emp where empno = 7369"), QString::number(png.size()));

    // Reads the row again, so the 4 by 3 pixmap comes from the stored bytes and not from what
    // LoadImage left in the label.
    ds->Refresh();
    EXPECT_EQ(photo.pixmap().size(), QSize(4, 3));
    ds->Next();
    EXPECT_TRUE(photo.pixmap().isNull());
}

} // namespace
} // namespace tavo::test
