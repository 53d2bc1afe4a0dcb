/*
 * Names the host program for the shared code, builds the main window from the program file and the
 * parameters, and runs the event loop.
 */
#include "common/hostprogram.h"
#include "platform/paths.h"
#include "refresh/frame/mainwindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    tavo::common::setHostProgram(tavo::common::Program::Refresh);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO_RFS"));
    QApplication::setApplicationDisplayName(QStringLiteral("TAVO_RFS"));
    tavo::refresh::TfmRFS fmRFS(tavo::platform::programFile(), QApplication::arguments().mid(1));
    fmRFS.show();
    return app.exec();
}
