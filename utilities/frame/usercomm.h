#pragma once
// TfmComments: the user's own notes, kept in sqlComm.txt in the comment folder.
#include "workbench/frame/maincontext.h"

#include <QDialog>

class QPlainTextEdit;
class QToolButton;

namespace tavo::utilities {

class TfmComments : public QDialog
{
    Q_OBJECT
public:
    explicit TfmComments(workbench::TMainContext &main, QWidget *parent = nullptr);

    // A new form, shown modally; it frees itself when closed.
    static void open(workbench::TMainContext &main);

    QPlainTextEdit *meComments = nullptr;
    QToolButton *spSaveComments = nullptr, *spExit = nullptr;

    // The comment file.
    QString commentFile() const;
    void spSaveCommentsClick();

private:
    workbench::TMainContext &m_main;
};

} // namespace tavo::utilities
