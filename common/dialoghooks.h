#pragma once
// What the programs' forms ask a person through standard dialogs: file names
// and modal forms. A hook, when set, answers in place of the person (the
// offscreen tests); without one the real dialog is shown.
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace tavo::common {

struct FileDialogRequest
{
    bool save = false;
    QString caption;
    QString directory;
    // Qt's filter form: "Text (*.txt);;Pictures (*.bmp *.jpg)".
    QString filter;
    QString defaultSuffix;
    // The file name a save dialog proposes.
    QString proposedName;
};

// Returns the chosen file, or an empty text when the dialog was cancelled;
// for askFileNames, the chosen files one per line.
using FileDialogHook = std::function<QString(const FileDialogRequest &)>;
// Returns the previous hook.
FileDialogHook setFileDialogHook(FileDialogHook hook);
// An open dialog (the file must exist) or a save dialog, as the request says.
QString askFileName(QWidget *parent, const FileDialogRequest &request);
// An open dialog where several existing files can be chosen, in the order
// the dialog gives them; empty when it was cancelled.
QStringList askFileNames(QWidget *parent, const FileDialogRequest &request);

// Shows a form modally and returns its result. A responder, when set, gets
// the form once its modal loop runs and acts in place of the person (clicks
// its buttons, waits for its timers); a form it leaves open is cancelled.
using ModalResponder = std::function<void(QDialog &)>;
// Returns the previous responder.
ModalResponder setModalResponder(ModalResponder responder);
int showModal(QDialog &dialog);

} // namespace tavo::common
