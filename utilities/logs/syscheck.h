#pragma once
// TfmSysCheck: a plain-text report on an installation of the business
// application and its instance (Oracle home and archiving, drives and
// tablespaces, disabled foreign keys, scripts run, row counts of every
// table), and a copy of the newest backup history file.
#include "workbench/frame/maincontext.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tavo::utilities {

// One table of the row counts: owner, a dot, table name, and its count.
class TTableInfo : public QObject
{
public:
    QString Name;
    qlonglong Count = 0;
};

// What the report knows of a drive letter: the folder it stands for here
// and its free and total bytes (absent: no such drive).
struct TDriveInfo
{
    bool present = false;
    QString folder;
    qint64 freeBytes = 0, totalBytes = 0;
};
// The drive of a letter; by default the platform's mapping of "X:\" (every
// letter is the home folder) with its filesystem's figures. Returns the
// previous function; an empty one restores the default.
using DriveInfoFunction = std::function<TDriveInfo(QChar letter)>;
DriveInfoFunction setDriveInfoFunction(DriveInfoFunction f);
TDriveInfo driveInfo(QChar letter);

class TfmSysCheck : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSysCheck(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmSysCheck *open(workbench::TMainContext &main);
    // The SISTEM command: automatic mode with the two names, shown modally.
    static void runAutomatic(workbench::TMainContext &main, const QString &report, const QString &copy);

    workbench::TMainContext &main;
    bool pAuto = false;
    QLineEdit *edShrani = nullptr, *edShraniSHR = nullptr;
    QLabel *laNaslov = nullptr, *laDatotekaShr = nullptr, *laDatotekaShrOpoz = nullptr, *laOracle = nullptr,
           *laOracleOpoz = nullptr, *laZasedenost = nullptr, *laZasedenostOpoz = nullptr,
           *laUkinjeniKonstrainti = nullptr, *laUkinjeniKonstraintiOpoz = nullptr, *laZapisi = nullptr,
           *laZapisiOpoz = nullptr, *laKonec = nullptr;
    QPushButton *btSistem = nullptr, *btKonec = nullptr;
    QTimer *tiStart = nullptr;
    // The report (the form's hidden memo).
    QStringList meVhod;
    // The files the last run wrote (empty when none).
    QString reportFile, copyFile;

    void btSistemClick();
    void pripraviPregled(const QString &reportName, const QString &copyName);
    void preveriShrani(const QString &copyName);
    static QString beriOracleHome();
    QString beriParameter(const QString &name);
    static qint64 velikostDatotek(const QString &folder, int &count);
    struct TFoundFile
    {
        QString line, path;
        QDateTime written;
    };
    static void poisciDatoteke(const QString &folder, const QString &name, bool recursive, QList<TFoundFile> &list);
    static QString sestaviPot(const QString &folder, const QString &name);
    void oznaciKorak(QLabel *label, const QColor &colour, const QString &text = QString());

protected:
    bool event(QEvent *e) override;

private:
    void heading(const QString &text);
    bool save(const QString &file, const QStringList &lines);
    bool m_activated = false;
};

} // namespace tavo::utilities
