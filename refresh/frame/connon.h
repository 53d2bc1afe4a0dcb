#pragma once
// TAVO_RFS's log-on form: logs the main window's session on, keeps the user,
// alias and password in the main window, optionally stores the settings and
// the password, and finds out whether the run history can be recorded.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tavo::refresh {

class TfmRFS;

class TfmConnectOn : public QDialog
{
    Q_OBJECT
public:
    explicit TfmConnectOn(TfmRFS &fmRFS, QWidget *parent = nullptr);

    QLineEdit *edUser;
    QLineEdit *edPassword;
    QComboBox *cbDatabases;
    QCheckBox *cbShraniNastavitev;
    QPushButton *btConnect;
    QPushButton *btExit;
    QTimer *tiAuto;

    // True once the log-on of the current attempt succeeded.
    bool lConnect = false;

public slots:
    void FormActivate();
    void btConnectClick();
    void btExitClick();
    void tiAutoTimer();

    // A closed form connects no more by itself.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    TfmRFS &fm;
};

} // namespace tavo::refresh
