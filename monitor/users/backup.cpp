/*
 * Lists the data, control and log files the connected database reports, then looks each path up in
 * the local file system. The constructor runs the query, so the grid shows the files as they were
 * when the window was made and is not read again. The button works from that grid alone, which is
 * why it can drop the session first; it marks rows until one is missing, reports and closes.
 */
#include "monitor/users/backup.h"

#include "monitor/shared/dialogs.h"
#include "oracle/oracleerror.h"
#include "oracle/oraclequery.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavo::monitor {

TfmBackup::TfmBackup(MonitorContext &fmMonitor, QWidget *parent) : QWidget(parent), m_fmMonitor(fmMonitor)
{
    setObjectName(QStringLiteral("fmBackup"));
    setWindowTitle(QStringLiteral("Shranjevanje  (Oraclovih datotek)"));
    auto *layout = new QVBoxLayout(this);
    sgFIle = new QTableWidget(0, 3, this);
    sgFIle->setObjectName(QStringLiteral("sgFIle"));
    sgFIle->setHorizontalHeaderLabels({QStringLiteral("Stat"), QStringLiteral("File Name"), QStringLiteral("File Type")});
    sgFIle->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFIle->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(sgFIle);
    auto *buttons = new QHBoxLayout;
    btBackup = new QPushButton(QStringLiteral("&Shranjevanje"), this);
    btBackup->setObjectName(QStringLiteral("btBackup"));
    btIzhod = new QPushButton(QStringLiteral("Izhod"), this);
    btIzhod->setObjectName(QStringLiteral("btIzhod"));
    buttons->addWidget(btBackup);
    buttons->addWidget(btIzhod);
    layout->addLayout(buttons);
    connect(btBackup, &QPushButton::clicked, this, &TfmBackup::btBackupClick);
    connect(btIzhod, &QPushButton::clicked, this, &QWidget::close);

    // Every file of the database is listed, however many there are.
    ora::TOracleQuery q;
    q.SetSession(&m_fmMonitor.osOracle);
    q.SetDebug(m_fmMonitor.debugFlag);
    // The query gives the kind first and the path second, while the grid shows the path before the
    // kind, so fields 0 and 1 go to columns 2 and 1. Column 0 gets an empty item because the check
    // later writes into it.
    q.SetSQL(QStringList({QStringLiteral("select 'DataFile' vrsta,name name  from v$datafile"), QStringLiteral("union"),
                          QStringLiteral("select 'ControlFile' vrsta,name name from v$controlFile"), QStringLiteral("union"),
                          QStringLiteral("select 'LogFile' vrsta,member name from v$logFile")})
                 .join(u'\n'));
    try {
        q.Execute();
        for (; !q.Eof(); q.Next()) {
            const int r = sgFIle->rowCount();
            sgFIle->insertRow(r);
            sgFIle->setItem(r, 0, new QTableWidgetItem(QString()));
            sgFIle->setItem(r, 1, new QTableWidgetItem(q.FieldAsString(1)));
            sgFIle->setItem(r, 2, new QTableWidgetItem(q.FieldAsString(0)));
        }
        q.Close();
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
}

void TfmBackup::btBackupClick()
{
    try {
        // This is the same session the grant windows run on, so they lose it too. A failed
        // disconnect is shown and the check still runs.
        m_fmMonitor.osOracle.SetConnected(false);
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    }
    m_fmMonitor.openButtons();
    bool missing = false;
    for (int r = 0; r < sgFIle->rowCount(); ++r) {
        QTableWidgetItem *stat = sgFIle->item(r, 0);
        if (!QFileInfo::exists(sgFIle->item(r, 1)->text())) {
            stat->setText(QStringLiteral("not exists"));
            missing = true;
            break;
        }
        stat->setText(QStringLiteral("saving"));
        // The repaint draws "saving" at once; without it the next setText would replace the word
        // before the event loop painted anything.
        sgFIle->viewport()->repaint();
        stat->setText(QStringLiteral("OK"));
    }
    // Nothing is copied here: the message says what was checked.
    ShowMessage(missing ? QStringLiteral("Backup must be started on Oracle Server!")
                        : QStringLiteral("All database files were found; nothing was copied."));
    close();
}

} // namespace tavo::monitor
