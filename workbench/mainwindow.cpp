/*
 * Shows the program title followed by the version text read from the program's file as window
 * caption.
 */
#include "workbench/mainwindow.h"

#include "common/ifileinfo.h"

namespace tavo::workbench {

TfmMain::TfmMain(const QString &programFile, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    p_verzijaPLSQL = common::TIFileInfo(programFile).versionCaption();
    setWindowTitle(nizMain + p_verzijaPLSQL);
}

} // namespace tavo::workbench
