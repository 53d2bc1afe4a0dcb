/*
 * Drives the message box without a user: a responder installed by the test receives the form,
 * reads its widgets and clicks, presses a key or closes it, and the result of the call is then
 * compared. Responder, language source, help handler and host program are global settings, so the
 * fixture resets them after each test. ask installs the responder and shows the box in one step.
 */
#include "common/imessagedlg.h"

#include "common/hostprogram.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavo::common;

namespace {

// Every box is answered by the responder the test installs; none waits.
class MessageDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { QApplication::setApplicationDisplayName("TAVO test"); }
    void TearDown() override
    {
        setMessageResponder({});
        setMessageLanguageSource({});
        setMessageHelpHandler({});
        setHostProgram(Program::Workbench);
    }
    // Shows a box and lets act answer it; returns the result.
    int ask(TMsgDlgButtons buttons, const std::function<void(TMessageForm &)> &act,
            TMsgDlgType type = mtConfirmation)
    {
        // act runs inside IMessageDlg, so whatever it stores in the caller's variables is there
        // when ask returns.
        setMessageResponder([&](TMessageForm &f) {
            seen = f.objectName();
            act(f);
        });
        return IMessageDlg("Are you sure?", type, buttons, 0);
    }
    QString seen;
};

QString nameOf(const QPushButton *b)
{
    // A missing button gives "-", which lets the table below state that a box has none.
    return b ? b->objectName() : QStringLiteral("-");
}

TEST_F(MessageDlgTest, DefaultAndEscapeButtons)
{
    // Enter must answer the default button and Escape the cancel button. A box with Yes alone has
    // no cancel button, yet Escape still gives mrCancel; with OK alone the one button serves both,
    // so Escape gives mrOk.
    const struct
    {
        TMsgDlgButtons set;
        const char *def, *esc;
        int enter, escape;
    } cases[] = {
        {mbYesNo, "Yes", "No", mrYes, mrNo},
        {buttonSet(mbOK), "OK", "OK", mrOk, mrOk},
        {mbAbortRetryIgnore, "Retry", "Ignore", mrRetry, mrIgnore},
        {mbYesNoCancel, "Yes", "Cancel", mrYes, mrCancel},
        {mbOKCancel, "OK", "Cancel", mrOk, mrCancel},
        {buttonSet(mbYes), "Yes", "-", mrYes, mrCancel},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.def);
        QString def, esc;
        EXPECT_EQ(ask(c.set, [&](TMessageForm &f) {
                      def = nameOf(f.defaultButton());
                      esc = nameOf(f.cancelButton());
                      QTest::keyClick(&f, Qt::Key_Return);
                  }),
                  c.enter);
        EXPECT_EQ(def, c.def);
        EXPECT_EQ(esc, c.esc);
        // The first key already closed its box, so Escape needs a second one.
        EXPECT_EQ(ask(c.set, [](TMessageForm &f) { QTest::keyClick(&f, Qt::Key_Escape); }), c.escape);
    }
}

TEST_F(MessageDlgTest, ClosingTheBoxAnswersCancel)
{
    EXPECT_EQ(ask(mbYesNo, [](TMessageForm &f) { f.close(); }), mrCancel);
    // A responder that returns without answering gives mrCancel too.
    EXPECT_EQ(ask(mbYesNo, [](TMessageForm &) {}), mrCancel);
}

TEST_F(MessageDlgTest, EachButtonAnswersItsResult)
{
    // mbPopravi and mbRetry share mrRetry, so a caller can't tell the two apart by the result.
    const struct
    {
        TMsgDlgBtn b;
        int result;
    } cases[] = {{mbYes, mrYes},     {mbNo, mrNo},         {mbOK, mrOk},   {mbCancel, mrCancel}, {mbAbort, mrAbort},
                 {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbPopravi, mrRetry}};
    for (const auto &c : cases)
        EXPECT_EQ(ask(buttonSet(c.b), [&](TMessageForm &f) { f.button(c.b)->click(); }), c.result) << c.b;
    // Fixes the numeric values, which the named comparisons above would not notice changing.
    EXPECT_EQ(mrYes, 6);
    EXPECT_EQ(mrNo, 7);
}

