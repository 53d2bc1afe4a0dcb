// The settings form and the application passwords: what they write, and that
// the next start reads it back.
#include "tests/monitor/monitor_fixture.h"

#include "common/dialoghooks.h"
#include "common/kript.h"
#include "monitor/frame/actparam.h"
#include "monitor/frame/gesla.h"
#include "monitor/frame/monitor.h"
#include "monitor/sqlmonitor/tkpsort.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace tavo;
using namespace tavo::test;
using common::TKript;
using monitor::MonitorContext;
using monitor::TfmActive;
using monitor::TfmGesla;
using monitor::TfmMonitor;
using monitor::TfmTkprofSort;

namespace {

// Copies the entries in their order, so that two boxes can be compared as a whole and a failure
// prints both lists.
QStringList items(const QComboBox *cb)
{
    QStringList out;
    for (int i = 0; i < cb->count(); ++i)
        out << cb->itemText(i);
    return out;
}

class SettingsFormsTest : public MonitorTest
{
protected:
    // Each call hands out a new object, so the checks read what the forms have written and not an
    // earlier state.
    platform::IniFile ini() const { return common::monitorIni(common::Program::Monitor); }
    // The default text can't be mistaken for a stored value, so a missing entry and an empty one
    // give different results.
    QString key(const QString &k) const { return ini().readString("MONITOR", k, "<none>"); }
};

TEST_F(SettingsFormsTest, SavedSettingsAreReadByTheNextStart)
{
    // Values the form does not show, one of them no reader can parse.
    platform::IniFile f = ini();
    f.writeString("MONITOR", "CURR_MON_PIX", "abc");
    f.writeString("MONITOR", "CURR_MON_DIR", "c:\\mon\\");
    f.writeString("MONITOR", "CURR_DIR", "c:\\stat\\");
    f.writeString("MONITOR", "CURR_STAT", "dnevna.sta");
    f.writeString("MONITOR", "CURR_SERVER", db.alias());

    MonitorContext ctx;
    // The settings are read after the entries above are written. That is how the values the form
    // doesn't show get into the context and from there back into the file.
    ctx.readSettings();
    logOn(ctx.osOracle, "SYSTEM");
    // logOn only connects the session; the user and the password of the log-on are put into the
    // context by hand.
    ctx.currUser = "SYSTEM";
    ctx.currPassword = "Geslo7";
    ctx.currMonInitFile = "mon.par"; // put there by another form

    // Created with new because the form deletes itself after saving; the guard further down
    // watches for that.
    auto *form = new TfmActive(ctx);
    form->FormActivate();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join("|").toStdString();
    EXPECT_TRUE(items(form->cbUser).contains("DARV"));
    EXPECT_EQ(items(form->cbUser), items(form->cbBaseUser));
    EXPECT_TRUE(items(form->cbRole).contains("DBA"));
    EXPECT_EQ(form->cbUser->currentText(), "SYSTEM");
    EXPECT_EQ(form->edServer->text(), db.alias());
    EXPECT_FALSE(form->cbShraniGeslo->isChecked());
    // Neither the session order nor the program name was written above, so these are defaults.
    EXPECT_EQ(form->edSessionOrder->text(), "SID");
    EXPECT_EQ(form->edTkprofExe->text(), "tkprof80");

    form->cbUser->setCurrentText("DARV");
    form->cbBaseUser->setCurrentText("PLOMEK");
    form->cbRole->setCurrentText("CONNECT");
    // Typed in lower case, taken in upper case.
    form->edServer->clear();
    QTest::keyClicks(form->edServer, "other");
    // The field keeps a single character: "dx" ends up as "D" in the table below.
    QTest::keyClicks(form->edTraceDisk, "dx");
    form->edTraceDir->setText("/srv/trace");
    form->edTkprofTmp->setText("/tmp/t.prf");
    QTest::keyClicks(form->edTkprofSort, "prsela");
    form->edTkprofRecord->setText("/tmp/r.prf");
    form->edTkprofExe->setText("tkprof");
    form->edSessionOrder->setText("USERNAME");
    form->cbShraniGeslo->setChecked(true);
    QPointer<TfmActive> guard(form);
    form->btShrani->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));

    // The complete section after saving. It holds what was typed, the entries the form never
    // showed, and xxxxx in place of the password, which is kept elsewhere.
    const QStringList expected[] = {
        {"CURR_USER", "DARV"}, {"CURR_SHRANI", "YRI4"}, {"CURR_PASSWORD", "xxxxx"}, {"CURR_BASE_USER", "PLOMEK"},
        {"CURR_ROLE", "CONNECT"}, {"CURR_SERVER", "OTHER"}, {"CURR_MON_DIR", "c:\\mon\\"},
        {"CURR_MON_FILE", "mon.par"}, {"CURR_MON_PIX", "abc"}, {"CURR_TRACE_DISK", "D"},
        {"CURR_TRACE_DIR", "/srv/trace"}, {"CURR_TKPROF_TMP", "/tmp/t.prf"}, {"CURR_TKPROF_RECORD", "/tmp/r.prf"},
        {"CURR_TKPROF_SORT", "PRSELA"}, {"CURR_TKPROF_EXE", "tkprof"}, {"CURR_SESSION_ORDER", "USERNAME"},
        {"CURR_DIR", "c:\\stat\\"}, {"CURR_STAT", "dnevna.sta"},
    };
    for (const QStringList &kv : expected)
        EXPECT_EQ(key(kv[0]), kv[1]) << kv[0].toStdString();
    // The count must match as well, so the form may not leave additional entries in the section.
    EXPECT_EQ(ini().readSection("MONITOR").size(), int(std::size(expected)));

    // The password of the log-on, under the alias typed into "Strežnik:".
    EXPECT_EQ(TKript::vzemiGeslo("OTHER", "DARV"), "GESLO7");
    // Nothing may be stored under the alias that was in the field before it was retyped.
    EXPECT_EQ(TKript::vzemiGeslo(db.alias(), "DARV"), "");
    EXPECT_EQ(ini().readString("MONITOR", "CURR_PASSWORD", ""), "xxxxx");

    // The constructor alone reads the settings, so the window needs neither to be shown nor to log
    // on.
    TfmMonitor next(TAVO_MON_FILE);
    EXPECT_EQ(next.ctx.currUser, "DARV");
    EXPECT_EQ(next.ctx.currServer, "OTHER");
    EXPECT_EQ(next.ctx.currShrani, "YRI4");
    // The stored password is found through the saved alias and user, and CURR_SHRANI allows it to
    // be loaded. "Geslo7" comes back in upper case.
    EXPECT_EQ(next.ctx.currPassword, "GESLO7");
    EXPECT_EQ(next.ctx.currBaseUser, "PLOMEK");
    EXPECT_EQ(next.ctx.currRole, "CONNECT");
    EXPECT_EQ(next.ctx.currMonPix, "abc");
    EXPECT_EQ(next.ctx.currTraceDisk, "D");
    EXPECT_EQ(next.ctx.currTkprofSort, "PRSELA");
    EXPECT_EQ(next.ctx.currSessionOrder, "USERNAME");
}

