-- The session views as the SQL monitor reads them: live inside a transaction,
-- with an SQL trace switch that holds up no log-on.
--
-- PostgreSQL takes one snapshot of pg_stat_activity and of the statistics per
-- transaction, and a session that keeps a dataset open keeps its transaction
-- open; Oracle's V$ views show the instance as it is at each query. So every
-- reader of the session views drops the snapshot before it reads: they all
-- check the caller's right first, through this function, and the SQL trace
-- switch reads the sessions itself.
SET search_path = sys, oracle, public, pg_catalog;

CREATE OR REPLACE FUNCTION sys.ora_check_dictionary_access() RETURNS void
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT sys.ora_can_read_dictionary() THEN
        RAISE EXCEPTION 'ORA-00942: table or view does not exist' USING ERRCODE = '42P01';
    END IF;
    PERFORM pg_stat_clear_snapshot();
END
$$;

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

CREATE OR REPLACE FUNCTION "sys$dbms_system".set_sql_trace_in_session(sid numeric, "serial#" numeric, sql_trace boolean)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_start timestamptz;
BEGIN
    PERFORM pg_stat_clear_snapshot();
    SELECT backend_start INTO v_start FROM pg_stat_activity
     WHERE pid = sid AND datname = current_database() AND backend_type = 'client backend';
    IF v_start IS NULL OR sys.ora_serial(v_start) <> "serial#" THEN
        PERFORM sys.ora_raise('00030', 'User session ID does not exist.');
    END IF;
    -- Forget sessions that are gone, leaving rows another caller still holds.
    DELETE FROM sys.ora_sql_trace t
     WHERE (t.pid, t.backend_start) IN (
           SELECT o.pid, o.backend_start FROM sys.ora_sql_trace o
            WHERE NOT EXISTS (SELECT FROM pg_stat_activity a WHERE a.pid = o.pid AND a.backend_start = o.backend_start)
              FOR UPDATE SKIP LOCKED);
    INSERT INTO sys.ora_sql_trace (pid, backend_start, sql_trace)
    VALUES (sid::integer, v_start, coalesce(sql_trace, false))
    ON CONFLICT (pid, backend_start) DO UPDATE SET sql_trace = EXCLUDED.sql_trace;
END
$$;

-- The sessions as before, with the trace state of the table above.
CREATE OR REPLACE FUNCTION sys.ora_sessions_raw()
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
           i.client_info::text, coalesce(t.sql_trace, i.sql_trace, false)
      FROM pg_stat_activity a
      LEFT JOIN sys.ora_session_info i ON i.pid = a.pid AND i.backend_start = a.backend_start
      LEFT JOIN sys.ora_sql_trace t ON t.pid = a.pid AND t.backend_start = a.backend_start
     WHERE a.datname = current_database() OR a.datid IS NULL;
END
$$;
