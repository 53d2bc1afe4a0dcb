#pragma once
// Small pieces the forms of TAVO_RFS share: the program's error box around
// handlers, the read-only counter edits of the pages and a memo that holds
// lines. Modal forms and file dialogs go through common/dialoghooks.h.
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace tavo::refresh {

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
