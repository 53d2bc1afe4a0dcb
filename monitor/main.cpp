/*
 * Names the host program, builds the application object, which must exist before the window, and
 * runs the event loop until it ends.
 */
#include "common/hostprogram.h"
#include "monitor/monitor.h"
#include "platform/paths.h"

#include <QApplication>

int main(int argc, char **argv)
{
    tavo::common::setHostProgram(tavo::common::Program::Monitor);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO_MON"));
    QApplication::setApplicationDisplayName(QStringLiteral("TAVO_MON"));
    tavo::monitor::TfmMonitor fmMonitor(tavo::platform::programFile());
    fmMonitor.show();
    return app.exec();
}
