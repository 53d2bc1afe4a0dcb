#pragma once
// tavo_sql's main window: the frame with its menu and tool bar, the main
// session's log-on on activation, and the context every tool form reads.
#include "workbench/frame/cmdline.h"
#include "workbench/frame/maincontext.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSet>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QWindow;
class QToolBar;

namespace tavo::workbench {

class TfmMain : public QMainWindow
{
    Q_OBJECT
public:
    // programFile: the running program's file, whose version the caption
    // shows; params: the command line's parameters.
    explicit TfmMain(const QString &programFile, const QStringList &params = {}, QWidget *parent = nullptr);
    ~TfmMain() override;

    // The public state and services (settings, session, message texts).
    TMainContext ctx;

    // Frame.
    QToolBar *tbMain = nullptr;
    QWidget *paMain = nullptr;
    QLabel *Slika = nullptr;
    QMenu *popMain = nullptr;
    QAction *miVersion = nullptr, *miServer = nullptr, *miUser = nullptr;
    QTimer *tiCloseForm = nullptr;
    // The separator in front of "Instalations for more users".
    QAction *mmInstalationsSeparator = nullptr;
    // Window heights when it was created; the minimised mode works from them.
    int visinaCela = 0;
    int visinaSlika = 0;
    // Set once the window has closed (FormClose ran).
    bool formClosed = false;

    // A menu item or tool button by its name (mmConnect, tbConnect, ...);
    // null when there is none. Every item of the menu bar and tool bar is
    // there from the start; tool forms add their commands to them.
    QAction *action(const QString &name) const;
    // A submenu by the name of its menu item (mmWorkSheet, mmCompare, ...).
    QMenu *menu(const QString &name) const;

    // Events and commands.
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void tiCloseFormTimer();
    void tbConnectClick();
    // Connect: the main session's open work is committed or rolled back, as
    // the user answers, before the log-on.
    void mmConnectClick();
    void mmDisconnectClick();
    void mmAboutClick();
    // The setup form, modal; autoSave: it saves at once and closes.
    void mmSetupClick(bool autoSave);
    // Switches the large rollback segment online or offline (the item's
    // check mark tells which it is now).
    void mmActivateLargeRBClick();
    void mmRestrictedEnableClick();
    void mmRestrictedDisableClick();
    void mmShowSessionClick();
    void SetMainControls(bool connected);
    void ApplyMainCaptions();
    void ShrinkMainForm(bool force);

    // --- window lists
    // The popup of the last list, the number of its windows and the windows
    // by position (position p is aTrenOkna[p - 1]); a form closed after the
    // list was made is skipped when chosen.
    QMenu *pmOkna = nullptr;
    int trenOkna = 0;
    QList<QPointer<QWidget>> aTrenOkna;
    static constexpr int kMaxListedWindows = 100;
    // Opens a new window of the kind listed last ("New" runs it).
    std::function<void(QObject *sender)> lastPMFunction;
    // Lists the open forms whose names begin with prefix, and "New", in a
    // popup at x on the tool bar; true (nothing shown) when there is none.
    bool ShowWindowsOfKind(const QString &prefix, int x);
    // Lists every open form but the main window.
    void tbOknaClick();
    // The form of list entry index (from 0) comes back and gets the focus.
    void WindowItemClick(int index);
    void NewWindowItemClick(QAction *entry);

    // Where tool windows open: the screen's free area below the window's menu
    // and tool bar (the window itself is often no more than that strip).
    // A tool window shown for the first time that did not place itself opens
    // there, each a step right and down from the one before, and no larger
    // than the area (unless its controls need more).
    QRect workArea() const;

    // --- tool forms hook in their commands here, once they exist.
    // A command of the menu bar or tool bar is available only once one of
    // these gives it a handler: until then it stays disabled and its hint
    // says it is not available. Wiring a form's command is this one call.
    // The command's click runs handler.
    void setCommand(const QString &command, std::function<void()> handler);
    // A tool button (or menu item) that first lists the open forms of its
    // kind; newWindow opens another. atButton names the tool button where
    // the list pops up (default: the command's own button).
    void setWindowKind(const QString &command, const QString &prefix, std::function<void(QObject *sender)> newWindow,
                       const QString &atButton = {});
    // The form the monitor or table-length item opens once the set-up
    // check of its tables passed (the item runs that check itself).
    void setFormCommand(const QString &command, std::function<void()> open);
    // Whether a command has a handler (see setCommand).
    bool commandAvailable(const QString &command) const;

