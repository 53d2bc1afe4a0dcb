#pragma once
// TfmSistemskiParametri: the business application's system parameters per
// partner (TAVO_UTIL.SISTEMSKI_PARAMETRI). The definitions live under the
// template partner SETUP; a partner gets them by a copy and then holds its
// own values, each checked against its type and its set of allowed values.
#include "oracle/dataset/oracledataset.h"
#include "oracle/dataset/oraclefieldmapper.h"
#include "workbench/frame/maincontext.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tavo::ora {
class TOracleNavigator;
}

namespace tavo::utilities {

// The messages a value gets from its check: type C, N (a whole number) or D
// (a d.M.yyyy date), nabor the allowed values separated by commas (empty:
// any). An empty value always passes; a value can fail both tests.
QStringList napakeVrednosti(const QString &tip, const QString &nabor, const QString &value);

class TfmSistemskiParametri : public QDialog
{
    Q_OBJECT
public:
    explicit TfmSistemskiParametri(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown modally; it frees itself when closed.
    static void open(workbench::TMainContext &main);

    ora::TOracleDataSet quSisPar;
    ora::TOracleFieldMapper mapper;
    QTabWidget *pcSisPar = nullptr;
    QWidget *tabDefinicija = nullptr, *tabVnos = nullptr;
    // Page "Definicija".
    QTableView *DBGrid1 = nullptr;
    QLineEdit *dbeParIme = nullptr, *dbeIzbira = nullptr, *dbeVnosDef = nullptr, *dbePartner = nullptr;
    QComboBox *dbeParTip = nullptr;
    QLabel *DBText1 = nullptr, *DBText2 = nullptr;
    QLineEdit *edParam = nullptr;
    QPushButton *btOsvezi = nullptr, *btKonec = nullptr;
    ora::TOracleNavigator *dbnSisPar = nullptr;
    // Page "Vnos".
    QTableView *DBGrid2 = nullptr;
    QLineEdit *DBEParameter = nullptr, *DBEMoznostIzbire = nullptr;
    QComboBox *DBComboBox1 = nullptr;
    QLineEdit *dbeParVred1 = nullptr, *dbeParVred2 = nullptr, *dbeParVred3 = nullptr;
    QPlainTextEdit *DBEParMemo = nullptr;
    QLabel *DBText3 = nullptr, *DBText4 = nullptr;
    QLineEdit *edParamFLT = nullptr, *edPartner = nullptr;
    QPushButton *btVnosOsvezi = nullptr, *btNovPartner = nullptr, *Button1 = nullptr;
    ora::TOracleNavigator *DBNVnos = nullptr;

    void btOsveziClick();
    void btVnosOsveziClick();
    void prikaziPoljaVrednosti();
    // Checks value against the current row's type and allowed values,
    // showing the messages; false when it fails.
    bool preveriVrednost(const QString &value);
    void dbeParVredExit(QLineEdit *edit);
    void btNovPartnerClick();

private:
    void reopen(const QString &partner, const QString &ime);
    void showRow();
    void beforeVnosAction(int button);
    void dbnSisParClick(int button);

    workbench::TMainContext &m_main;
    // Whether the main session had uncommitted work when the current edit
    // began: a refused post then leaves that work alone.
    bool m_transactionBeforeEdit = false;
    bool m_showing = false;
};

} // namespace tavo::utilities
