#pragma once
// Small pieces the forms of TAVO_RFS share: showing a modal form (answerable
// by tests), the program's error box around handlers, the read-only counter
// edits of the pages and a memo that holds lines.
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QLineEdit;
class QWidget;

namespace tavo::refresh {

// Shows a form modally and returns its result. A responder, when set, gets the
// shown form in place of the user and acts on it (clicks its buttons, runs
// its timers through an event loop); a form it leaves open is cancelled.
using ModalResponder = std::function<void(QDialog &)>;
ModalResponder setModalResponder(ModalResponder responder);
int execModal(QDialog &dialog);

// A file dialog: open or save, its caption, starting folder, filter and
// default extension, and the proposed file name of a save dialog.
struct TDatotecniDialog
{
    bool shrani = false;
    QString naslov;
    QString mapa;
    QString filter;
    QString privzetaKoncnica;
    QString predlog;
};
// Answers file dialogs in place of the user (tests): the chosen path, empty
// for a cancelled dialog.
using FileDialogResponder = std::function<QString(const TDatotecniDialog &)>;
FileDialogResponder setFileDialogResponder(FileDialogResponder responder);
// Shows the dialog; the chosen path, empty when cancelled.
QString izberiDatoteko(QWidget *parent, const TDatotecniDialog &dialog);

// Runs a handler; an error it does not catch itself is shown in the program's
// error box (database, DBF engine and file errors alike). False after an error.
bool runGuarded(const std::function<void()> &handler);

// While one lives, runGuarded keeps the first error of the handlers it runs
// in place of showing it, so that a script run that presses buttons and menu
// items ends on their errors (and shows them once, at its end).
class TZajemNapak
{
public:
    TZajemNapak();
    ~TZajemNapak();
    TZajemNapak(const TZajemNapak &) = delete;
    TZajemNapak &operator=(const TZajemNapak &) = delete;
    // Raises the kept error, when there is one, as std::runtime_error.
    void preveri();

private:
    friend bool runGuarded(const std::function<void()> &handler);
    TZajemNapak *m_prejsnji;
    std::optional<QString> m_napaka;
};

// A read-only edit of a page that shows a count, named name.
QLineEdit *stevec(QWidget *page, const char *name);

// A memo whose text the routines use as a list of lines.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    void Add(const QString &line);
};

} // namespace tavo::refresh
