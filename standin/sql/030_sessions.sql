-- Sessions, processes, statements and statistics: V$SESSION, GV$SESSION, V$PROCESS,
-- V$SQL, V$SQLAREA, V$STATNAME, V$SYSSTAT, V$SESSTAT, V$SESS_IO.
--
-- PostgreSQL shows other sessions' statements only to privileged roles, so these
-- views read pg_stat_activity and pg_stat_statements through SECURITY DEFINER
-- functions owned by the cluster superuser. Each function first checks the
-- caller's right as Oracle grants the V$ views (SELECT_CATALOG_ROLE, DBA through
-- it, or SELECT ANY DICTIONARY); without it the view does not exist for the
-- caller (ORA-00942), as in Oracle.
SET search_path = sys, oracle, public, pg_catalog;

-- What the client told us at log-on (sys.ora_logon) and per-session state the
-- server keeps for Oracle (SQL trace). Keyed by backend pid and start time, so a
-- reused pid never inherits a dead session's identity.
CREATE UNLOGGED TABLE sys.ora_session_info (
    pid           integer PRIMARY KEY,
    backend_start timestamptz NOT NULL,
    osuser        varchar(30),
    machine       varchar(64),
    terminal      varchar(30),
    program       varchar(64),
    module        varchar(48),
    action        varchar(32),
    client_info   varchar(64)
);
REVOKE ALL ON sys.ora_session_info FROM PUBLIC;

-- PostgreSQL takes one snapshot of pg_stat_activity and of the statistics per
-- transaction, and a session that keeps a dataset open keeps its transaction
-- open; Oracle's V$ views show the instance as it is at each query. Every reader
-- of the session views checks the caller's right through this function, which
-- drops the snapshot before the read.
CREATE FUNCTION sys.ora_check_dictionary_access() RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT sys.ora_can_read_dictionary() THEN
        RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = '42P01';
    END IF;
    PERFORM pg_stat_clear_snapshot();
END
$$;