TEST_F(SettingsFormsTest, WithoutShraniGesloNoPasswordIsStored)
{
    // An older password is stored first, to see what saving with the box unchecked does to it.
    TKript::shraniGeslo("PROD", "DARV", "", "staro");
    MonitorContext ctx;
    logOn(ctx.osOracle, "SYSTEM");
    ctx.currServer = "PROD";
    ctx.currUser = "DARV";
    ctx.currShrani = "YRI4";
    ctx.currPassword = "novo";
    TfmActive form(ctx);
    form.FormActivate();
    // YRI4 in the context appears as a checked box, and unchecking it is saved as N.
    EXPECT_TRUE(form.cbShraniGeslo->isChecked());
    form.cbShraniGeslo->setChecked(false);
    form.btShrani->click();
    EXPECT_EQ(key("CURR_SHRANI"), "N");
    EXPECT_EQ(ctx.currShrani, "N");
    // The older password stays as it was: saving without the box neither replaces it with "novo"
    // nor removes it.
    EXPECT_EQ(TKript::vzemiGeslo("PROD", "DARV"), "STARO");
}

TEST_F(SettingsFormsTest, WithoutDictionaryRightsTheListsStayEmpty)
{
    MonitorContext ctx;
    logOn(ctx.osOracle, "MONUSER");
    ctx.currUser = "MONUSER";
    ctx.currServer = db.alias();
    TfmActive form(ctx);
    form.FormActivate();
    // One message in total, although both the user list and the role list remain empty.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().startsWith("ORA-")) << messages.texts.first().toStdString();
    EXPECT_EQ(form.cbUser->count(), 0);
    EXPECT_EQ(form.cbRole->count(), 0);
    // The text comes from the context and doesn't need a matching entry in the list, so saving
    // below still writes the right user.
    EXPECT_EQ(form.cbUser->currentText(), "MONUSER");
    EXPECT_EQ(form.edServer->text(), db.alias());
    form.btShrani->click();
    EXPECT_EQ(key("CURR_USER"), "MONUSER");
    EXPECT_EQ(key("CURR_SERVER"), db.alias());
}

