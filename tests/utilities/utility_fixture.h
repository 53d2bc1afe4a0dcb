#pragma once
// The utility forms against the stand-in: a main window logged on as a
// user, the forms opened through its commands, messages recorded and
// questions answered as answerYes says.
#include "tests/oracle/qstring_print.h"
#include "tests/workbench/run_fixture.h"
#include "utilities/frame/commands.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace tavo::test {

class UtilityFormsTest : public RunTest
{
protected:
    void SetUp() override
    {
        RunTest::SetUp();
        common::setMessageResponder([this](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *yes = f.button(common::mbYes)) {
                (answerYes || !f.button(common::mbNo) ? yes : f.button(common::mbNo))->click();
            } else if (QPushButton *ok = f.button(common::mbOK)) {
                ok->click();
            } else {
                f.reject();
            }
        });
    }
    void TearDown() override
    {
        common::setMessageResponder({});
        fm.reset();
        RunTest::TearDown();
    }

    // The main window logged on as user (a fixture user or one of the test's).
    TfmMain &logOnAs(const QString &user, const QString &password)
    {
        workbench::setConnectResponder([user, password](TfmConnect &d) {
            d.edUser->setText(user);
            d.edPassword->setText(password);
            d.btConnect->click();
        });
        fm = std::make_unique<TfmMain>("");
        fm->FormActivate();
        workbench::setConnectResponder({});
        EXPECT_TRUE(fm->ctx.osOracle.Connected()) << messages.join('|').toStdString();
        utilities::wireCommands(*fm);
        messages.clear();
        return *fm;
    }
    TfmMain &logOnAs(const QString &user) { return logOnAs(user, userPw(user)); }

    template <class F> static QList<F *> forms()
    {
        QList<F *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<F *>(w))
                found << f;
        return found;
    }
    // The form the main window's command opens.
    template <class F> F &open(const char *command)
    {
        QAction *item = fm->action(command);
        EXPECT_TRUE(fm->commandAvailable(command));
        // Top-level widgets come in no fixed order: the new form is the one not there before.
        const QList<F *> before = forms<F>();
        item->trigger();
        QList<F *> opened;
        for (F *f : forms<F>())
            if (!before.contains(f))
                opened << f;
        if (opened.size() != 1)
            throw std::runtime_error(("the command opened no form: " + messages.join('|')).toStdString());
        return *opened.first();
    }

    // What SYSTEM reads (one value per row, joined by ",").
    QString sup(const QString &sql)
    {
        ora::TOracleSession s;
        s.LogOn("SYSTEM", pw("SYSTEM"), db.alias());
        ora::TOracleQuery q;
        q.SetSession(&s);
        q.SetSQL(sql);
        q.Execute();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << q.FieldAsString(0);
        return rows.join(',');
    }
    static bool within(const std::function<bool()> &done) { return QTest::qWaitFor(done, 60000); }

    bool answerYes = true;
};

} // namespace tavo::test
