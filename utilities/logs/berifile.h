#pragma once
// TfmBeriFile: a text file on the database server, read by the server itself
// through UTL_FILE from one of its allowed folders.
#include "oracle/oraclequery.h"
#include "workbench/frame/maincontext.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;

namespace tavo::utilities {

class TfmBeriFile : public QWidget
{
    Q_OBJECT
public:
    explicit TfmBeriFile(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, centred on the screen, shown without blocking.
    static TfmBeriFile *open(workbench::TMainContext &main);

    ora::TOracleQuery quBeriPot;
    ora::TOracleQuery quBeri;
    QLineEdit *edPath = nullptr, *edFileName = nullptr;
    QPushButton *btRead = nullptr, *btExit = nullptr;
    QTextEdit *meTekst = nullptr;
    QToolBar *tbTekst = nullptr;
    QAction *acSave = nullptr, *acCopy = nullptr, *acSelectAll = nullptr, *acFind = nullptr;
    // The text the Find action looks for next.
    QLineEdit *edFind = nullptr;

    void btReadClick();
    void btExitClick();
    // Writes the pane's text to a file the save dialog names.
    void acSaveClick();
    // The next place of edFind's text after the cursor, from the start again
    // at the end; false when the text is nowhere.
    bool acFindClick();

private:
    workbench::TMainContext &m_main;
};

} // namespace tavo::utilities