-- Called by the driver right after connecting.
CREATE FUNCTION sys.ora_logon(p_osuser text, p_machine text, p_terminal text, p_program text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_start timestamptz;
BEGIN
    SELECT backend_start INTO v_start FROM pg_stat_activity WHERE pid = pg_backend_pid();
    -- Forget sessions that are gone.
    DELETE FROM sys.ora_session_info i
     WHERE NOT EXISTS (SELECT FROM pg_stat_activity a WHERE a.pid = i.pid AND a.backend_start = i.backend_start);
    INSERT INTO sys.ora_session_info (pid, backend_start, osuser, machine, terminal, program, module)
    VALUES (pg_backend_pid(), v_start, left(p_osuser, 30), left(p_machine, 64), left(p_terminal, 30),
            left(p_program, 64), left(p_program, 48))
    ON CONFLICT (pid) DO UPDATE
       SET backend_start = EXCLUDED.backend_start, osuser = EXCLUDED.osuser, machine = EXCLUDED.machine,
           terminal = EXCLUDED.terminal, program = EXCLUDED.program, module = EXCLUDED.module,
           action = NULL, client_info = NULL;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_logon(text, text, text, text) TO PUBLIC;

-- One unsigned 32-bit hash per statement text, shared by V$SQL.HASH_VALUE and
-- V$SESSION.SQL_HASH_VALUE: the low 32 bits of PostgreSQL's query id (which is
-- also pg_stat_statements' key), or of a hash of the text when there is no id.
CREATE FUNCTION sys.ora_sql_hash(p_query_id bigint, p_text text) RETURNS bigint
LANGUAGE sql IMMUTABLE
RETURN CASE WHEN p_query_id IS NOT NULL AND p_query_id <> 0 THEN p_query_id & 4294967295
            WHEN p_text IS NULL OR p_text = '' THEN 0
            ELSE hashtext(p_text)::bigint & 4294967295 END;

-- RAW address of a statement (from its hash), session, process, transaction,
-- as Oracle shows a RAW: upper-case hex text (so that a bound hex text compares).
CREATE FUNCTION sys.ora_addr(p_kind integer, p_value bigint) RETURNS varchar
LANGUAGE sql IMMUTABLE
RETURN upper(to_hex(p_kind) || lpad(to_hex(p_value & 268435455), 7, '0'));

-- SERIAL#: stable for a backend, different for a later backend with the same pid.
CREATE FUNCTION sys.ora_serial(p_backend_start timestamptz) RETURNS integer
LANGUAGE sql IMMUTABLE
RETURN (floor(extract(epoch FROM p_backend_start) * 1000000)::bigint % 65535)::integer + 1;

-- Oracle's command number of a statement, from its first word.
CREATE FUNCTION sys.ora_command_type(p_text text) RETURNS integer
LANGUAGE sql IMMUTABLE
RETURN CASE upper(substring(p_text FROM '^\s*(?:/\*.*?\*/\s*)*([A-Za-z]+)'))
        WHEN 'SELECT' THEN 3 WHEN 'WITH' THEN 3 WHEN 'INSERT' THEN 2 WHEN 'UPDATE' THEN 6
        WHEN 'DELETE' THEN 7 WHEN 'CREATE' THEN 1 WHEN 'DROP' THEN 12 WHEN 'ALTER' THEN 15
        WHEN 'LOCK' THEN 26 WHEN 'CALL' THEN 47 WHEN 'DO' THEN 47 WHEN 'COMMIT' THEN 44
        WHEN 'ROLLBACK' THEN 45 WHEN 'GRANT' THEN 17 WHEN 'REVOKE' THEN 18 WHEN 'ANALYZE' THEN 62
        WHEN 'TRUNCATE' THEN 85 ELSE 0 END;

-- SQL trace of a session. Oracle's switch takes effect at once and leaves the
-- caller outside any transaction; here the state is a row written in the
-- caller's transaction. It lives in a table of its own, keyed by backend and
-- start, so that the caller's row lock never holds up a log-on (sys.ora_logon
-- clears and rewrites sys.ora_session_info rows), and a later backend with the
-- same pid never inherits it. V$SESSION.SQL_TRACE shows it.
CREATE UNLOGGED TABLE sys.ora_sql_trace (
    pid           integer NOT NULL,
    backend_start timestamptz NOT NULL,
    sql_trace     boolean NOT NULL,
    PRIMARY KEY (pid, backend_start)
);
REVOKE ALL ON sys.ora_sql_trace FROM PUBLIC;
COMMENT ON TABLE sys.ora_sql_trace IS 'SQL trace switched on or off per session by DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION';

