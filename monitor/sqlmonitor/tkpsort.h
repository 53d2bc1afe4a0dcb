#pragma once
// The list of tkprof sort options: one box per option in three groups
// (parse, execute, fetch); the list in the edit follows the boxes, in the
// order they were checked. "&Shrani" stores it in the main window's sort list.
#include "monitor/frame/monitorcontext.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tavo::monitor {

class TfmTkprofSort : public QDialog
{
    Q_OBJECT
public:
    explicit TfmTkprofSort(MonitorContext &fmMonitor, QWidget *parent = nullptr);

    // The 22 options with their boxes' captions, parse, execute and fetch.
    struct Option
    {
        const char *name;
        const char *caption;
    };
    static const std::array<Option, 22> &options();

    QLineEdit *edSort;
    QPushButton *btShrani;
    QPushButton *btZapri;
    std::array<QCheckBox *, 22> cbOptions{};

    QCheckBox *box(const QString &option) const;

public slots:
    // Checks the boxes the list in the edit names, rebuilding the list from them.
    void FormActivate();
    void btShraniClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void toggle(const QString &option);

    MonitorContext &m_fmMonitor;
};

} // namespace tavo::monitor