TEST_F(SettingsFormsTest, GeslaShowsWhichPasswordsAreStoredAndSavesTheRest)
{
    ini().writeString("MONITOR", "CURR_SERVER", "PROD");
    TKript::shraniGeslo("PROD", "DARV", "", "darvpw");
    TKript::shraniGeslo("TEST", "PLOMEK", "", "drugje");
    // The hidden instance of the start reads the alias of the settings file.
    TfmMonitor fm(TAVO_MON_FILE);
    TfmGesla gesla(fm.ctx, &fm);
    EXPECT_EQ(gesla.windowTitle(), "Gesla");
    EXPECT_FALSE(gesla.isVisible());
    // The asterisk only marks that a password is stored and doesn't reveal it. PLOMEK stays empty
    // because its password belongs to the alias TEST and the window works with PROD.
    EXPECT_EQ(gesla.edDarv->text(), "*");
    EXPECT_EQ(gesla.edTavoUtil->text(), "");
    EXPECT_EQ(gesla.edPlomek->text(), "");
    for (const QLineEdit *e : {gesla.edDarv, gesla.edTavoUtil, gesla.edPlomek})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);

    gesla.btShrani->click();
    // Saving an untouched asterisk keeps the stored password; it must not be written as a new one.
    EXPECT_EQ(TKript::vzemiGeslo("PROD", "DARV"), "DARVPW");
    // The two empty fields create entries too. For PLOMEK the value is read with a default, to
    // show that it is there and empty.
    EXPECT_TRUE(ini().valueExists("BAZA_PROD", "TAVO_UTIL"));
    EXPECT_TRUE(ini().valueExists("BAZA_PROD", "PLOMEK"));
    EXPECT_EQ(ini().readString("BAZA_PROD", "PLOMEK", "<none>"), "");
    EXPECT_EQ(TKript::vzemiGeslo("TEST", "PLOMEK"), "DRUGJE");

    TfmGesla again(fm.ctx, &fm);
    again.edTavoUtil->setText("util1");
    // Leaving with this button discards the input, so nothing is stored. The same instance is then
    // filled in again and saved.
    again.btKonec->click();
    EXPECT_EQ(TKript::vzemiGeslo("PROD", "TAVO_UTIL"), "");
    again.edTavoUtil->setText("util1");
    // Emptying a marked field is different from leaving the asterisk: it clears the stored
    // password.
    again.edDarv->setText("");
    again.btShrani->click();
    EXPECT_EQ(TKript::vzemiGeslo("PROD", "TAVO_UTIL"), "UTIL1");
    EXPECT_EQ(TKript::vzemiGeslo("PROD", "DARV"), "");
}

TEST_F(SettingsFormsTest, GeslaMenuOpensAFurtherInstanceThatOnlyHides)
{
    LogonScript script;
    script.queue << as("DARV");
    TfmMonitor fm(TAVO_MON_FILE);
    fm.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    ASSERT_TRUE(fm.mnGesla->isVisible());
    fm.mnGesla->trigger();
    auto forms = fm.findChildren<TfmGesla *>();
    ASSERT_EQ(forms.size(), 1);
    TfmGesla *g = forms.first();
    EXPECT_TRUE(g->isVisible());
    EXPECT_TRUE(g->isWindow());
    g->btKonec->click();
    EXPECT_FALSE(g->isVisible());
    // The closed form still exists as a hidden child, so opening it again below brings the number
    // to two.
    EXPECT_EQ(fm.findChildren<TfmGesla *>().size(), 1);

    // A settings file that cannot be written (a folder in its place): the
    // failure is shown and the form stays with what was typed.
    fm.mnGesla->trigger();
    forms = fm.findChildren<TfmGesla *>();
    ASSERT_EQ(forms.size(), 2);
    // The visible instance is chosen explicitly, so the test doesn't depend on the order of the
    // children.
    g = forms.last()->isVisible() ? forms.last() : forms.first();
    ASSERT_TRUE(g->isVisible());
    const QString path = common::monitorIniPath(common::Program::Monitor);
    QFile::remove(path);
    // A folder under the name of the settings file makes every write to it fail, whatever rights
    // the test runs with.
    ASSERT_TRUE(QDir().mkdir(path));
    messages.texts.clear();
    g->edPlomek->setText("plomek1");
    g->btShrani->click();
    EXPECT_EQ(messages.texts, QStringList{"Unable to write to " + path});
    EXPECT_TRUE(g->isVisible());
    EXPECT_EQ(g->edPlomek->text(), "plomek1");
    // rmdir removes only an empty folder, so this also shows that nothing was left inside, and it
    // frees the path again.
    EXPECT_TRUE(QDir().rmdir(path));
}

