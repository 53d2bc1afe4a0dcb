/*
 * Gathers the monitor's message boxes, file and print dialogs, and the writing of ANSI text files.
 * Each dialog function first looks for a hook and, if one is set, returns its answer without
 * opening a window, which lets a program run the forms unattended. The hooks are shared by the
 * whole process, and each setter hands back the previous one so that the caller can restore it.
 */
#include "monitor/dialogs.h"

#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace tavo::monitor {

namespace {

ModalHook &modalHook()
{
    // Created on first use, so a hook can be set even during the start-up of other static objects.
    static ModalHook hook;
    return hook;
}

QString lineBreaks(QString text)
{
    // Only the pair \r\n is changed; a lone \r stays in the text.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

SaveFileHook &saveFileHook()
{
    static SaveFileHook hook;
    return hook;
}

PrintDialogHook &printDialogHook()
{
    static PrintDialogHook hook;
    return hook;
}

OpenFileHook &openFileHook()
{
    static OpenFileHook hook;
    return hook;
}

} // namespace

void ShowMessage(const QString &Msg)
{
    common::IMessageDlg(lineBreaks(Msg), common::mtCustom, common::buttonSet(common::mbOK), 0);
}

int MessageDlg(const QString &Msg, common::TMsgDlgType DlgType, common::TMsgDlgButtons Buttons)
{
    return common::IMessageDlg(lineBreaks(Msg), DlgType, Buttons, 0);
}

// Runs an action and turns the two database exceptions into a message and false, so a caller can
// stop without a handler of its own. Exceptions of other types pass through.
bool guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const ora::EOracleError &e) {
        ShowMessage(e.Message());
    } catch (const ora::EDatabaseError &e) {
        ShowMessage(e.Message());
    }
    return false;
}

ModalHook setModalHook(ModalHook hook)
{
    // The moved-from hook has no defined content, so it is assigned at once; passing an empty hook
    // brings the real dialogs back.
    ModalHook old = std::move(modalHook());
    modalHook() = std::move(hook);
    return old;
}

int execModal(QDialog &form)
{
    // Called through a copy, so a hook may replace or clear itself while it runs. Its result
    // stands in for the dialog's result code.
    if (const ModalHook hook = modalHook())
        return hook(form);
    return form.exec();
}

SaveFileHook setSaveFileHook(SaveFileHook hook)
{
    SaveFileHook old = std::move(saveFileHook());
    saveFileHook() = std::move(hook);
    return old;
}

QString askSaveFileName(QWidget *parent, const QString &folder, const QString &suggested, const QString &filter,
                        const QString &defaultSuffix)
{
    // The hook is not given the default suffix, so its name must already be complete.
    if (const SaveFileHook hook = saveFileHook())
        return hook(folder, suggested, filter);
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!suggested.isEmpty())
        dialog.selectFile(suggested);
    // Cancelling gives an empty string, which callers must test before they use the name.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                  : QString();
}

bool writeAnsiLines(const QString &file, const QStringList &lines)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowMessage(f.errorString());
        return false;
    }
    // Every line ends in \r\n, the last one included; an empty list therefore writes a single line
    // break.
    f.write(platform::toAnsi(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    return true;
}

OpenFileHook setOpenFileHook(OpenFileHook hook)
{
    OpenFileHook old = std::move(openFileHook());
    openFileHook() = std::move(hook);
    return old;
}

QString askOpenFileName(QWidget *parent, const QString &folder, const QString &filter, const QString &defaultSuffix)
{
    if (const OpenFileHook hook = openFileHook())
        return hook(folder, filter);
    QFileDialog dialog(parent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                  : QString();
}

PrintDialogHook setPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogHook old = std::move(printDialogHook());
    printDialogHook() = std::move(hook);
    return old;
}

bool askPrint(QWidget *parent, QPrinter &printer)
{
    // The hook gets the printer itself, so it can set it up, for example to print to a file,
    // before it returns true.
    if (const PrintDialogHook hook = printDialogHook())
        return hook(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tavo::monitor
