-- Catalogue views of the SQL monitor: V$LIBRARYCACHE, V$DB_OBJECT_CACHE, DICT/DICTIONARY, and
-- V$SQL's parsing user as Oracle counts it. pg_buffercache (shared buffers per relation)
-- joins the compat schema.
SET search_path = sys, oracle, public, pg_catalog;

CREATE EXTENSION IF NOT EXISTS pg_buffercache SCHEMA sys;
REVOKE ALL ON sys.pg_buffercache FROM PUBLIC;

-- The library cache by Oracle's namespaces. SQL AREA: the statements pg_stat_statements
-- keeps (gets = parse and execute calls, pins = executions; each statement's first load is
-- a miss). TABLE/PROCEDURE: scans of the tables and calls of functions and procedures;
-- BODY: calls of packaged routines; TRIGGER: calls of trigger functions (track_functions).
CREATE FUNCTION sys.ora_library_cache()
RETURNS TABLE (namespace varchar, gets bigint, gethits bigint, pins bigint, pinhits bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    WITH q AS (
        SELECT coalesce(sum(s.plans + s.calls), 0)::bigint AS gets, coalesce(sum(s.calls), 0)::bigint AS pins,
               count(*)::bigint AS n
          FROM pgss.pg_stat_statements(false) s
         WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())),
    t AS (
        SELECT coalesce(sum(coalesce(x.seq_scan, 0) + coalesce(x.idx_scan, 0)), 0)::bigint AS gets,
               count(*) FILTER (WHERE coalesce(x.seq_scan, 0) + coalesce(x.idx_scan, 0) > 0)::bigint AS n
          FROM pg_stat_user_tables x),
    f AS (
        SELECT (CASE WHEN p.prorettype = 'trigger'::regtype THEN 'TRIGGER'
                     WHEN n.nspname LIKE '%$%' THEN 'BODY' ELSE 'TABLE/PROCEDURE' END) AS ns,
               sum(u.calls)::bigint AS gets, count(*)::bigint AS n
          FROM pg_stat_user_functions u
          JOIN pg_proc p ON p.oid = u.funcid
          JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE u.calls > 0
         GROUP BY 1),
    g AS (
        SELECT 'SQL AREA'::text AS ns, q.gets, q.pins, q.n FROM q
        UNION ALL
        SELECT 'TABLE/PROCEDURE', t.gets + coalesce(f.gets, 0), t.gets + coalesce(f.gets, 0), t.n + coalesce(f.n, 0)
          FROM t LEFT JOIN f ON f.ns = 'TABLE/PROCEDURE'
        UNION ALL
        SELECT k.ns, coalesce(f.gets, 0), coalesce(f.gets, 0), coalesce(f.n, 0)
          FROM (VALUES ('BODY'), ('TRIGGER')) k(ns) LEFT JOIN f ON f.ns = k.ns)
    SELECT k.ns::varchar, coalesce(g.gets, 0), greatest(coalesce(g.gets, 0) - coalesce(g.n, 0), 0),
           coalesce(g.pins, 0), greatest(coalesce(g.pins, 0) - coalesce(g.n, 0), 0)
      FROM (VALUES (1, 'SQL AREA'), (2, 'TABLE/PROCEDURE'), (3, 'BODY'), (4, 'TRIGGER'), (5, 'INDEX'),
                   (6, 'CLUSTER'), (7, 'OBJECT'), (8, 'PIPE'), (9, 'JAVA SOURCE'), (10, 'JAVA RESOURCE'),
                   (11, 'JAVA DATA')) k(ord, ns)
      LEFT JOIN g ON g.ns = k.ns
     ORDER BY k.ord;
END
$$;

CREATE VIEW sys."v$librarycache" AS
SELECT c.namespace::varchar(15)                                                  AS namespace,
       c.gets,
       c.gethits,
       (CASE WHEN c.gets > 0 THEN round(c.gethits::numeric / c.gets, 6) END)     AS gethitratio,
       c.pins,
       c.pinhits,
       (CASE WHEN c.pins > 0 THEN round(c.pinhits::numeric / c.pins, 6) END)     AS pinhitratio,
       0::bigint AS reloads, 0::bigint AS invalidations, 0::bigint AS dlm_lock_requests,
       0::bigint AS dlm_pin_requests, 0::bigint AS dlm_pin_releases, 0::bigint AS dlm_invalidation_requests,
       0::bigint AS dlm_invalidations
  FROM sys.ora_library_cache() c;
