#pragma once
// TfmCmpStru: the structure script of a schema (TAVO_UTIL.PCKSTRUKTURE) made
// and saved, a reference and a current script loaded and compared, the
// differences listed, saved and printed; COMPARE runs it unattended.
#include "workbench/schema/cmpstrucompare.h"
#include "workbench/frame/maincontext.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;

namespace tavo::ora {
class TOraclePackage;
}

namespace tavo::workbench {

// The print preview of the differences report; tests replace it.
using ReportPreviewHook = std::function<void(const QString &title, const QStringList &lines)>;
ReportPreviewHook setReportPreviewHook(ReportPreviewHook hook);

class TfmCmpStru : public QDialog
{
    Q_OBJECT
public:
    explicit TfmCmpStru(TMainContext &main, QWidget *parent = nullptr);

    // COMPARE source dest diff: creates DARV's table script into dest,
    // compares it with source and writes the differences to diff.
    static void runAutomatic(TMainContext &main, const QString &source, const QString &dest, const QString &diff);

    bool pAuto = false, pNapake = false;
    QString pShraniDir;
    QList<TStruDiff> bError;

    QString nizCrSrc, nizSrc, nizDest, nizEmpSrc, nizEmpDest, nizCr, nizPrep, nizCmp, nizNeObstaja, nizNiEnako,
        nizNiNapak, nizToMuch;

    QStackedWidget *pcCmp = nullptr;
    QWidget *tsCreate = nullptr, *tsSource = nullptr, *tsDest = nullptr, *tsCompare = nullptr;
    QToolButton *spOpen = nullptr, *spDest = nullptr, *spCreate = nullptr, *spCompare = nullptr;
    QLabel *laKind = nullptr, *laStatus = nullptr;
    QLineEdit *edUser = nullptr, *edName = nullptr;
    QComboBox *cbType = nullptr;
    QPushButton *btCreateScript = nullptr;
    QToolButton *spSave = nullptr;
    QPlainTextEdit *meTemp = nullptr;
    QLineEdit *edFileSource = nullptr, *edFileDest = nullptr, *edfSource = nullptr, *edfDest = nullptr;
    QPushButton *btSourceSearch = nullptr, *btDestSearch = nullptr, *btSource = nullptr, *btDest = nullptr;
    QPlainTextEdit *meSource = nullptr, *meDest = nullptr;
    QPushButton *btCompare = nullptr, *btSaveDiff = nullptr;
    QToolButton *sbPrint = nullptr;
    QTableWidget *sgError = nullptr;
    QPlainTextEdit *meError = nullptr;
    QTimer *tiStart = nullptr;
    ora::TOraclePackage *pckStrukture = nullptr;

    // The texts as loaded from their files (their own line breaks).
    QString sourceText, destText;

    void showPage(QWidget *page, const QString &kind);
    // False when the package call failed.
    bool btCreateScriptClick();
    // False when nothing was written.
    bool spSaveClick();
    void btSourceSearchClick();
    void btDestSearchClick();
    void btCompareClick();
    void btSaveDiffClick();
    void sbPrintClick();
    void tiStartTimer();
    // The difference file's lines: the report header, then the entries.
    QStringList reportLines() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool loadScript(bool source);
    bool writeLines(const QString &file, const QStringList &lines);
    void showErrorText();

    TMainContext &m_main;
};

} // namespace tavo::workbench
