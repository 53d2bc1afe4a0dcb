#pragma once
// Message boxes and the print dialog of TAVO_MON. Both go through hooks that
// tests replace: message boxes through the message dialog's responder
// (common/imessagedlg.h), the print dialog through the hook below. Modal forms
// and file dialogs are common/dialoghooks.h.
#include "common/imessagedlg.h"

#include <QString>
#include <QStringList>

#include <functional>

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

// A file the program could not write, reported as every form of TAVO_MON
// reports it: "Unable to write to " and the file name.
void showUnableToWrite(const QString &file);

// Writes a text file as the old platform's tools read it: the lines in the ANSI
// code page, each ended by CR LF (writeAnsiText: the text as it stands). The
// file is written whole or not at all; a failure is shown (showUnableToWrite)
// and false is returned.
bool writeAnsiText(const QString &file, const QString &text);
bool writeAnsiLines(const QString &file, const QStringList &lines);

// The print dialog: true when the user chose to print on the printer. With a hook set,
// the hook answers in place of the user (and may set the printer up).
using PrintDialogHook = std::function<bool(QPrinter &printer)>;
PrintDialogHook setPrintDialogHook(PrintDialogHook hook);
bool askPrint(QWidget *parent, QPrinter &printer);

} // namespace tavo::monitor
