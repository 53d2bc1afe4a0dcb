#pragma once
// TAVO_MON's about box; the version is in the main window's caption.
#include "ui_about.h"

#include <QWidget>

namespace tavo::monitor {

class TfmAbout : public QWidget, public Ui::TfmAbout
{
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *parent = nullptr);

public slots:
    void btZapriClick();
};

} // namespace tavo::monitor
