// The setup form through the main window's Setup command and ToolButton4:
// the macro file, Change, saving to MONITOR.INI and the password store, and
// the parameter OracleVersion of TAVO_UTIL.VELKORASYS.
#include "common/kript.h"
#include "platform/codepage.h"
#include "tests/workbench/workbench_db.h"
#include "workbench/frame/setup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>

using tavo::workbench::TFmSetup;
using tavo::workbench::TfmMain;

namespace tavo::test {
namespace {

// Runs the setup form without a user: openSetup registers a responder, triggers the menu command,
// and the form is handed to the test's function. That function fills fields and clicks buttons,
// then the test compares the context, MONITOR.INI, the password store or the database with what
// was entered.
class SetupTest : public WorkbenchDbTest
{
protected:
    void TearDown() override
    {
        // openSetup removes its responder itself. This covers a call that is left early, since the
        // responder refers to local variables that no longer exist by then.
        workbench::setSetupResponder({});
        WorkbenchDbTest::TearDown();
    }
    // Opens the setup from its menu item; act plays the person.
    int openSetup(TfmMain &fm, const std::function<void(TFmSetup &)> &act)
    {
        // Stays -1 if the form never came up, which tells that case from 0, the result of a dialog
        // that has not been accepted.
        int result = -1;
        workbench::setSetupResponder([&](TFmSetup &f) {
            act(f);
            // Read while the form surely exists. A form that a button has accepted gives
            // QDialog::Accepted here, and one that refused to close still has 0.
            result = f.result();
        });
        fm.action("mmSetup")->trigger();
        workbench::setSetupResponder({});
        return result;
    }
    QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that cannot be opened apart from one that is empty, as both
        // would otherwise compare as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(SetupTest, MacroFileSurvivesReadAndSaveByteForByte)
{
    const QString path = progDir() + "/tavo_sql.mcr";
    // Text before the first header is no macro; the rest comes back as it was.
    const QByteArray body = platform::toAnsi("#a\r\nselect * from :?\r\nwhere 1=1\r\n/Izbira čšž\r\nline1\r\n\r\nline3\r\n");
    writeFile(path, "stray line\r\n" + body);
    setting("CURR_MACRO_FILE", path);
    TfmMain &fm = logOn("DARV");
    openSetup(fm, [&](TFmSetup &f) {
        // A line beginning with "#" opens a key macro and one beginning with "/" a named one. The
        // lines up to the next header are its text, joined by "\r\n" and without the final line
        // break.
        EXPECT_EQ(f.sgMacro->rowCount(), 1);
        EXPECT_EQ(f.sgMacro->item(0, 0)->text(), "a");
        EXPECT_EQ(f.sgMacro->item(0, 1)->text(), "select * from :?\r\nwhere 1=1");
        ASSERT_EQ(f.sgMC->rowCount(), 1);
        EXPECT_EQ(f.sgMC->item(0, 0)->text(), "Izbira čšž");
        // QPlainTextEdit returns its lines separated by "\n" whatever was loaded, so saving has to
        // put the "\r\n" back for the comparison of the bytes below to hold.
        EXPECT_EQ(f.meMacro->toPlainText(), "line1\n\nline3");
        f.btSaveMacro->click();
    });
    EXPECT_EQ(readFile(path), body);
    EXPECT_EQ(messages, QStringList{"ShortCuts/Macros successfuly saved"});
    // The main window reads the file in the same code page.
    EXPECT_TRUE(fm.ctx.currMacros.contains("/Izbira čšž\r\nline1")) << fm.ctx.currMacros.toStdString();
}

TEST_F(SetupTest, TheMacroEditorKeepsEveryMacroAndEditsTheNamedOnes)
{
    // More macros than the editors take (50 keys, 25 named): all stay.
    QString text;
    // The keys run from "!" through the next 59 characters, so "#" and "/" are among them. A
    // header such as "#/" must still be read as the key macro "/" and not as a named one.
    for (int i = 0; i < 60; ++i)
        text += QString("#%1\r\nkey text %2\r\n").arg(QChar(u'!' + i)).arg(i);
    for (int i = 0; i < 30; ++i)
        text += QString("/named %1\r\ntext %1\r\n").arg(i);
    const QString path = progDir() + "/many.mcr";
    writeFile(path, platform::toAnsi(text));
    setting("CURR_MACRO_FILE", path);
    TfmMain &fm = logOn("DARV");
    openSetup(fm, [&](TFmSetup &f) {
        EXPECT_EQ(f.sgMacro->rowCount(), 60);
        EXPECT_EQ(f.sgMC->rowCount(), 30);
        // A new named macro with its text; the first one's text changed.
        f.mmMacrosPopUp->trigger();
        // The new macro goes below the 30 existing ones, which makes its row number 30. The text
        // editor shows the current row, so each text typed below belongs to the row selected just
        // before it.
        f.btNewClick();
        f.sgMC->item(30, 0)->setText("added");
        f.meMacro->setPlainText("new text");
        f.sgMC->setCurrentCell(0, 0);
        f.meMacro->setPlainText("first changed");
        f.sgMC->setCurrentCell(5, 0);
        // Row 5 held "named 5". With that gone and the new macro moved to the top, the file should
        // read "added", "named 0" to "named 4", then "named 6" at index 6, which is what the
        // checks after saving look for.
        f.btDeleteClick();
        // The last named macro moved to the top takes its text along.
        f.sgMC->verticalHeader()->moveSection(f.sgMC->rowCount() - 1, 0);
        f.btSaveMacro->click();
    });
    // Read back from the file and not from the form, so the order of the moved rows, the edited
    // texts and the deletion must all have reached the disk.
    const workbench::TMainContext::TMacroFile back =
        workbench::TMainContext::parseMacroFile(platform::fromAnsi(readFile(path)));
    EXPECT_EQ(back.keys.size(), 60);
    ASSERT_EQ(back.captions.size(), 30);
    EXPECT_EQ(back.captions.first(), "added");
    EXPECT_EQ(back.texts.first(), "new text");
    EXPECT_EQ(back.captions[1], "named 0");
    EXPECT_EQ(back.texts[1], "first changed");
    EXPECT_EQ(back.captions[6], "named 6");

    // The editors' tables take the first 50 and 25, parsed once.
    fm.ctx.currMacros = platform::fromAnsi(readFile(path));
    QMenu popup;
    QStringList clicked;
    fm.ctx.preberiMacroTipke(&popup, &popup, [&](QAction *a) { clicked << a->objectName(); });
    EXPECT_EQ(fm.ctx.mcKeys.size(), 50);
    EXPECT_EQ(fm.ctx.nrMacros, 25);
    ASSERT_EQ(popup.actions().size(), 25);
    EXPECT_EQ(popup.actions().first()->text(), "added");
    // The entries are named by their position counted from 1, so the second one reports "Macro2"
    // to the function passed in.
    popup.actions()[1]->trigger();
    EXPECT_EQ(clicked, QStringList{"Macro2"});
}

TEST_F(SetupTest, ChangeWithARefusedDateFormatKeepsTheFormOpenWithTheFieldsCopied)
{
    TfmMain &fm = logOn("DARV");
    // The other fields are copied to the context before the date format is tried. A refused format
    // therefore leaves the form open and the old format in force, yet the loader and the comments
    // directory have already changed, the latter with a backslash added at its end.
    const int result = openSetup(fm, [&](TFmSetup &f) {
        f.edDateFormat->setText("DD.BLAH.YYYY");
        f.edLoader->setText("myimp");
        f.edComment->setText("c:\\notes");
        f.btChange->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages, QStringList{"Wrong DATE FORMAT"});
    EXPECT_EQ(fm.ctx.currLoader, "myimp");
    EXPECT_EQ(fm.ctx.currCommentsFile, "c:\\notes\\");
    EXPECT_EQ(fm.ctx.currentDateFormat, "DD.MM.YYYY");

    messages.clear();
    EXPECT_EQ(openSetup(fm, [&](TFmSetup &f) {
                  f.edDateFormat->setText("YYYY-MM-DD");
                  f.btChange->click();
              }),
              int(QDialog::Accepted));
    EXPECT_EQ(fm.ctx.currentDateFormat, "YYYY-MM-DD");
    // An accepted format has to arrive in two places, the context and the database session.
    EXPECT_EQ(fm.ctx.osOracle.NlsDateFormat(), "YYYY-MM-DD");
}

TEST_F(SetupTest, SaveWritesTheSettingsAndStoresThePasswordWhenAsked)
{
    TfmMain &fm = logOn("DARV");
    const int result = openSetup(fm, [&](TFmSetup &f) {
        // The password fields do not show the passwords.
        EXPECT_EQ(f.edPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.edPasswordUtil->echoMode(), QLineEdit::Password);
        f.cbSavePassword->setChecked(true);
        f.edPassword->setText("newpw");
        f.edLoader->setText("imp9");
        f.btSave->click();
    });
    EXPECT_EQ(result, int(QDialog::Accepted));
    const platform::IniFile ini = monitorIni();
    // MONITOR.INI gets the same five letters for both passwords, whatever was typed. The real one
    // goes to the password store, which returns it in capitals: "newpw" comes back as "NEWPW".
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_PASSWORDUTIL", ""), "xxxxx");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_LOADER", ""), "imp9");
    EXPECT_EQ(ini.readString("MONITOR", "CURR_SHRANI", ""), "YRI4");
    EXPECT_EQ(common::TKript::vzemiGeslo(db.alias(), "DARV"), "NEWPW");
    // The stored entry may not hold the password in readable form, and since the store changes its
    // case, the search ignores case.
    EXPECT_FALSE(ini.readString("BAZA_" + db.alias(), "DARV", "").contains("newpw", Qt::CaseInsensitive));
}

TEST_F(SetupTest, AutomaticSaveNeedsNoClickAndClosesByItself)
{
    TfmMain &fm = logOn("DARV");
    // The same value that SaveWritesTheSettings finds in the file after ticking the box to save
    // the password. Set here in the context, it makes the automatic save store the password too.
    fm.ctx.currShrani = "YRI4";
    fm.ctx.connPassword = "autopw";
    fm.ctx.currLoader = "impauto";
    // The modal loop ends by itself: the form saves and closes on its timer.
    fm.action("ToolButton4")->trigger();
    const platform::IniFile ini = monitorIni();
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_LOADER", ""), "impauto");
    EXPECT_EQ(ini.readString("PL/SQL", "CURR_PASSWORD", ""), "xxxxx");
    EXPECT_EQ(common::TKript::vzemiGeslo(db.alias(), "DARV"), "AUTOPW");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SetupTest, ASettingsFileThatCannotBeWrittenKeepsTheFormOpen)
{
    TfmMain &fm = logOn("DARV");
    QFile::remove(winDir() + "/MONITOR.INI");
    // A directory under the name of the settings file makes writing fail. It is put there after
    // the log-on, so the log-on itself still finds its settings.
    ASSERT_TRUE(QDir(winDir()).mkdir("MONITOR.INI"));
    const int result = openSetup(fm, [&](TFmSetup &f) { f.btSave->click(); });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Error on Writing to file ")) << messages.first().toStdString();
}

TEST_F(SetupTest, SpecialWritesTheOracleVersionParameter)
{
    TfmMain &fm = logOn("DARV");
    // With the row removed, the first version has to insert it and the second has to change it.
    // The count of 1 in both turns shows that no second row is added.
    superExec("DELETE FROM tavo_util.velkorasys WHERE syssprem = 'OracleVersion'");
    for (const char *version : {"9.2.0.8", "10.2.0.4"}) {
        openSetup(fm, [&](TFmSetup &f) {
            f.mmSpecial->trigger();
            EXPECT_EQ(f.pcSetup->currentWidget(), f.tsSystem);
            f.edSysVersion->setText(version);
            f.btSysSave->click();
        });
        EXPECT_EQ(value(fm.ctx.osOracle, "select count(*) || ' ' || max(sysvred) from tavo_util.velkorasys "
                                         "where syssprem = 'OracleVersion'"),
                  QString("1 ") + version);
        // The save may not leave its change pending, or the row would stay locked for other
        // sessions.
        EXPECT_FALSE(fm.ctx.osOracle.InTransaction());
    }
    QString dod;
    EXPECT_EQ(fm.ctx.getOracleVersion(fm.ctx.osOracle, dod), "1");
    EXPECT_EQ(fm.ctx.ORACLEVersionAll, "10.2.0.4");
    openSetup(fm, [&](TFmSetup &f) {
        f.mmSpecial->trigger();
        EXPECT_EQ(f.edSysVersion->text(), "10.2.0.4");
    });

    // With the table out of the way the save has to end in a message and keep the form open, not
    // in a raw database error.
    superExec("ALTER TABLE tavo_util.velkorasys RENAME TO velkorasys_x");
    messages.clear();
    const int result = openSetup(fm, [&](TFmSetup &f) {
        f.edSysVersion->setText("11");
        f.btSysSave->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages, QStringList{"Parameter table TAVO_UTIL.VELKORASYS doesn't exists"});
}

TEST_F(SetupTest, SeparatorAndSmallScreenAndLastVersion)
{
    setting("CURR_LANGUAGE", "SLO");
    TfmMain &fm = logOn("DARV");
    fm.ctx.ShraniLastVer("v7_a");
    openSetup(fm, [&](TFmSetup &f) {
        EXPECT_EQ(f.edLastVer->text(), "V7_A");
        // After "#" a number has to follow: "#X" is refused, "#9" is accepted, and a plain ","
        // needs no number.
        for (const char *separator : {"#X", "#9", ","}) {
            messages.clear();
            f.edDesc->setText(separator);
            // Sent straight to the field, so its check on leaving runs without a real change of
            // focus, which would depend on the window being active.
            QFocusEvent leave(QEvent::FocusOut);
            QApplication::sendEvent(f.edDesc, &leave);
            EXPECT_EQ(messages, QString(separator) == "#X" ? QStringList{"Po znaku # mora biti število"}
                                                           : QStringList{})
                << separator;
        }
        f.cbSmall->click();
        // The choice reaches the context at the click, before Change is pressed. The check follows
        // the box's state, so it does not matter whether it began ticked.
        EXPECT_EQ(fm.ctx.currMinimizedMain, f.cbSmall->isChecked() ? "D" : "N");
        // Whole numbers only.
        f.edTop->setText("12x");
        EXPECT_FALSE(f.edTop->hasAcceptableInput());
        f.edTop->setText("120");
        f.edLastVer->setText("V8");
        f.btChange->click();
    });
    EXPECT_EQ(fm.ctx.GetLastVer(), "V8");
    EXPECT_EQ(fm.ctx.currMinTop, 120);
    // One entry per database and user, written as "#alias/user/version#". V8 has replaced the V7_A
    // stored at the start of the test and was not added behind it.
    EXPECT_EQ(monitorIni().readString("PL/SQL", "VER_LAST", ""), "#" + db.alias() + "/DARV/V8#");
}

} // namespace
} // namespace tavo::test
