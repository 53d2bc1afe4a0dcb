#pragma once
// TfmGetPict: one large field of the worksheet's current result row, a
// picture (BLOB) or a text (LONG, CLOB), shown and replaced by a file's
// contents. The value goes through the result dataset like any other edit
// of the row: posted from the worksheet and applied by its Commit.
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tavo::ora {
class TOracleDataSet;
class TOracleFieldMapper;
} // namespace tavo::ora

namespace tavo::workbench {

class TfmGetPict : public QDialog
{
    Q_OBJECT
public:
    // dataSet: the worksheet's result; fieldName: the field to show;
    // slovenian: the message's language.
    TfmGetPict(ora::TOracleDataSet &dataSet, const QString &fieldName, bool slovenian, QWidget *parent = nullptr);
    ~TfmGetPict() override;

    // Whether the field is one the form shows (BLOB, LONG or CLOB).
    static bool shows(const ora::TOracleDataSet &dataSet, int field);

    QLabel *DBImage = nullptr;
    QPlainTextEdit *DBMemo = nullptr;
    QPushButton *LoadButton = nullptr, *btExit = nullptr;
    ora::TOracleFieldMapper *mapper = nullptr;

    bool pImage = false;
    // The result keeps its changes for Commit (its query selects ROWID).
    bool popravljanje = false;
    QString nizErr, nizNoPicture;

    void LoadButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ora::TOracleDataSet &m_dataSet;
    QString m_fieldName;
};

} // namespace tavo::workbench
