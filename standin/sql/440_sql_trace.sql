-- SQL trace: DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION also switches the target backend's trace
-- writer in tavo_ora (the trace file <instance>_ora_<spid>.trc in user_dump_dest). The switch
-- takes effect at the target's next statement, as Oracle's does, not at the caller's commit;
-- the row in sys.ora_sql_trace (V$SESSION.SQL_TRACE) is still the caller's transaction's.
SET search_path = sys, oracle, public, pg_catalog;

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
    -- The writer is part of the server module; without it the switch is the row alone.
    IF to_regprocedure('sys.ora_trace_switch(integer, integer, integer, boolean, text, text)') IS NOT NULL THEN
        PERFORM sys.ora_trace_switch(sid::integer, sid::integer, "serial#"::integer, coalesce(sql_trace, false),
                                     (SELECT value FROM sys."v$parameter" WHERE name = 'user_dump_dest'),
                                     current_database());
    END IF;
END
$$;
