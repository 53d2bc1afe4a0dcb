/*
 * Builds a main window whose title is the design caption followed directly by the program file's
 * version caption.
 */
#include "monitor/monitor.h"

#include "common/ifileinfo.h"

namespace tavo::monitor {

TfmMonitor::TfmMonitor(const QString &programFile, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMonitor"));
    currFormCaption = kDesignCaption + common::TIFileInfo(programFile).versionCaption();
    setWindowTitle(currFormCaption);
}

} // namespace tavo::monitor
