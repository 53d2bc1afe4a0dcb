#pragma once
// The stored passwords of the schema users DARV, TAVO_UTIL and PLOMEK for the
// current database alias. A window of its own that stays above the main
// window (a dialog of it, without blocking it); closing it only hides it.
#include "monitor/frame/monitorcontext.h"
#include "ui_gesla.h"

#include <QWidget>

namespace tavo::monitor {

class TfmGesla : public QWidget, public Ui::TfmGesla
{
    Q_OBJECT
public:
    explicit TfmGesla(MonitorContext &fmMonitor, QWidget *parent = nullptr);

public slots:
    void FormCreate();
    void btShraniClick();
    void btKonecClick();

private:
    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
