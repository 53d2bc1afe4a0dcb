-- Compat schema, part 0: extensions, the sys schema, cluster-wide session defaults.
-- Files of standin/sql run in name order in one transaction per database
-- (000-199 core; 200 and up for the features built on it).
SET search_path = sys, oracle, public, pg_catalog;

CREATE EXTENSION IF NOT EXISTS orafce;
-- Statement statistics behind V$SQL; kept out of every search path.
CREATE SCHEMA IF NOT EXISTS pgss;
CREATE EXTENSION IF NOT EXISTS pg_stat_statements SCHEMA pgss;

CREATE SCHEMA sys;
COMMENT ON SCHEMA sys IS 'Oracle dictionary views, supplied packages and DDL emulation of the stand-in';
GRANT USAGE ON SCHEMA sys TO PUBLIC;
CREATE SCHEMA IF NOT EXISTS oracle;
GRANT USAGE ON SCHEMA oracle TO PUBLIC;

-- Every session: own schema, then the Oracle views and packages, then orafce,
-- public and pg_catalog last, so that functions and operators with Oracle's
-- meaning win. Role settings are cluster-wide and survive cloning a database.
ALTER ROLE ALL SET search_path = "$user", sys, oracle, public, pg_catalog;
ALTER ROLE ALL SET datestyle = 'ISO, YMD';
