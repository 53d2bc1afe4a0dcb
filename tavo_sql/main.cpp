/*
 * Starts the desktop program: the host program is set before anything else, and the utilities'
 * commands are wired into the main window before it is shown.
 */
#include "common/hostprogram.h"
#include "platform/paths.h"
#include "utilities/frame/commands.h"
#include "workbench/frame/mainwindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    tavo::common::setHostProgram(tavo::common::Program::Workbench);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavo_sql"));
    QApplication::setApplicationDisplayName(QStringLiteral("tavo_sql"));
    tavo::workbench::TfmMain fmMain(tavo::platform::programFile(), QApplication::arguments().mid(1));
    tavo::utilities::wireCommands(fmMain);
    // Queued, so quit runs from the event loop after the emitting code returns.
    QObject::connect(&fmMain, &tavo::workbench::TfmMain::closed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    fmMain.show();
    return app.exec();
}
