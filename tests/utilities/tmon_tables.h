#pragma once
// TAVO_UTIL.TMON_PARAM, the one parameter row of the monitoring and the
// table-length jobs: made by the tests that need it, as the template has no
// TMON_ table (the main window's set-up checks count them).
namespace tavo::test {

inline const char *const kTmonParam =
    "SET ROLE tavo_util;\n"
    "CREATE TABLE tavo_util.tmon_param (dt_owners varchar(200), dt_day varchar(20), dt_timefrom numeric(2),\n"
    "  dt_timeto numeric(2), dt_records numeric(12), dt_view_tables varchar(2000), ts_interval numeric(5),\n"
    "  ts_tablespaces varchar(500), ts_malameja numeric(10), ts_velikameja numeric(10));\n"
    "GRANT SELECT, INSERT, UPDATE, DELETE ON tavo_util.tmon_param TO PUBLIC;\n"
    "RESET ROLE;\n";

} // namespace tavo::test
