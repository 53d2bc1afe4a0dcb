#pragma once
// What TAVO_MON's main window holds for every other form: the one session, the
// settings of section MONITOR, the log-on state, the server's version and the
// debug switch. The window owns one; tool forms take a reference to it, so they
// can be built and tested without the window.
#include "common/settings.h"
#include "oracle/oraclesession.h"

#include <QObject>
#include <QString>

class QWidget;

namespace tavo::monitor {

class MonitorContext : public QObject, public common::MonitorSettings
{
    Q_OBJECT
public:
    explicit MonitorContext(QObject *parent = nullptr);

    // The install script of the server objects.
    static inline const QString kSQLVersion = QStringLiteral("VLKEXE33.SQL");
    // Users that see "Gesla" once they have logged on, comma-separated.
    static inline const QString kGeslaUsers = QStringLiteral("DARV,TAVO_UTIL");

    // Reads section MONITOR of MONITOR.INI beside the program into the fields
    // (with the stored password when CURR_SHRANI is "YRI4").
    void readSettings();
    // Writes them back, in the settings form's order.
    bool writeSettings() const;

    // Asks the main window to set its connection-dependent commands.
    void openButtons() { emit openButtonsRequested(); }
    // Asks the main window to show a tool form as an MDI child that frees itself.
    void showChild(QWidget *form) { emit showChildRequested(form); }

    // Copies debugFlag into Debug of every query and dataset of a form.
    void applyDebug(QObject *form) const;

    // Whether a log-on as this user makes "Gesla" visible.
    static bool isGeslaUser(const QString &user);

    // Splits a path at its last "\" or "/": the folder with its separator, and
    // at most 100 characters of the name after it.
    static void FileDirName(const QString &niz, QString &fileName, QString &FileDir);

    ora::TOracleSession osOracle;

    QString logUser;
    QString OracleVersionAll;
    QString OracleVersion = QStringLiteral("8");
    QString oracleVersionDod = QStringLiteral("0");
    QString currFormCaption;
    QString currSQLVersion = kSQLVersion;
    bool debugFlag = false;
    bool lBackupForce = false;

signals:
    void openButtonsRequested();
    void showChildRequested(QWidget *form);
};

} // namespace tavo::monitor