CREATE FUNCTION sys.ora_sessions_raw()
RETURNS TABLE (pid integer, usesysid oid, usename name, application_name text, client_addr inet,
               client_hostname text, client_port integer, backend_start timestamptz, xact_start timestamptz,
               query_start timestamptz, state_change timestamptz, wait_event_type text, wait_event text,
               state text, backend_xid xid, query_id bigint, query text, backend_type text,
               osuser text, machine text, terminal text, program text, module text, action text,
               client_info text, sql_trace boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT a.pid, a.usesysid, a.usename, a.application_name, a.client_addr, a.client_hostname, a.client_port,
           a.backend_start, a.xact_start, a.query_start, a.state_change, a.wait_event_type, a.wait_event,
           a.state, a.backend_xid, a.query_id, a.query, a.backend_type,
           i.osuser::text, i.machine::text, i.terminal::text, i.program::text, i.module::text, i.action::text,
           i.client_info::text, coalesce(t.sql_trace, false)
      FROM pg_stat_activity a
      LEFT JOIN sys.ora_session_info i ON i.pid = a.pid AND i.backend_start = a.backend_start
      LEFT JOIN sys.ora_sql_trace t ON t.pid = a.pid AND t.backend_start = a.backend_start
     WHERE a.datname = current_database() OR a.datid IS NULL;
END
$$;

CREATE VIEW sys."v$session" AS
SELECT sys.ora_addr(5, a.pid)                                                   AS saddr,
       a.pid                                                                    AS sid,
       sys.ora_serial(a.backend_start)                                          AS "serial#",
       a.pid::bigint                                                            AS audsid,
       sys.ora_addr(6, a.pid)                                                   AS paddr,
       coalesce(sys.ora_user_id(a.usesysid), 0)                                 AS "user#",
       (CASE WHEN a.backend_type = 'client backend' THEN upper(a.usename) END)::varchar(30) AS username, -- background processes have none, as in Oracle
       (CASE WHEN a.state = 'active' THEN sys.ora_command_type(a.query) ELSE 0 END) AS command,
       2147483644::bigint                                                       AS ownerid,
       (CASE WHEN a.backend_xid IS NOT NULL
             THEN sys.ora_addr(7, a.pid) END)::varchar(8) AS taddr,
       (CASE WHEN a.wait_event_type = 'Lock'
             THEN sys.ora_addr(8, a.pid) END)::varchar(8) AS lockwait,
       (CASE WHEN a.state = 'active' THEN 'ACTIVE' ELSE 'INACTIVE' END)::varchar(8) AS status,
       'DEDICATED'::varchar(9)                                                  AS server,
       coalesce(sys.ora_user_id(a.usesysid), 0)                                 AS "schema#",
       upper(coalesce(a.usename, 'SYS'))::varchar(30)                           AS schemaname,
       a.osuser::varchar(30)                                                    AS osuser,
       NULL::varchar(12)                                                        AS process,
       coalesce(a.machine, a.client_hostname, host(a.client_addr),
                CASE WHEN a.backend_type = 'client backend' THEN 'localhost' END)::varchar(64) AS machine,
       a.terminal::varchar(30)                                                  AS terminal,
       coalesce(a.program, nullif(a.application_name, ''),
                CASE WHEN a.backend_type <> 'client backend' THEN 'postgres (' || a.backend_type || ')' END
               )::varchar(64)                                                   AS program,
       (CASE WHEN a.backend_type = 'client backend' THEN 'USER' ELSE 'BACKGROUND' END)::varchar(10) AS type,
       (CASE WHEN a.state = 'active' THEN sys.ora_addr(9, sys.ora_sql_hash(a.query_id, a.query))
             ELSE '00' END)                                            AS sql_address,
       (CASE WHEN a.state = 'active' THEN sys.ora_sql_hash(a.query_id, a.query) ELSE 0 END) AS sql_hash_value,
       (CASE WHEN a.state <> 'active' AND a.query <> '' THEN sys.ora_addr(9, sys.ora_sql_hash(a.query_id, a.query))
             ELSE '00' END)                                            AS prev_sql_addr,
       (CASE WHEN a.state <> 'active' THEN sys.ora_sql_hash(a.query_id, a.query) ELSE 0 END) AS prev_hash_value,
       coalesce(a.module, nullif(a.application_name, ''))::varchar(48)         AS module,
       (hashtext(coalesce(a.module, a.application_name, ''))::bigint & 4294967295) AS module_hash,
       a.action::varchar(32)                                                    AS action,
       (hashtext(coalesce(a.action, ''))::bigint & 4294967295)                 AS action_hash,
       a.client_info::varchar(64)                                               AS client_info,
       0::bigint                                                                AS fixed_table_sequence,
       coalesce(w.relation::bigint, -1)                                         AS "row_wait_obj#",
       (CASE WHEN w.relation IS NULL THEN 0 ELSE 1 END)::bigint                 AS "row_wait_file#",
       coalesce(w.page::bigint, 0)                                              AS "row_wait_block#",
       coalesce(w.tuple::bigint, 0)                                             AS "row_wait_row#",
       date_trunc('second', a.backend_start)::timestamp(0)                      AS logon_time,
       (CASE WHEN a.state_change IS NULL THEN 0
             ELSE floor(extract(epoch FROM clock_timestamp() - a.state_change)) END)::bigint AS last_call_et,
       (CASE WHEN a.sql_trace THEN 'ENABLED' ELSE 'DISABLED' END)::varchar(8)   AS sql_trace,
       (pg_blocking_pids(a.pid))[1]                                             AS blocking_session,
       coalesce(a.wait_event, 'SQL*Net message from client')::varchar(64)       AS event,
       coalesce(a.wait_event_type, 'Idle')::varchar(64)                        AS wait_class,
       a.state::varchar(19)                                                     AS state
  FROM sys.ora_sessions_raw() a
  LEFT JOIN LATERAL (
       SELECT l.relation, l.page, l.tuple
         FROM pg_locks l
        WHERE l.pid = a.pid AND a.wait_event_type = 'Lock' AND l.locktype IN ('tuple', 'relation')
        ORDER BY (l.locktype = 'tuple') DESC, l.granted
        LIMIT 1) w ON true;
COMMENT ON VIEW sys."v$session" IS
    'Sessions of this database from pg_stat_activity; SID = backend pid; OSUSER, MACHINE, TERMINAL, PROGRAM from sys.ora_logon';

CREATE VIEW sys."gv$session" AS
SELECT 1::integer AS inst_id, s.* FROM sys."v$session" s;

CREATE VIEW sys."v$process" AS
SELECT sys.ora_addr(6, a.pid)                                  AS addr,
       a.pid                                                   AS pid,
       a.pid::text::varchar(12)                                AS spid,
       'postgres'::varchar(15)                                 AS username,
       sys.ora_serial(a.backend_start)                         AS "serial#",
       a.terminal::varchar(30)                                 AS terminal,
       ('postgres (' || a.backend_type || ')')::varchar(48)    AS program,
       (CASE WHEN a.backend_type <> 'client backend' THEN '1' END)::varchar(1) AS background,
       NULL::varchar(100)                                      AS tracefile
  FROM sys.ora_sessions_raw() a;
COMMENT ON VIEW sys."v$process" IS 'Server processes (backends) from pg_stat_activity; SPID = the backend''s OS pid';

-- Statements: the statistics pg_stat_statements keeps (per statement of this
-- database, summed over users) and the statements sessions are running now.
CREATE FUNCTION sys.ora_statements()
RETURNS TABLE (hash_value bigint, sql_text text, executions bigint, rows_processed bigint, buffer_gets bigint,
               disk_reads bigint, sorts bigint, cpu_time bigint, elapsed_time bigint, parse_calls bigint,
               users_executing bigint, parsing_user_id bigint, first_load_time timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    WITH running AS (
        SELECT sys.ora_sql_hash(a.query_id, a.query) AS h, a.query, a.usesysid, a.query_start
          FROM pg_stat_activity a
         WHERE a.datname = current_database() AND a.state = 'active' AND a.query <> ''),
    stats AS (
        SELECT sys.ora_sql_hash(s.queryid, s.query) AS h, min(s.query) AS query, sum(s.calls)::bigint AS calls,
               sum(s.rows)::bigint AS rows, sum(s.shared_blks_hit + s.local_blks_hit)::bigint AS gets,
               sum(s.shared_blks_read + s.local_blks_read)::bigint AS reads,
               sum(CASE WHEN s.temp_blks_written > 0 THEN s.calls ELSE 0 END)::bigint AS sorts,
               (sum(s.total_exec_time) * 1000)::bigint AS elapsed, sum(s.plans)::bigint AS plans,
               min(s.userid)::bigint AS userid
          FROM pgss.pg_stat_statements(true) s
         WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
         GROUP BY 1)
    SELECT coalesce(st.h, r.h), coalesce(r.query, st.query), coalesce(st.calls, 0), coalesce(st.rows, 0),
           coalesce(st.gets, 0), coalesce(st.reads, 0), coalesce(st.sorts, 0), coalesce(st.elapsed, 0),
           coalesce(st.elapsed, 0), coalesce(st.plans, 0) + coalesce(st.calls, 0),
           coalesce(r.n, 0), coalesce(st.userid, r.usesysid::bigint),
           coalesce(r.first_start, (SELECT stats_reset FROM pgss.pg_stat_statements_info()))
      FROM stats st
      FULL JOIN (SELECT h, min(query) AS query, count(*) AS n, min(usesysid) AS usesysid,
                        min(query_start) AS first_start
                   FROM running GROUP BY h) r ON r.h = st.h;
END
$$;

CREATE VIEW sys."v$sql" AS
SELECT left(s.sql_text, 1000)::varchar(1000)                  AS sql_text,
       s.sql_text                                             AS sql_fulltext,
       sys.ora_addr(9, s.hash_value)                          AS address,
       s.hash_value                                           AS hash_value,
       0::bigint                                              AS child_number,
       s.executions, 1::bigint AS loads, s.parse_calls, s.disk_reads, s.buffer_gets, s.rows_processed, s.sorts,
       s.users_executing, s.cpu_time, s.elapsed_time,
       sys.ora_command_type(s.sql_text)                       AS command_type,
       'CHOOSE'::varchar(10)                                  AS optimizer_mode,
       s.parsing_user_id, s.parsing_user_id                   AS parsing_schema_id,
       to_char(s.first_load_time, 'YYYY-MM-DD/HH24:MI:SS')::varchar(19) AS first_load_time,
       0::bigint AS sharable_mem, 0::bigint AS persistent_mem, 0::bigint AS runtime_mem,
       1::bigint AS open_versions, 1::bigint AS loaded_versions, 0::bigint AS invalidations
  FROM sys.ora_statements() s;
COMMENT ON VIEW sys."v$sql" IS 'Statements from pg_stat_statements and the ones sessions run now (pg_stat_activity)';

CREATE VIEW sys."v$sqlarea" AS
SELECT sql_text, sql_fulltext, address, hash_value, executions, loads, parse_calls, disk_reads, buffer_gets,
       rows_processed, sorts, users_executing, cpu_time, elapsed_time, command_type, optimizer_mode,
       parsing_user_id, parsing_schema_id, first_load_time, sharable_mem, persistent_mem, runtime_mem,
       1::bigint AS version_count, open_versions, loaded_versions, invalidations
  FROM sys."v$sql";

-- Statistics: Oracle's names over what PostgreSQL counts. The instance figures
-- come from pg_stat_database, pg_stat_wal and pg_stat_statements, its CPU time from
-- pg_stat_kcache. PostgreSQL 15 keeps no per-backend counters: a session's figures
-- are summed by tavo_ora's executor hooks over its own statements, its PGA memory
-- read from its process.
CREATE TABLE sys.ora_statname (
    "statistic#" integer PRIMARY KEY,
    name         varchar(64) NOT NULL UNIQUE,
    class        integer NOT NULL,
    source       varchar(30) NOT NULL
);
COMMENT ON TABLE sys.ora_statname IS 'Oracle statistic names and the PostgreSQL counter behind each';
INSERT INTO sys.ora_statname VALUES
 (0, 'logons cumulative', 1, 'sessions'), (1, 'logons current', 1, 'numbackends'),
 (2, 'opened cursors cumulative', 1, 'calls'), (3, 'opened cursors current', 1, 'active'),
 (4, 'user commits', 1, 'xact_commit'), (5, 'user rollbacks', 1, 'xact_rollback'),
 (6, 'user calls', 1, 'calls'), (9, 'session logical reads', 1, 'blks_hit'),
 (12, 'CPU used by this session', 1, 'exec_time_cs'), (13, 'session connect time', 1, 'connect_time_cs'),
 (40, 'db block gets', 8, 'blks_dirtied'), (41, 'consistent gets', 8, 'blks_hit'),
 (42, 'physical reads', 8, 'blks_read'), (43, 'db block changes', 8, 'blks_dirtied'),
 (44, 'consistent changes', 8, 'blks_written'), (46, 'physical writes', 8, 'blks_written'),
 (100, 'redo entries', 2, 'wal_records'), (101, 'redo size', 2, 'wal_bytes'),
 (150, 'table scan rows gotten', 64, 'tup_returned'), (151, 'table fetch by rowid', 64, 'tup_fetched'),
 (200, 'parse count (total)', 64, 'plans_calls'), (201, 'execute count', 64, 'calls'),
 (202, 'sorts (memory)', 64, 'sorts_memory'), (203, 'sorts (disk)', 64, 'temp_files'),
 (204, 'sorts (rows)', 64, 'rows'), (210, 'rows processed', 64, 'rows'),
 (220, 'enqueue deadlocks', 4, 'deadlocks'), (221, 'enqueue waits', 4, 'lock_waits'),
 (20, 'session pga memory', 1, 'pga_memory');

CREATE VIEW sys."v$statname" AS
SELECT "statistic#", name, class FROM sys.ora_statname;

CREATE FUNCTION sys.ora_sysstat() RETURNS TABLE ("statistic#" integer, value bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    d record;
    w record;
    s record;
    v_active bigint;
    v_lockwaits bigint;
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    SELECT * INTO d FROM pg_stat_database WHERE datname = current_database();
    SELECT * INTO w FROM pg_stat_wal;
    SELECT coalesce(sum(calls), 0)::bigint AS calls, coalesce(sum(plans), 0)::bigint AS plans,
           coalesce(sum(rows), 0)::bigint AS rows, coalesce((sum(total_exec_time) / 10), 0)::bigint AS exec_cs,
           coalesce(sum(shared_blks_dirtied), 0)::bigint AS dirtied,
           coalesce(sum(CASE WHEN temp_blks_written = 0 AND query ~* '\morder\s+by\M' THEN calls ELSE 0 END), 0)::bigint AS sorts
      INTO s FROM pgss.pg_stat_statements(true) WHERE dbid = d.datid;
    SELECT count(*) INTO v_active FROM pg_stat_activity WHERE datname = current_database() AND state = 'active';
    SELECT count(*) INTO v_lockwaits FROM pg_locks l JOIN pg_database db ON db.oid = l.database
     WHERE NOT l.granted AND db.datname = current_database();
    RETURN QUERY
    SELECT n."statistic#",
           (CASE n.source
                 WHEN 'sessions' THEN d.sessions WHEN 'numbackends' THEN d.numbackends
                 WHEN 'calls' THEN s.calls WHEN 'active' THEN v_active
                 WHEN 'xact_commit' THEN d.xact_commit WHEN 'xact_rollback' THEN d.xact_rollback
                 WHEN 'blks_hit' THEN d.blks_hit WHEN 'blks_read' THEN d.blks_read
                 WHEN 'blks_dirtied' THEN s.dirtied WHEN 'blks_written' THEN d.blks_read
                 WHEN 'exec_time_cs' THEN s.exec_cs WHEN 'connect_time_cs' THEN (d.session_time / 10)::bigint
                 WHEN 'wal_records' THEN w.wal_records WHEN 'wal_bytes' THEN w.wal_bytes::bigint
                 WHEN 'tup_returned' THEN d.tup_returned WHEN 'tup_fetched' THEN d.tup_fetched
                 WHEN 'plans_calls' THEN s.plans + s.calls WHEN 'sorts_memory' THEN s.sorts
                 WHEN 'temp_files' THEN d.temp_files WHEN 'rows' THEN s.rows
                 WHEN 'deadlocks' THEN d.deadlocks WHEN 'lock_waits' THEN v_lockwaits
                 ELSE 0 END)::bigint
      FROM sys.ora_statname n;
END
$$;

-- Each session's own statistics, summed by tavo_ora's executor hooks over its top-level
-- statements; its private memory read from its process. Every session V$SESSION shows has
-- its row: a background process runs no statements of ours, so its counters are empty (zeros
-- in V$SESSTAT and V$SESS_IO), its memory is real.
CREATE FUNCTION sys.ora_backend_stats()
RETURNS TABLE (pid integer, calls bigint, rows bigint, blks_hit bigint, blks_read bigint, blks_dirtied bigint,
               blks_written bigint, cpu_micros bigint, memory bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT a.pid, b.calls, b.rows, b.blks_hit, b.blks_read, b.blks_dirtied, b.blks_written, b.cpu_micros,
           sys.ora_process_memory(a.pid)
      FROM pg_stat_activity a
      LEFT JOIN sys.ora_backend_stats_raw() b ON b.pid = a.pid
     WHERE a.datname = current_database() OR a.datid IS NULL;
END
$$;

-- The instance's CPU time from pg_stat_kcache (user and system time of its statements, in
-- centiseconds) and its sessions' private memory.
CREATE FUNCTION sys.ora_sysstat_extra(OUT cpu_cs bigint, OUT pga bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    SELECT coalesce(sum(k.exec_user_time + k.exec_system_time + k.plan_user_time + k.plan_system_time) * 100, 0)::bigint
      INTO cpu_cs
      FROM pgsk.pg_stat_kcache() k
     WHERE k.dbid = (SELECT oid FROM pg_database WHERE datname = current_database()) AND k.top;
    SELECT coalesce(sum(b.memory), 0)::bigint INTO pga FROM sys.ora_backend_stats() b;
END
$$;

CREATE VIEW sys."v$sysstat" AS
SELECT n."statistic#", n.name, n.class,
       (CASE n.source WHEN 'exec_time_cs' THEN x.cpu_cs WHEN 'pga_memory' THEN x.pga
                      ELSE coalesce(v.value, 0) END)::bigint AS value
  FROM sys.ora_statname n LEFT JOIN sys.ora_sysstat() v USING ("statistic#")
 CROSS JOIN sys.ora_sysstat_extra() x;

CREATE FUNCTION sys.ora_sesstat() RETURNS TABLE (sid integer, "statistic#" integer, value bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT b.pid, n."statistic#",
           coalesce(CASE n.source
                 WHEN 'sessions' THEN 1 WHEN 'numbackends' THEN 1
                 WHEN 'calls' THEN b.calls WHEN 'active' THEN (a.state = 'active')::int
                 WHEN 'blks_hit' THEN b.blks_hit WHEN 'blks_read' THEN b.blks_read
                 WHEN 'blks_dirtied' THEN b.blks_dirtied WHEN 'blks_written' THEN b.blks_written
                 WHEN 'exec_time_cs' THEN b.cpu_micros / 10000
                 WHEN 'connect_time_cs' THEN (extract(epoch FROM clock_timestamp() - a.backend_start) * 100)::bigint
                 WHEN 'plans_calls' THEN b.calls
                 WHEN 'rows' THEN b.rows
                 WHEN 'pga_memory' THEN b.memory
                 ELSE 0 END, 0)::bigint
      FROM sys.ora_backend_stats() b
      JOIN pg_stat_activity a ON a.pid = b.pid
     CROSS JOIN sys.ora_statname n;
END
$$;

CREATE VIEW sys."v$sesstat" AS
SELECT sid, "statistic#", value FROM sys.ora_sesstat();

CREATE VIEW sys."v$sess_io" AS
SELECT sid,
       sum(value) FILTER (WHERE "statistic#" = 40) AS block_gets,
       sum(value) FILTER (WHERE "statistic#" = 41) AS consistent_gets,
       sum(value) FILTER (WHERE "statistic#" = 42) AS physical_reads,
       sum(value) FILTER (WHERE "statistic#" = 43) AS block_changes,
       sum(value) FILTER (WHERE "statistic#" = 44) AS consistent_changes
  FROM sys.ora_sesstat()
 GROUP BY sid;
COMMENT ON VIEW sys."v$sess_io" IS 'Per-session I/O: buffer gets, reads and changes of the session''s own statements (tavo_ora)';
COMMENT ON VIEW sys."v$sesstat" IS 'Per-session statistics kept by tavo_ora''s executor hooks; session pga memory = RssAnon of the backend; statistics without a per-session counter are stated zeros';

-- The views check the caller's right themselves (ORA-00942 without it).
GRANT SELECT ON sys."v$session", sys."gv$session", sys."v$process", sys."v$sql", sys."v$sqlarea",
                sys."v$statname", sys."v$sysstat", sys."v$sesstat", sys."v$sess_io" TO PUBLIC;
