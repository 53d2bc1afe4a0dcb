#pragma once
// TfmKocka: the nightly load of the data warehouse (DARV.FILL_ETL_MDW as a
// job) and the load process itself, read through the warehouse's database
// link: the last process's state, a stop request, the activity history, and
// while a process runs its state every 10 seconds and its progress texts from
// the pipe TAVO_KOCKA_MESS every half second.
#include "oracle/dataset/oracledataset.h"
#include "oracle/oraclequery.h"
#include "utilities/frame/jobcontrol.h"
#include "workbench/frame/maincontext.h"

#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tavo::utilities {

class TfmKocka : public QWidget
{
    Q_OBJECT
public:
    explicit TfmKocka(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown without blocking; closing only hides it and its
    // timers run on.
    static TfmKocka *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    TJobControl job;
    ora::TOracleDataSet quZgodovina;
    qlonglong nJobZadnji = 0;

    // Job panel.
    QLineEdit *dbeThisDate = nullptr;
    QLineEdit *edPodjetje = nullptr, *edDatum = nullptr;
    QPushButton *btStart = nullptr, *btJobRefresh = nullptr, *btStopJob = nullptr;
    // Last process.
    QLineEdit *edID = nullptr, *edStatus = nullptr, *edAkcija = nullptr, *edStevec = nullptr;
    QPushButton *btRZadnji = nullptr, *btUstaviProces = nullptr;
    QCheckBox *cbAutoOsvezi = nullptr;
    // History.
    QLineEdit *edDatOD = nullptr, *edDatDO = nullptr, *edCas = nullptr, *edAktivnost = nullptr;
    QCheckBox *cbStatus = nullptr, *cbZadnjiProces = nullptr;
    QPushButton *btRefreshZgod = nullptr, *btKonec = nullptr;
    QTableView *DBGrid1 = nullptr;
    QTimer tiOsvezi, tiPipe;

    void RefreshJob();
    void btStartClick();
    void btJobRefreshClick();
    void btStopJobClick();
    void btRefreshZgodClick();
    void btRZadnjiClick();
    void btUstaviProcesClick();
    void cbAutoOsveziClick();
    void tiPipeTimer();
    void MarkProcessInterrupted();

private:
    // The warehouse table through the link of the setting; a link name that
    // is no valid name is refused with a message (an error here).
    QString skladisce(const QString &table) const;
};

} // namespace tavo::utilities
