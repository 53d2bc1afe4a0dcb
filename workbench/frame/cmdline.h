#pragma once
// tavo_sql's unattended runs without the window: the command list of the
// command line, the tokenizer of a command line, result file names, the
// password a CONNECT line resolves to, and what the forms a run drives
// implement to take part in it.
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace tavo::platform {
class IniFile;
}

namespace tavo::workbench {

class TMainContext;

// --- what the forms a run drives register ---------------------------------

// A form command of a run. The handler gets the arguments the interpreter
// prepared, file and folder names already mapped to this system's paths:
//   SCRIPT       script name, folder
//   GRANT        owner, grantee
//   COMPARE      source file, current file, difference file
//   CHECK_TABLES owner (empty: the form's default), table filter (empty: the
//                default), "CASCADE" or empty; the run goes on at once
//   SISTEM       report file, second report file
//   IZVEDISQL    query file, result file
//   REFRESH      refresh script
//   VERSION      version file (with ".VER"), owner, object types; the form
//                sets TMainContext::VersionOK
//   SHOWLOG      log kind
// A modal form's handler returns when the form has closed.
using RunCommandHandler = std::function<void(const QStringList &args)>;

// The error list as the ERRORS command drives it.
class IRunErrorList
{
public:
    virtual ~IRunErrorList() = default;
    // Lists the owner's invalid objects.
    virtual void listInvalid(const QString &owner) = 0;
    // How many objects the list holds.
    virtual int invalidCount() const = 0;
    // Compiles every listed object and lists the invalid ones again.
    virtual void compileAll() = 0;
    virtual void closeList() = 0;
};
// Opens the error list (as its command does) and returns it.
using RunErrorListOpener = std::function<IRunErrorList *()>;

namespace cmdline {

// --- the command list ---------------------------------------------------------

struct CommandList
{
    QStringList lines;
    bool fromFile = false;
    // The command file (mapped) and whether it could be read.
    QString fileName;
    bool readable = true;
};

// The commands of a command line: the lines of the file named after "@" in
// the first parameter (read as Windows-1250), or the one line of the four
// parameters, with "CONNECT " in front when connectPrefix is set and the
// second parameter is a non-empty part of the code marker.
CommandList commandList(const QStringList &params, const QString &codeMarker, bool connectPrefix);

// Whether text is a non-empty part of the code marker.
bool isCode(const QString &text, const QString &codeMarker);

// --- the tokenizer --------------------------------------------------------------

struct CommandParts
{
    QString command, p1, p2, p3;
};

// The command (upper case, empty when the line begins with a blank) and up to
// three upper-cased parameters from the 100 characters after it; a quoted
// parameter may hold blanks.
CommandParts SplitCommandLine(const QString &line);
// Takes the next parameter off rest; true while more text follows.
bool vzemiEnParameter(QString &rest, QString &parameter);

// --- file names -------------------------------------------------------------------

// folder := name up to its last backslash ("a:\" without one); name := folder
// + prefix + the tax number (letters, digits, "-" and "_" only; any other
// character becomes "_"), with "!.txt" after it for prefix "DF".
void MakeResultFileName(QString &name, QString &folder, const QString &prefix, const QString &taxNumber);

// A file or folder argument as a path of this system: mapped, then resolved
// component by component to the existing entry whose name matches ignoring
// case; components that do not exist stay as written.
QString argumentPath(const QString &argument);

// --- CONNECT codes ------------------------------------------------------------------

// The code marker and the five fallback passwords (PL/SQL CURR_CONNECT_CODES,
// CURR_GESLO1 to CURR_GESLO5, scrambled like the password store with the
// section name as instance text); an empty value means none.
struct ConnectCodes
{
    QString marker;
    std::array<QString, 5> fallback;
    static ConnectCodes read(const platform::IniFile &ini);
};

// The password of a CONNECT line: the audit prefix, a code (stored password,
// else a fallback), a literal password, or, with none, the stored-login
// requests. Reading the stored login may throw common::Exception.
void resolveConnectPassword(TMainContext &ctx, const ConnectCodes &codes, QString pw);

} // namespace cmdline

} // namespace tavo::workbench
