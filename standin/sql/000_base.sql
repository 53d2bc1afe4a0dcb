-- Compat schema, part 0: extensions, the sys schema, cluster-wide session defaults.
--
-- How the files are installed (tavo-standin template|create|demo): standin/sql/[0-9]*.sql,
-- then standin/fixtures/[0-9]*.sql, then the data files (fixtures/test/*.sql for the test
-- template, fixtures/demo/*.sql for the demo), in name order, by psql as the cluster
-- superuser, all in one transaction per database; the first error stops the build and
-- drops the database. Numbering: 000-199 the core; 200 and up the features built on it.
-- Roles are cluster-wide and every database build runs the files again, so a file that
-- makes roles must keep what exists. Each file sets its own search_path.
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
