// The three programs show their design caption followed by the version text
// of the file that was built here.
#include "common/ifileinfo.h"
#include "monitor/frame/monitor.h"
#include "refresh/frame/mainwindow.h"
#include "workbench/frame/mainwindow.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const QRegularExpression kVersionText(QStringLiteral("^     Ver\\.1\\.0\\.0\\.1 \\(\\d\\d\\.\\d\\d\\.\\d{4}\\) $"));

TEST(ProgramShells, CaptionsShowTheBuiltVersionAndDate)
{
    const struct
    {
        QString file, caption, design;
    } programs[] = {
        // TAVO_MON sets its caption at the first log-on; until then it keeps the text here.
        {TAVO_MON_FILE, tavo::monitor::TfmMonitor(TAVO_MON_FILE).ctx.currFormCaption, "SQL MONITOR/ADMINISTRATOR"},
        // tavo_sql's caption is set by its first activation; before that it
        // holds the program title and version text that it will show.
        {TAVO_SQL_FILE,
         [] {
             const tavo::workbench::TfmMain m(TAVO_SQL_FILE);
             return m.ctx.nizMain + m.ctx.p_verzijaPLSQL;
         }(),
         "PL/SQL Editor"},
        {TAVO_RFS_FILE, tavo::refresh::TfmRFS(TAVO_RFS_FILE).windowTitle(), QStringLiteral("OSVEŽEVANJE TABEL")},
    };
    for (const auto &p : programs) {
        const tavo::common::TIFileInfo fi(p.file);
        ASSERT_TRUE(p.caption.startsWith(p.design)) << p.caption.toStdString();
        const QString version = p.caption.mid(p.design.size());
        EXPECT_TRUE(kVersionText.match(version).hasMatch()) << version.toStdString();
        EXPECT_EQ(version, "     Ver.1.0.0.1 (" + fi.aiFileDateString() + ") ");
    }
}

} // namespace
