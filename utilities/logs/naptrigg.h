#pragma once
// TfmDisTrigg: an owner's disabled (or enabled) triggers, switched one by
// one or all at once.
#include "oracle/dataset/oracledataset.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace tavo::utilities {

class TfmDisTrigg : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDisTrigg(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmDisTrigg *open(workbench::TMainContext &main);

    QLineEdit *edOwner = nullptr;
    QRadioButton *rbDisabled = nullptr, *rbEnabled = nullptr;
    QPushButton *btRefresh = nullptr, *btEnable = nullptr, *btDisable = nullptr, *btEnd = nullptr;
    QCheckBox *cbShowMemo = nullptr, *cbAll = nullptr;
    QTableView *DBGrid = nullptr;
    QPlainTextEdit *DBMemo = nullptr;
    ora::TOracleDataSet quTrigg;

    void btRefreshClick();
    // mode ENABLE or DISABLE.
    void preklopi(const QString &mode);

protected:
    bool event(QEvent *e) override;

private:
    bool lastnik(QString &owner);
    workbench::TMainContext &m_main;
};

} // namespace tavo::utilities
