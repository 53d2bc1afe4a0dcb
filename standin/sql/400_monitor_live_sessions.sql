-- The session views stay live inside a transaction.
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
    DELETE FROM sys.ora_session_info WHERE pid = sid AND backend_start <> v_start;
    INSERT INTO sys.ora_session_info (pid, backend_start, sql_trace)
    VALUES (sid::integer, v_start, coalesce(sql_trace, false))
    ON CONFLICT (pid) DO UPDATE SET sql_trace = EXCLUDED.sql_trace;
END
$$;
