#pragma once
// Message boxes, modal forms and the print dialog of TAVO_MON. All go through
// hooks that tests replace, so no test waits in a real modal loop: message
// boxes through the message dialog's responder (common/imessagedlg.h), modal
// forms and the print dialog through the hooks below. File dialogs are
// common/dialoghooks.h.
#include "common/imessagedlg.h"

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace tavo::monitor {

// The platform's plain message box: the text and an OK button. CR LF pairs in
// the text are line breaks.
void ShowMessage(const QString &Msg);
// A message box with a type and a set of buttons; returns the modal result.
int MessageDlg(const QString &Msg, common::TMsgDlgType DlgType, common::TMsgDlgButtons Buttons);

// Runs a database action; an Oracle or access-layer error is shown with its
// message and false returned.
bool guarded(const std::function<void()> &action);

// Runs a form modally and returns its result. With a hook set, the hook gets
// the form in place of the user and returns the result; no modal loop runs.
// (Unlike common::showModal: the monitor's tests answer for a form with its
// result without showing it, so this hook decides the result itself.)
using ModalHook = std::function<int(QDialog &form)>;
ModalHook setModalHook(ModalHook hook);
int execModal(QDialog &form);

// Writes a text file as the old platform's tools read it: the lines in the ANSI
// code page, each ended by CR LF (writeAnsiText: the text as it stands). The
// file is written whole or not at all; a failure shows "Unable to write to "
// and the file name, and false is returned.
bool writeAnsiText(const QString &file, const QString &text);
bool writeAnsiLines(const QString &file, const QStringList &lines);

// The print dialog: true when the user chose to print on the printer. With a hook set,
// the hook answers in place of the user (and may set the printer up).
using PrintDialogHook = std::function<bool(QPrinter &printer)>;
PrintDialogHook setPrintDialogHook(PrintDialogHook hook);
bool askPrint(QWidget *parent, QPrinter &printer);

} // namespace tavo::monitor
