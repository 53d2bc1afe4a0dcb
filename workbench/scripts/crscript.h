#pragma once
// TfmCreateScript: joins the source files of the open project into one
// script for the script runner, each file's text followed by a line "/".
// It reads the project through the project form's dataset and aliases, so
// it lives only while that form is open.
#include "workbench/frame/maincontext.h"

#include <QDialog>
#include <QStringList>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace tavo::workbench {

class TfmProject;

class TfmCreateScript : public QDialog
{
    Q_OBJECT
public:
    // Generates the text at once.
    TfmCreateScript(TMainContext &main, TfmProject &project, QWidget *parent = nullptr);

    // --- controls
    QLabel *laName = nullptr;
    QLineEdit *edName = nullptr;
    QFileSystemModel *dirModel = nullptr;
    QTreeView *dlScript = nullptr;
    QPushButton *btCreate = nullptr, *btClose = nullptr;
    QPlainTextEdit *meCreate = nullptr;
    QString nizDef, nizPrep;

    // The folder chosen in the directory list.
    QString folder() const;
    void btCreateClick();
    // The lines of a file's text as an editor holds them: a final line break
    // ends the last line and opens no further one.
    static QStringList textLines(const QString &text);

private:
    void setTexts();
    void generate();
    // One pass over the project's rows of that type (with skipTyped, the
    // rows whose type has a pass of its own are left out); false when a file
    // could not be read.
    bool pass(const QString &type, bool skipTyped, QStringList *lines);

    TMainContext &m_main;
    TfmProject &m_project;
};

} // namespace tavo::workbench