    // --- unattended runs (the command interpreter)
    // A form command of a run (SCRIPT, GRANT, COMPARE, ...): the handler
    // gets the prepared arguments (cmdline.h lists them per command).
    void setRunCommand(const QString &command, RunCommandHandler handler);
    // The error list the ERRORS command drives.
    void setRunErrorList(RunErrorListOpener opener);
    // The command lines of the start.
    QStringList meVhodParam;
    // The run of the command list, once per alias of instance.txt.
    void IzvediCeloSkripto();
    // The run once per installation of the register ("@MU_" files), and the
    // run of one installation.
    void IzvediVecInstalacij();
    bool IzvediCeloSkriptoVecUserjev();

signals:
    // The window has closed: the program ends (the program connects this to
    // the application's quit, so tool windows still open go with it).
    void closed();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    void buildFrame();
    // Asks whether to commit the main session's open transaction (Yes
    // commits, No rolls back); false when that failed and the log-on must
    // not follow.
    bool settleMainTransaction();
    void FormCreate(const QStringList &params);
    // Shows the error of a stored-login step; the step stops there.
    void reportStoredLoginError(const QString &message);
    void runFormCommand(const QString &command);
    // The pre-scan of the command list at creation.
    void preScanCommandLine();
    // The first four parameters; empty without any.
    QStringList commandLineParams() const;
    // One command of a run; false when the run must stop at once (no end
    // steps).
    bool runCommand(const cmdline::CommandParts &c, int lineNo);
    bool runFormHandler(const QString &command, const QStringList &args);
    void runLargeRB(const cmdline::CommandParts &c);
    void runRestrictedLogin(const cmdline::CommandParts &c);
    bool runConnect(const cmdline::CommandParts &c);
    void runLastVersionCheck(const cmdline::CommandParts &c);
    bool runImport(const cmdline::CommandParts &c);
    void runVersion(const cmdline::CommandParts &c);
    void runErrors(const cmdline::CommandParts &c);
    bool runInstallationConnect(const cmdline::CommandParts &c);
    // Whether the connected user already has the script in TAVO_EXS.
    bool scriptAlreadyRun(const QString &script);
    QString taxNumber();
    // Enables the commands that have a handler (those of the session only
    // with a session) and gives the others their not-available hint.
    void applyCommandStates();
    QList<QWidget *> programForms();
    void noteActiveWindow(QWindow *window);
    int toolBarLeft(const QString &button) const;
    void placeToolWindow(QWidget *w);

    QString m_programFile;
    bool m_inActivate = false;
    bool m_shown = false;
    // Position of the next tool window in the cascade.
    int m_cascade = 0;
    QHash<QString, std::function<void()>> m_formCommands;
    QHash<QString, RunCommandHandler> m_runCommands;
    RunErrorListOpener m_runErrorList;
    cmdline::ConnectCodes m_codes;
    // The command file could not be read: no run.
    bool m_commandFileUnreadable = false;
    // The start-up log-on was automatic: so is each alias's log-on.
    bool m_autoLogOn = false;
    // Flags of the run in progress.
    bool m_runStop = false;
    bool m_runClose = false;
    bool m_importFailed = false;
    // A command of the run failed (import, version check, errors left, last
    // version refused): an installation's status is then "E".
    bool m_runFailed = false;
    // The run of one installation, and its log-ons (they wait for nobody).
    bool m_multiRun = false;
    bool m_installationLogOn = false;
    QString m_logOnFailure;
    QSet<QString> m_handledCommands;
    bool m_commandsReady = false;
    // The session state SetMainControls was last told; before the first
    // log-on the window keeps its designed state.
    enum class SessionState { Designed, Off, On } m_sessionState = SessionState::Designed;
    // Forms by their last activation, the most recent first.
    QList<QPointer<QWidget>> m_recentForms;
};

} // namespace tavo::workbench
