#pragma once
// TfmErrors: the stored units and views of one owner: the invalid ones (to
// compile one by one or all), all of them with status and last change (to
// drop one), and the compile errors the server keeps. The command
// interpreter's ERRORS drives it through IRunErrorList.
#include "workbench/frame/cmdline.h"
#include "workbench/frame/maincontext.h"
#include "workbench/shared/formdecls.h"

#include <QMainWindow>

#include <memory>

namespace tavo::workbench {

class TfmErrors : public QMainWindow, public IRunErrorList
{
    Q_OBJECT
public:
    explicit TfmErrors(TMainContext &main, QWidget *parent = nullptr);
    ~TfmErrors() override;

    // The menu's command: a new list shown without blocking.
    static TfmErrors *open(TMainContext &main);

    // --- IRunErrorList (the ERRORS command)
    void listInvalid(const QString &owner) override;
    int invalidCount() const override;
    void compileAll() override;
    void closeList() override;

    // --- fields
    QString currAction;
    bool lNapaka = false;
    QString nizInvalid, nizErrors, nizState, nizDropError, nizDropped;

    // --- controls
    QToolButton *tbInvalid = nullptr, *tbSP = nullptr, *tbErrors = nullptr, *tbCompile = nullptr,
                *tbCompileAll = nullptr, *tbExit = nullptr;
    QStackedWidget *pcPages = nullptr;
    QWidget *tabObjects = nullptr, *tabErrors = nullptr;
    QTableView *dgInvalid = nullptr, *dgErrors = nullptr;
    QPlainTextEdit *meErrorText = nullptr;
    QLineEdit *edOwner = nullptr, *edSearch = nullptr;
    QLabel *laOwner = nullptr, *laSearch = nullptr;
    QCheckBox *cbPrekini = nullptr, *cbInvalid = nullptr;
    QWidget *paRight = nullptr;
    QPushButton *btRefresh = nullptr, *btDropObject = nullptr;
    QGroupBox *gbOrder = nullptr;
    QRadioButton *rbType = nullptr, *rbName = nullptr, *rbLastMod = nullptr;

    std::unique_ptr<ora::TOracleDataSet> quInvalid, quErrors;
    std::unique_ptr<ora::TOracleQuery> quCheckInvalid, quExecute, quDyn;
    ora::TOracleDataModel *dataInvalid = nullptr, *dataErrors = nullptr;

    void setErrorsTexts();
    void tbInvalidClick();
    void tbSPClick();
    void tbErrorsClick();
    void btRefreshClick();
    void tbCompileClick();
    void tbCompileAllClick();
    void btDropObjectClick();
    // The owner the list was last made for.
    QString listOwner() const { return m_owner; }

private:
    void buildForm();
    void openList(const QString &stat, const QString &name, const QString &order);
    QString chosenOrder() const;
    void showErrorText();

    TMainContext &m_main;
    QString m_owner;
};

} // namespace tavo::workbench
