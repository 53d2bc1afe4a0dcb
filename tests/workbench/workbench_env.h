/*
 * Gives each workbench test its own folders, a key file with fixed contents and automatic answers
 * for the dialogs that would otherwise wait for a person. SetUp stops if the folders were not
 * made, then writes the key file and installs the responders; the texts of message boxes collect
 * in messages, which tests compare and clear. TearDown removes both responders, because the
 * message responder captures this fixture and must not outlive it.
 */
#pragma once
// A private Windows-directory and program folder with a known key file, and
// every message box and log-on dialog answered in place of a person.
#include "common/hostprogram.h"
#include "common/imessagedlg.h"
#include "common/settings.h"
#include "platform/inifile.h"
#include "tests/platform/scoped_env.h"
#include "workbench/frame/connect.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace tavo::test {

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

class WorkbenchEnv : public FoldersFixture
{
protected:
    static constexpr const char *kTextKey = "Key12345";

    void SetUp() override
    {
        ASSERT_TRUE(m_made);
        common::setHostProgram(common::Program::Workbench);
        writeKeyFile(kTextKey);
        // A box with an OK button is confirmed and one without it, such as a Yes/No question, is
        // rejected, so a modal box cannot hang a test. A test that needs Yes installs its own
        // responder.
        common::setMessageResponder([this](common::TMessageForm &f) {
            messages << f.message()->text();
            if (QPushButton *ok = f.button(common::mbOK))
                ok->click();
            else
                f.reject();
        });
        workbench::setConnectResponder({});
    }
    void TearDown() override
    {
        common::setMessageResponder({});
        workbench::setConnectResponder({});
    }

    void writeKeyFile(const QByteArray &textKey)
    {
        QFile f(winDir() + "/tavo.key");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[KEYS]\r\nMIXING_TEXT=ABCDEFGHIJKLMNO\r\n"
                "OFFSETS=11,6,-69,4,5,6,7,8,9,10,11,12,13,14,15\r\nTEXT_KEY=" + textKey + "\r\n");
    }
    platform::IniFile monitorIni() const { return common::monitorIni(common::Program::Workbench); }
    void setting(const QString &key, const QString &value, const QString &section = common::ini::kPlSql)
    {
        platform::IniFile ini = monitorIni();
        ASSERT_TRUE(ini.writeString(section, key, value));
    }
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    QStringList messages;
};

} // namespace tavo::test
