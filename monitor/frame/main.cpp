#include "common/hostprogram.h"
#include "monitor/frame/gesla.h"
#include "monitor/frame/monitor.h"
#include "platform/paths.h"

#include <QApplication>

int main(int argc, char **argv)
{
    tavo::common::setHostProgram(tavo::common::Program::Monitor);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TAVO_MON"));
    QApplication::setApplicationDisplayName(QStringLiteral("TAVO_MON"));
    // Hidden windows do not keep the program alive: closing the main form ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    tavo::monitor::TfmMonitor fmMonitor(tavo::platform::programFile(), app.arguments().mid(1));
    QObject::connect(&fmMonitor, &tavo::monitor::TfmMonitor::formClosed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // Created at start and kept hidden: it reads the alias of the settings file.
    tavo::monitor::TfmGesla fmGesla(fmMonitor.ctx, &fmMonitor);
    Q_UNUSED(fmGesla);
    fmMonitor.show();
    return app.exec();
}
