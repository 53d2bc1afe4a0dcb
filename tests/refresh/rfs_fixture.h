#pragma once
// A TAVO_RFS test: its own program folder (MONITOR.INI), Windows folder (key
// file), home folder (where the default drive paths map) and working folder
// (vecInstalacij); message boxes answered and recorded, modal forms handed to
// the test.
#include "common/dialoghooks.h"
#include "common/hostprogram.h"
#include "common/imessagedlg.h"
#include "refresh/frame/mainwindow.h"
#include "refresh/frame/rfsui.h"
#include "tests/oracle/qstring_print.h"
#include "tests/platform/scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tavo::test {

class RfsTest : public FoldersFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_made);
        ASSERT_TRUE(QDir().mkpath(home()) && QDir().mkpath(work()));
        common::setHostProgram(common::Program::Refresh);
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(work());
        common::setMessageResponder([this](common::TMessageForm &f) {
            messages << f.message()->text();
            if (f.button(common::mbYes))
                (answerYes ? f.button(common::mbYes) : f.button(common::mbNo))->click();
            else if (f.button(common::mbOK))
                f.button(common::mbOK)->click();
        });
    }
    void TearDown() override
    {
        common::setModalResponder({});
        common::setMessageResponder({});
        QDir::setCurrent(m_oldCwd);
    }

    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString work() const { return m_root.path() + QStringLiteral("/work"); }
    QString save() const { return home() + QStringLiteral("/rfs/"); }  // the save folder the tests use
    QString iniPath() const { return progDir() + QStringLiteral("/MONITOR.INI"); }

    // Writes MONITOR.INI lines (CR LF).
    void writeIni(const QStringList &lines) const
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }

    std::unique_ptr<refresh::TfmRFS> makeForm(const QStringList &params = {})
    {
        return std::make_unique<refresh::TfmRFS>(QStringLiteral(TAVO_RFS_FILE), params);
    }

    // Shows the window and lets its first activation run.
    static void showAndActivate(refresh::TfmRFS &fm)
    {
        fm.show();
        for (int i = 0; i < 50 && fm.p_prvicNaFormi; ++i)
            QCoreApplication::processEvents();
    }

    QStringList messages;
    bool answerYes = true;

private:
    ScopedEnv m_home{"HOME", QFile::encodeName(m_root.path() + QStringLiteral("/home"))};
    QString m_oldCwd;
};

} // namespace tavo::test
