/*
 * Shows messages, writes text files and asks for printing on behalf of the forms. Message texts
 * pass through lineBreaks on their way to the common message dialog, and guarded and the file
 * writers report their failures through ShowMessage. The print hook is the one piece of state kept
 * between calls.
 */
#include "monitor/shared/dialogs.h"

#include "oracle/dataset/oracledataset.h"
#include "oracle/oracleerror.h"
#include "platform/codepage.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>

namespace tavo::monitor {

namespace {

QString lineBreaks(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

PrintDialogHook &printDialogHook()
{
    static PrintDialogHook hook;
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

// Other exception types are not caught here and reach the caller.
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

void showUnableToWrite(const QString &file)
{
    ShowMessage(QStringLiteral("Unable to write to ") + file);
}

bool writeAnsiText(const QString &file, const QString &text)
{
    const QByteArray bytes = platform::toAnsi(text);
    const QFileInfo target(file);
    bool ok = false;
    // Only an existing target that is neither file nor directory goes this way; a new file or a
    // directory takes the QSaveFile branch.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        // A device or a pipe cannot be replaced by a finished copy; it takes
        // the bytes in place, and a short write or a failed flush is a failure.
        QFile f(file);
        ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
        f.close();
        ok = ok && f.error() == QFileDevice::NoError;
    } else {
        // The old content stays until the new one is complete on disk.
        QSaveFile f(file);
        // Without a successful commit, QSaveFile drops its temporary copy and the target keeps its
        // old content.
        ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
    }
    if (!ok)
        showUnableToWrite(file);
    return ok;
}

bool writeAnsiLines(const QString &file, const QStringList &lines)
{
    // join puts CR LF only between lines, so the last one is added: "a", "b" gives "a\r\nb\r\n",
    // and an empty list a single CR LF.
    return writeAnsiText(file, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

PrintDialogHook setPrintDialogHook(PrintDialogHook hook)
{
    PrintDialogHook old = std::move(printDialogHook());
    printDialogHook() = std::move(hook);
    return old;
}

bool askPrint(QWidget *parent, QPrinter &printer)
{
    // The copy keeps the hook alive while it runs, even if it installs another.
    if (const PrintDialogHook hook = printDialogHook())
        return hook(printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tavo::monitor
