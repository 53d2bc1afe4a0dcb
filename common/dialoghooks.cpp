/*
 * Asks a person for file names or shows a form modally, unless a callback installed beforehand
 * answers instead. askFileName and askFileNames consult the file hook first and build a
 * QFileDialog through runFileDialog only when none is set. showModal runs the form's own modal
 * loop in both cases and queues the responder into it. Both callbacks are process-wide and
 * unlocked.
 */
#include "common/dialoghooks.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace tavo::common {

namespace {

// Built on first use, so a setter that runs during another unit's static initialisation still
// finds a constructed hook.
FileDialogHook &fileHook()
{
    static FileDialogHook hook;
    return hook;
}

ModalResponder &modalResponder()
{
    static ModalResponder responder;
    return responder;
}

QStringList runFileDialog(QWidget *parent, const FileDialogRequest &request, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

FileDialogHook setFileDialogHook(FileDialogHook hook)
{
    // A moved-from std::function has an unspecified state, so the assignment must follow before
    // anything tests the hook.
    FileDialogHook old = std::move(fileHook());
    fileHook() = std::move(hook);
    return old;
}

QString askFileName(QWidget *parent, const FileDialogRequest &request)
{
    if (fileHook()) {
        const QString chosen = fileHook()(request);
        // An open dialog only returns a file that exists.
        if (!request.save && !chosen.isEmpty() && !QFileInfo(chosen).isFile())
            return {};
        return chosen;
    }
    const QStringList chosen =
        runFileDialog(parent, request, request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

QStringList askFileNames(QWidget *parent, const FileDialogRequest &request)
{
    if (fileHook()) {
        QStringList chosen;
        // "a\n\nb" gives two candidates; names that are not existing files are dropped.
        for (const QString &file : fileHook()(request).split(u'\n', Qt::SkipEmptyParts))
            if (QFileInfo(file).isFile())
                chosen << file;
        return chosen;
    }
    FileDialogRequest open = request;
    open.save = false;
    return runFileDialog(parent, open, QFileDialog::ExistingFiles);
}

ModalResponder setModalResponder(ModalResponder responder)
{
    ModalResponder old = std::move(modalResponder());
    modalResponder() = std::move(responder);
    return old;
}

int showModal(QDialog &dialog)
{
    if (modalResponder()) {
        // The responder acts once the form is shown and its modal loop runs.
        ModalResponder r = modalResponder();
        // A zero timer fires only once exec() is processing events. The responder is copied, so it
        // may replace itself while running.
        QTimer::singleShot(0, &dialog, [r, &dialog] {
            r(dialog);
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
        });
    }
    return dialog.exec();
}

} // namespace tavo::common
