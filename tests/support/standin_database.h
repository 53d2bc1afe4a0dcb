#pragma once
// A database of the stand-in instance for one test: cloned from the template that
// holds the compat schema and the fixtures, reachable through its own alias in its
// own tnsnames.ora (TNS_ADMIN is set to that folder), dropped again afterwards.
// The instance is the one scripts/test.sh started; TAVO_STANDIN_DIR names its folder.
#include <QString>
#include <string>

namespace tavo::test {

class StandinDatabase {
public:
    StandinDatabase();   // fails the test (ADD_FAILURE) when no instance is reachable
    ~StandinDatabase();
    StandinDatabase(const StandinDatabase &) = delete;
    StandinDatabase &operator=(const StandinDatabase &) = delete;

    bool ok() const { return ok_; }
    QString alias() const { return alias_; }           // upper case, e.g. "T12345_1"
    QString databaseName() const { return dbName_; }   // lower case
    QString tnsAdmin() const { return tnsAdmin_; }

    // libpq connection strings for this database.
    std::string superConninfo() const;
    std::string conninfo(const QString &user, const QString &password) const;

    // The test password of a fixture user (SYS, SYSTEM, DARV, TAVO_UTIL, PLOMEK, TAVO_SERVIS).
    static QString password(const QString &user);
    // The instance folder, host and port (from the instance's standin.env).
    static QString instanceDir();
    static QString host();
    static int port();
    static QString superUser();

private:
    bool ok_ = false;
    QString alias_, dbName_, tnsAdmin_;
};

// Runs sql on database as the cluster's superuser; a failure fails the running test.
void superExec(const StandinDatabase &database, const QString &sql);

} // namespace tavo::test