COMMENT ON VIEW sys."v$librarycache" IS
    'Library cache by namespace from pg_stat_statements, table scans and pg_stat_user_functions; RELOADS, INVALIDATIONS, DLM_ stated zeros';

-- The objects of the Oracle schemas the instance has used since its statistics began, named
-- as DBA_OBJECTS names them. Tables and indexes: EXECUTIONS from their scans, SHARABLE_MEM
-- from their pages in shared buffers; routines, packages (the sum over the package's routines,
-- as PACKAGE and PACKAGE BODY) and triggers: their calls. LOCKS: sessions holding a lock on it.
CREATE FUNCTION sys.ora_object_cache()
RETURNS TABLE (owner varchar, name varchar, namespace varchar, type varchar, sharable_mem bigint,
               executions bigint, locks bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_db oid := (SELECT oid FROM pg_database WHERE datname = current_database());
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    WITH buffers AS (
        SELECT b.relfilenode, count(*)::bigint AS pages
          FROM sys.pg_buffercache b WHERE b.reldatabase = v_db GROUP BY b.relfilenode),
    held AS (
        SELECT l.relation, count(DISTINCT l.pid)::bigint AS n
          FROM pg_locks l WHERE l.locktype = 'relation' AND l.database = v_db AND l.granted GROUP BY l.relation),
    rels AS (
        SELECT x.relid AS oid, coalesce(x.seq_scan, 0) + coalesce(x.idx_scan, 0) AS execs
          FROM pg_stat_user_tables x
         WHERE coalesce(x.seq_scan, 0) + coalesce(x.idx_scan, 0) + x.n_tup_ins + x.n_tup_upd + x.n_tup_del > 0
        UNION ALL
        SELECT x.indexrelid, x.idx_scan FROM pg_stat_user_indexes x WHERE x.idx_scan > 0),
    calls AS (
        SELECT n.nspname, p.proname, p.prorettype = 'trigger'::regtype AS is_trigger, p.oid AS funcid, u.calls
          FROM pg_stat_user_functions u
          JOIN pg_proc p ON p.oid = u.funcid
          JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE u.calls > 0)
    SELECT o.owner::varchar, o.object_name::varchar,
           (CASE WHEN o.object_type = 'INDEX' THEN 'INDEX' ELSE 'TABLE/PROCEDURE' END)::varchar,
           o.object_type::varchar, coalesce(b.pages, 0) * 8192, r.execs, coalesce(h.n, 0)
      FROM rels r
      JOIN sys.ora_objects o ON o.classid = 'pg_class'::regclass AND o.objid = r.oid
      LEFT JOIN buffers b ON b.relfilenode = pg_relation_filenode(r.oid)
      LEFT JOIN held h ON h.relation = r.oid
    UNION ALL
    SELECT o.owner::varchar, o.object_name::varchar, 'TABLE/PROCEDURE'::varchar, o.object_type::varchar,
           0::bigint, sum(c.calls)::bigint, 0::bigint
      FROM calls c
      JOIN sys.ora_objects o ON o.owner = upper(c.nspname) AND o.object_name = upper(c.proname)
                            AND o.object_type IN ('FUNCTION', 'PROCEDURE')
     WHERE NOT c.is_trigger
     GROUP BY o.owner, o.object_name, o.object_type
    UNION ALL
    SELECT o.owner::varchar, o.object_name::varchar,
           (CASE o.object_type WHEN 'PACKAGE' THEN 'TABLE/PROCEDURE' ELSE 'BODY' END)::varchar,
           o.object_type::varchar, 0::bigint, sum(c.calls)::bigint, 0::bigint
      FROM calls c
      JOIN sys.ora_objects o ON c.nspname LIKE '%$%' AND o.owner = upper(split_part(c.nspname, '$', 1))
                            AND o.object_name = upper(substr(c.nspname, strpos(c.nspname, '$') + 1))
                            AND o.object_type IN ('PACKAGE', 'PACKAGE BODY')
     GROUP BY o.owner, o.object_name, o.object_type
    UNION ALL
    SELECT o.owner::varchar, o.object_name::varchar, 'TRIGGER'::varchar, 'TRIGGER'::varchar, 0::bigint,
           sum(c.calls)::bigint, 0::bigint
      FROM calls c
      JOIN pg_trigger t ON t.tgfoid = c.funcid
      JOIN pg_class tc ON tc.oid = t.tgrelid
      JOIN sys.ora_objects o ON o.object_type = 'TRIGGER' AND o.object_name = upper(t.tgname)
                            AND o.owner = upper(tc.relnamespace::regnamespace::text)
     GROUP BY o.owner, o.object_name;
END
$$;

CREATE VIEW sys."v$db_object_cache" AS
SELECT c.owner::varchar(64)         AS owner,
       c.name::varchar(1000)        AS name,
       NULL::varchar(64)            AS db_link,
       c.namespace::varchar(28)     AS namespace,
       c.type::varchar(28)          AS type,
       c.sharable_mem,
       1::bigint                    AS loads,
       c.executions,
       c.locks,
       0::bigint                    AS pins,
       'NO'::varchar(3)             AS kept
  FROM sys.ora_object_cache() c;
COMMENT ON VIEW sys."v$db_object_cache" IS
    'Objects used since the statistics began (pg_stat_user_tables/_indexes/_functions, pg_buffercache, pg_locks); PINS a stated zero';

-- The dictionary's own list: every Oracle-named view of the sys schema with its comment.
CREATE VIEW sys.dictionary AS
SELECT upper(c.relname)::varchar(30)                         AS table_name,
       obj_description(c.oid, 'pg_class')::varchar(4000)     AS comments
  FROM pg_class c
 WHERE c.relnamespace = 'sys'::regnamespace AND c.relkind IN ('v', 'm') AND c.relname !~ '^(ora_|pg_)';
COMMENT ON VIEW sys.dictionary IS 'Description of data dictionary tables and views';
CREATE VIEW sys.dict AS SELECT table_name, comments FROM sys.dictionary;
COMMENT ON VIEW sys.dict IS 'Synonym for DICTIONARY';

-- Oracle counts SYS's statements as user 0: so do the instance's superuser's, which is the
-- server's own work.
ALTER VIEW sys."v$sql" RENAME TO ora_sql_base;
CREATE VIEW sys."v$sql" AS
SELECT b.sql_text, b.sql_fulltext, b.address, b.hash_value, b.child_number, b.executions, b.loads, b.parse_calls,
       b.disk_reads, b.buffer_gets, b.rows_processed, b.sorts, b.users_executing, b.cpu_time, b.elapsed_time,
       b.command_type, b.optimizer_mode,
       sys.ora_user_id(b.parsing_user_id::oid)                                 AS parsing_user_id,
       sys.ora_user_id(b.parsing_schema_id::oid)                               AS parsing_schema_id,
       b.first_load_time, b.sharable_mem, b.persistent_mem, b.runtime_mem, b.open_versions, b.loaded_versions,
       b.invalidations
  FROM sys.ora_sql_base b;
COMMENT ON VIEW sys."v$sql" IS 'Statements from pg_stat_statements and the ones sessions run now (pg_stat_activity); PARSING_USER_ID 0 for SYS and the superuser';
CREATE OR REPLACE VIEW sys."v$sqlarea" AS
SELECT sql_text, sql_fulltext, address, hash_value, executions, loads, parse_calls, disk_reads, buffer_gets,
       rows_processed, sorts, users_executing, cpu_time, elapsed_time, command_type, optimizer_mode,
       parsing_user_id, parsing_schema_id, first_load_time, sharable_mem, persistent_mem, runtime_mem,
       1::bigint AS version_count, open_versions, loaded_versions, invalidations
  FROM sys."v$sql";
REVOKE ALL ON sys.ora_sql_base FROM PUBLIC;

GRANT SELECT ON sys."v$librarycache", sys."v$db_object_cache", sys."v$sql", sys."v$sqlarea" TO PUBLIC;
GRANT SELECT ON sys.dictionary, sys.dict TO PUBLIC;
