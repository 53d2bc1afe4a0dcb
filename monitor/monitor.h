#pragma once
// TAVO_MON's main window.
#include <QMainWindow>

namespace tavo::monitor {

class TfmMonitor : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("SQL MONITOR/ADMINISTRATOR");

    // programFile: the running program's file, whose version the caption shows.
    explicit TfmMonitor(const QString &programFile, QWidget *parent = nullptr);

    // The design caption followed by the version text of the program file.
    QString currFormCaption;
};

} // namespace tavo::monitor
