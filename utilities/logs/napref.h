#pragma once
// TfmDisRef: an owner's disabled foreign keys, the rows that violate one and
// switching it on again.
#include "oracle/dataset/oracledataset.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace tavo::utilities {

class TfmDisRef : public QWidget
{
    Q_OBJECT
public:
    explicit TfmDisRef(workbench::TMainContext &main, QWidget *parent = nullptr);
    static TfmDisRef *open(workbench::TMainContext &main);

    QLineEdit *edUser = nullptr;
    QLabel *laUser = nullptr, *laTabela = nullptr, *laKolone = nullptr, *laStat = nullptr;
    QTableView *dbgDisabled = nullptr, *dbgNapake = nullptr;
    QPushButton *btRefrNap = nullptr, *btNapake = nullptr, *btEnable = nullptr, *btExit = nullptr;
    QToolButton *spCapture = nullptr;
    ora::TOracleDataSet quConsNap, quNapake;

    void btRefrNapClick();
    void pripraviPoizvedboNapak();
    void btNapakeClick();
    void spCaptureClick();
    void btEnableClick();

private:
    // The typed owner when it is a valid name (empty: every owner); false
    // (after a message) otherwise.
    bool lastnik(QString &owner);

    workbench::TMainContext &m_main;
    QString m_table;
};

} // namespace tavo::utilities
