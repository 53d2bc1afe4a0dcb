/*
 * Titles the main window with p_nizMain followed by the version caption of the program's file.
 */
#include "refresh/mainwindow.h"

#include "common/ifileinfo.h"

namespace tavo::refresh {

TfmRFS::TfmRFS(const QString &programFile, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmRFS"));
    // Must be set before setWindowTitle, which shows it.
    pOrgMainCaption = p_nizMain + common::TIFileInfo(programFile).versionCaption();
    setWindowTitle(pOrgMainCaption);
}

} // namespace tavo::refresh