TEST_F(MessageDlgTest, HelpCallsTheHelpAndDoesNotClose)
{
    int helped = -1;
    setMessageHelpHandler([&](int ctx) { helped = ctx; });
    bool stillOpen = false;
    setMessageResponder([&](TMessageForm &f) {
        // No is clicked last: it closes the box, and visibility has to be read between the two
        // clicks.
        f.button(mbHelp)->click();
        stillOpen = f.isVisible();
        f.button(mbNo)->click();
    });
    EXPECT_EQ(IMessageDlg("x", mtInformation, mbYesNo | mbHelp, 42), mrNo);
    EXPECT_EQ(helped, 42);
    EXPECT_TRUE(stillOpen);
}

TEST_F(MessageDlgTest, CaptionsFollowTheLanguage)
{
    const char *english[] = {"&Yes", "&No", "&OK", "&Cancel", "&Abort", "&Repeat", "&Ignore", "A&ll", "&Help", "&Edit"};
    const char *slovenian[] = {"&Da",     "&Ne",    "&OK",  "&Prekliči", "Pre&kini",
                               "Po&novi", "Prez&ri", "&Vse", "Po&moč",    "&Popravi"};
    // The ten low bits, one for each of the buttons 0 to 9; the caption arrays are in the same
    // order.
    const TMsgDlgButtons all = 0x3FF;
    const auto captions = [&] {
        QStringList out;
        ask(all, [&](TMessageForm &f) {
            for (int b = 0; b < 10; ++b)
                out << f.button(TMsgDlgBtn(b))->text();
            f.close();
        });
        return out;
    };
    QStringList en, sl;
    for (int b = 0; b < 10; ++b) {
        en << QString::fromUtf8(english[b]);
        sl << QString::fromUtf8(slovenian[b]);
    }
    // No language source is set here, which means English.
    EXPECT_EQ(captions(), en);
    setMessageLanguageSource([] { return QStringLiteral("SLO"); });
    EXPECT_EQ(captions(), sl);
    // The language code is compared with its case: slo is not SLO and gives English.
    setMessageLanguageSource([] { return QStringLiteral("slo"); });
    EXPECT_EQ(captions(), en);
    // TAVO_RFS always speaks Slovenian.
    setHostProgram(Program::Refresh);
    setMessageLanguageSource([] { return QStringLiteral("ANG"); });
    EXPECT_EQ(captions(), sl);
}

TEST_F(MessageDlgTest, LayoutIconsAndWindowStyle)
{
    for (TMsgDlgType t : {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom}) {
        ask(mbYesNoCancel, [&](TMessageForm &f) {
            EXPECT_EQ(f.windowTitle(), "TAVO test");
            EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
            // Masked, because Qt keeps the window type and the hints in the same flags value.
            EXPECT_EQ(f.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
            EXPECT_NE(f.minimumSize(), f.maximumSize()); // sizeable
            EXPECT_EQ(f.message()->textFormat(), Qt::PlainText);
            if (t == mtCustom) {
                EXPECT_EQ(f.image(), nullptr);
            } else {
                ASSERT_NE(f.image(), nullptr);
                EXPECT_FALSE(f.image()->pixmap().isNull());
                EXPECT_GT(f.message()->x(), f.image()->x() + 32);
            }
            // One row below the text, in the fixed order, centred.
            const QPushButton *yes = f.button(mbYes), *no = f.button(mbNo), *cancel = f.button(mbCancel);
            EXPECT_LT(yes->x(), no->x());
            EXPECT_LT(no->x(), cancel->x());
            EXPECT_EQ(yes->y(), cancel->y());
            EXPECT_GE(yes->y(), f.message()->geometry().bottom());
            // Left and right margins may differ by one pixel, for when the spare width is odd.
            EXPECT_NEAR(yes->x(), f.width() - (cancel->x() + cancel->width()), 1);
            f.close();
        }, t);
    }
    int customLeft = -1, warningLeft = -1;
    ask(buttonSet(mbOK), [&](TMessageForm &f) { customLeft = f.message()->x(); f.close(); }, mtCustom);
    ask(buttonSet(mbOK), [&](TMessageForm &f) { warningLeft = f.message()->x(); f.close(); }, mtWarning);
    // Without an icon the text starts further left.
    EXPECT_LT(customLeft, warningLeft);
}

TEST_F(MessageDlgTest, PositionedForm)
{
    QPoint at;
    setMessageResponder([&](TMessageForm &f) {
        // The position is read inside the responder, while the box is showing.
        at = f.pos();
        f.close();
    });
    IMessageDlgPos("x", mtInformation, buttonSet(mbOK), 0, 17, 23);
    EXPECT_EQ(at, QPoint(17, 23));
}

} // namespace
