// Data files of the stand-in instance: real (sparse) files in <instance>/oradata/<database>/,
// where <instance> is the folder above the cluster's data directory. The tablespace and data
// file DDL of the compat schema makes and resizes them here and nowhere else: a name is a bare
// file name, or a path into that very folder.
extern "C" {
#include "postgres.h"

#include "commands/dbcommands.h"
#include "fmgr.h"
#include "miscadmin.h"
#include "utils/builtins.h"

PG_FUNCTION_INFO_V1(ora_data_file);
}

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of this database's files (the compat schema's sys.ora_oradata_dir() says the same).
std::string oradataDir()
{
    std::string instance(DataDir);
    const std::string::size_type slash = instance.find_last_of('/');
    instance = slash == std::string::npos ? std::string(".") : instance.substr(0, slash);
    const char *db = get_database_name(MyDatabaseId);
    return instance + "/oradata/" + (db ? db : "unknown");
}

bool plainName(const std::string &name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '.' || c == '-' || c == '$' || c == '#';
        if (!ok)
            return false;
    }
    return true;
}

// The file a name stands for, or empty when it points anywhere else.
std::string resolve(const std::string &dir, const std::string &name)
{
    if (plainName(name))
        return dir + "/" + name;
    if (name.size() > dir.size() + 1 && name.compare(0, dir.size() + 1, dir + "/") == 0
        && plainName(name.substr(dir.size() + 1)))
        return name;
    return {};
}

} // namespace

// sys.ora_data_file(name, bytes) -> the file's size. With bytes the file is made or cut to that
// size (sparse); without, it must exist. ORA-01119 for a name outside the folder, a missing file
// without a size, or a file that cannot be made.
extern "C" Datum ora_data_file(PG_FUNCTION_ARGS)
{
    if (PG_ARGISNULL(0))
        ereport(ERROR, (errcode(ERRCODE_RAISE_EXCEPTION), errmsg("ORA-02236: invalid file name")));
    const std::string name = text_to_cstring(PG_GETARG_TEXT_PP(0));
    const bool sized = !PG_ARGISNULL(1);
    const int64 bytes = sized ? PG_GETARG_INT64(1) : 0;
    const std::string dir = oradataDir();
    const std::string path = resolve(dir, name);
    char failure[512] = "";
    if (path.empty() || (sized && bytes < 0)) {
        snprintf(failure, sizeof failure, "ORA-01119: error in creating database file '%s'", name.c_str());
    } else {
        const std::string parent = dir.substr(0, dir.find_last_of('/'));
        if ((mkdir(parent.c_str(), 0750) != 0 && errno != EEXIST) || (mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST))
            snprintf(failure, sizeof failure, "ORA-01119: error in creating database file '%s'", name.c_str());
    }
    struct stat st;
    if (!failure[0] && !sized) {
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            snprintf(failure, sizeof failure, "ORA-01119: error in creating database file '%s'", name.c_str());
    } else if (!failure[0]) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0640);
        if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0 || fstat(fd, &st) != 0)
            snprintf(failure, sizeof failure, "ORA-01119: error in creating database file '%s'", name.c_str());
        if (fd >= 0)
            close(fd);
    }
    if (failure[0])
        ereport(ERROR, (errcode(ERRCODE_RAISE_EXCEPTION), errmsg("%s", failure)));
    PG_RETURN_INT64(int64(st.st_size));
}
