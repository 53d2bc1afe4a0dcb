#pragma once
// The statistics monitor: samples chosen instance statistics (the total, every session or
// one session) at an interval into at most 1000 sample texts and draws up to five of them
// on a paged chart; keeps its sampling settings in monitor parameter files; edits the
// server's statistic sets, starts, stops and removes their collecting jobs and charts the
// results those jobs stored.
#include "monitor/frame/monitorcontext.h"

#include <QStringList>
#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QAction;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace tavo::ora {
class TOracleDataModel;
class TOracleDataSet;
class TOracleFieldMapper;
class TOracleNavigator;
class TOracleQuery;
} // namespace tavo::ora

namespace tavo::monitor {

class TThemedDBGrid;

class TfmMon : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDesignCaption = QStringLiteral("Monitoring");
    static constexpr int kMaxSamples = 1000;
    static constexpr int kSeries = 5;
    // The session filter of a drawing that counts every line.
    static constexpr qint64 kAllSessions = 99999;

    explicit TfmMon(MonitorContext &fmMonitor, QWidget *parent = nullptr);
    ~TfmMon() override;

    // The creation steps that read the server (statistics, definitions, jobs); throws the
    // access layer's error when they fail (no server tables, not connected).
    void FormCreate();

    // Column c of the sample's lines summed, or of the line of session s only (s not
    // kAllSessions); 64-bit.
    static qint64 sampleValue(const QString &sample, int c, qint64 s);
    // The sample column of a chart-list row: samples hold their values in
    // statistic-number order, whatever the order of the list.
    int sampleColumn(int chartRow) const;
    // The label of a stored result's time ("DD.MM.YYYY HH:MM:SS"): hours:minutes, after
    // day + "#" when the day differs from labDat, which then takes it.
    static QString resultLabel(const QString &dateTime, QString &labDat);
    // Reads a monitor parameter file into the sampling settings (silently nothing when it
    // cannot be read).
    void loadMonParameters(const QString &file);
    QStringList monParameterLines() const;

    int p_maxGrafSel = 5;
    int p_maxMonSel = 20;
    QStringList p_bufPonovitve;      // sample texts, index 0 = sample 1
    QStringList p_bufPonovitveDat;   // their labels
    int p_ponovitve = 0;
    std::array<int, kSeries> p_bufIzbira{};   // chart-list row of each series
    int p_grafIzbir = 0;
    int p_stevecGraf = 1;
    bool p_grafActive = false;
    QString p_labDat = QStringLiteral("*");
    QString chosenList;              // the sampled statistic numbers, each followed by ","
    int pointsPerPage = 20;
    int page = 1;

    QMenuBar *mmMon;
    QAction *mnLoadParameters;
    QAction *mnSaveParameters;
    QAction *mnMonitor;
    QAction *mnGrafShow;
    QAction *mnClearGraf;
    QAction *mnClearData;
    QAction *mnSettings;
    QAction *mnServerView;
    QAction *mnServerSettings;
    QAction *mnExit;
    QTabWidget *pcMon;
    QWidget *tsSampling;
    QWidget *tsChart;
    QWidget *tsServerView;
    QWidget *tsServerSettings;

    // Sampling.
    QLineEdit *edInterval;
    QLineEdit *edSession;
    QCheckBox *chEachSession;
    QLabel *lbAction;
    QLabel *lbCount;
    QPushButton *btStart;
    QPushButton *btStop;
    QTableWidget *sgSampling;
    QTimer *tmSample;
    ora::TOracleQuery *quSample;

    // Chart.
    QChart *chart;
    QChartView *chartView;
    std::array<QLineSeries *, kSeries> series{};
    QValueAxis *axisX;
    QValueAxis *axisY;
    QPushButton *btFirstPage;
    QPushButton *btPriorPage;
    QPushButton *btNextPage;
    QPushButton *btLastPage;
    QLabel *lbPage;
    QPushButton *btPrint;
    QLabel *lbPrint;
    QCheckBox *chSettings;
    QWidget *paSettings;
    QLineEdit *edPixels;
    QPushButton *btPaint;
    QTableWidget *sgChart;

    // Server view.
    ora::TOracleDataSet *quJobs;
    ora::TOracleDataModel *dsJobs;
    TThemedDBGrid *dbgJobs;
    QPushButton *btJobStop;
    QPushButton *btJobActivate;
    QPushButton *btKillJob;
    QPushButton *btJobRefresh;
    ora::TOracleDataSet *quDefView;
    ora::TOracleDataModel *dsDefView;
    TThemedDBGrid *dbgDefView;
    ora::TOracleQuery *quStatRange;
    QLineEdit *edStatFrom;
    QLineEdit *edStatTo;
    QLineEdit *edStatCount;
    QLineEdit *edGrafFrom;
    QLineEdit *edGrafTo;
    QPushButton *btCopyDates;
    QCheckBox *chJobsView;
    QPushButton *btClearStat;
    QPushButton *btGraf;
    ora::TOracleQuery *quResults;
    ora::TOracleQuery *quBlock;

    // Server settings.
    ora::TOracleDataSet *quDefs;
    ora::TOracleDataModel *dsDefs;
    TThemedDBGrid *dbgDefs;
    ora::TOracleNavigator *navDefs;
    ora::TOracleFieldMapper *fmDefs;
    QPushButton *btServerStart;
    QCheckBox *chActive;

public slots:
    void FormActivate();
    void btStartClick();
    void btStopClick();
    void tmSampleTimer();
    void takeSample();
    void drawSamples();
    void showGraph();
    void btPaintClick();
    void setupSeries();
    void mnClearGrafClick();
    void mnClearDataClick();
    void mnSettingsClick();
    void chSettingsClick();
    void btPrintClick();
    void mnSaveParametersClick();
    void mnLoadParametersClick();
    void refreshDefinitions();
    void refreshJobs();
    void btServerStartClick();
    void btJobStopClick();
    void btJobActivateClick();
    void btKillJobClick();
    void chJobsViewClick();
    void showStatRange();
    void btCopyDatesClick();
    void btClearStatClick();
    void btGrafClick();
    void markCell(QTableWidget *grid, int row, int column);
    void setPage(int n);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildSamplingPage();
    void buildChartPage();
    void buildServerViewPage();
    void buildServerSettingsPage();
    void edIntervalChange();
    void edSessionChange();
    int lastPage() const;
    bool runJobBlock(const QString &call);
    qint64 currentJob() const;
    void showDefinitionsOfJob();

    MonitorContext &m_fmMonitor;
    bool m_printing = false;
};

} // namespace tavo::monitor