// The sort form from the settings form's button beside "Tkprof/Sortiranje:": the boxes follow the
// list, the list follows the boxes, and only "&Shrani" stores it in the main window.
TEST_F(SettingsFormsTest, TkprofSortFormEditsTheSortListOfTheSettings)
{
    LogonScript script;
    script.queue << as("DARV");
    TfmMonitor fm(TAVO_MON_FILE);
    fm.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.shown > 0; }));
    fm.mnNastavitve->trigger();
    auto *active = fm.findChild<TfmActive *>();
    ASSERT_TRUE(active);

    // Returns the keys of the checked boxes. The object name carries a prefix of two characters,
    // which mid(2) cuts off.
    auto checked = [](const TfmTkprofSort &f) {
        QStringList out;
        for (QCheckBox *cb : f.cbOptions)
            if (cb->isChecked())
                out << cb->objectName().mid(2);
        return out;
    };
    // Each opening runs the form the way a user would: shown, a few boxes clicked, then a button.
    struct Case
    {
        // edit is the text in the settings form and before the list held by the main window. They
        // differ in the fourth case, which shows that the boxes follow the field: EXECNT is
        // checked, not FCHROW.
        QString edit, before;
        QStringList shownChecked, clicks;
        bool save;
        QString listAfter, stored;
    } cases[] = {
        {"PRSCPU,EXECPU", "", {"PRSCPU", "EXECPU"}, {"PRSCPU"}, true, "EXECPU", "EXECPU"},
        {"PRSCPU,EXECPU", "", {"PRSCPU", "EXECPU"}, {"PRSCPU", "EXECPU"}, true, "", ""},
        {"", "", {}, {"FCHROW", "EXECNT"}, true, "FCHROW,EXECNT", "FCHROW,EXECNT"},
        {"EXECNT", "FCHROW", {"EXECNT"}, {"PRSCNT"}, false, "EXECNT,PRSCNT", "FCHROW"},
        // A key no box names is dropped by the boxes.
        {"FCHELA,XYZ", "", {"FCHELA"}, {}, true, "FCHELA", "FCHELA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit.toStdString() + " / " + c.clicks.join(",").toStdString());
        fm.ctx.currTkprofSort = c.before;
        active->edTkprofSort->setText(c.edit);
        // The checks inside the responder count only if it runs, so the number of openings is
        // verified afterwards.
        int opened = 0;
        const common::ModalResponder old = common::setModalResponder([&](QDialog &d) {
            ++opened;
            auto &f = dynamic_cast<TfmTkprofSort &>(d);
            EXPECT_EQ(f.windowTitle(), "TKPROF sortirni parametri");
            // The form is shown by hand, so that its boxes are read in the state a user would see.
            f.show();
            EXPECT_EQ(checked(f), c.shownChecked);
            for (const QString &o : c.clicks)
                f.box(o)->click();
            // The list must follow each click before any button is pressed, also when the form is
            // left without saving.
            EXPECT_EQ(f.edSort->text(), c.listAfter);
            (c.save ? f.btShrani : f.btZapri)->click();
        });
        active->btTkprofSort->click();
        common::setModalResponder(old);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(fm.ctx.currTkprofSort, c.stored);
        // After either button the field takes the list of the main window. In the case without
        // saving, EXECNT typed there gives way to the stored FCHROW.
        EXPECT_EQ(active->edTkprofSort->text(), c.stored);
    }
}

} // namespace
