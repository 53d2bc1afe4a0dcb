#pragma once
// TfmAly: the job of the table analysis TAVO_UTIL.TAVO_ANALYZE.
#include "utilities/frame/jobcontrol.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QPushButton;

namespace tavo::utilities {

class TfmAly : public QWidget
{
    Q_OBJECT
public:
    explicit TfmAly(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown without blocking (the menu item's work).
    static TfmAly *open(workbench::TMainContext &main);

    workbench::TMainContext &main;
    TJobControl job;
    QPushButton *btStart = nullptr, *btJobRefresh = nullptr, *btStopJob = nullptr;

    void ApplyCaptions();
    void btStartClick();
    void btJobRefreshClick();
    void btStopJobClick();
};

} // namespace tavo::utilities
