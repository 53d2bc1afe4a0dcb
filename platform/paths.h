#pragma once
// Folders of the old platform and the mapping of its Windows paths.
#include <QString>

namespace tavo::platform {

// The "Windows directory", where bare profile-file names resolve:
// $TAVO_WINDIR, else $XDG_CONFIG_HOME/tavo, else ~/.config/tavo. Created
// when missing.
QString windowsDir();

// Folder of the running program: $TAVO_PROGDIR, else the executable's folder.
QString programDir();

// The running program's own file.
QString programFile();

// A file of that name in folder. When no file of exactly that name exists but
// one whose name differs only in case does, that one is meant (the old
// platform's file names ignored case); otherwise folder + "/" + name.
QString fileInFolder(const QString &folder, const QString &name);

// Native form of a path written for the old platform. Both "\" and "/"
// separate; a trailing separator stays. A drive root maps to the user's home
// folder ("d:\velkora\rfs\" -> "~/velkora/rfs/"), except a drive's "temp"
// folder, which is the system's temporary folder ("c:\temp\tkprof.prf" ->
// "/tmp/tkprof.prf"); a UNC path "\\server\share\x" maps under the home
// folder as "server/share/x"; a leading "~" is the home folder. A relative
// path stays relative, with "/" separators.
QString mapWindowsPath(const QString &path);

// The file or folder a native path names on disk when each of its components
// is matched without regard to case, as the old platform matched names (and
// as tables store folders upper-cased). Where names differ only in case, the
// exact one is tried first, then the others, until the whole path exists.
// A path that names nothing on disk is returned as given.
QString existingPathIgnoringCase(const QString &path);

struct SplitPath
{
    QString folder;   // up to and including the last separator; empty without one
    QString fileName; // the rest
};

// Splits at the last "/" or "\".
SplitPath splitPath(const QString &path);

} // namespace tavo::platform
