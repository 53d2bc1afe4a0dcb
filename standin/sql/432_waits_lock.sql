-- Wait events and DBMS_LOCK.SLEEP, for the tools' system analysis (TAVO_PERFORM).
SET search_path = sys, oracle, public, pg_catalog;

-- V$SYSTEM_EVENT over pg_wait_sampling's profile: the samples of each wait event (taken
-- every profile_period milliseconds from every process of the server) stand for its waits,
-- their count times the period for the time waited. The profile is the server's, not one
-- database's. TOTAL_TIMEOUTS is a stated zero.
CREATE FUNCTION sys.ora_system_event() RETURNS TABLE (event text, samples bigint, period_ms integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT p.event_type || ': ' || p.event, sum(p.count)::bigint,
           current_setting('pg_wait_sampling.profile_period')::integer
      FROM pgws.pg_wait_sampling_profile p
     WHERE p.event IS NOT NULL
     GROUP BY 1;
END
$$;

CREATE VIEW sys."v$system_event" AS
SELECT e.event::varchar(64)                                    AS event,
       e.samples                                               AS total_waits,
       0::bigint                                               AS total_timeouts,
       (e.samples * e.period_ms / 10)::bigint                  AS time_waited,
       round(e.period_ms / 10.0, 2)                            AS average_wait,
       (e.samples * e.period_ms * 1000)::bigint                AS time_waited_micro
  FROM sys.ora_system_event() e;
COMMENT ON VIEW sys."v$system_event" IS 'Wait events sampled by pg_wait_sampling (server-wide): samples as waits, samples x period as time waited; TOTAL_TIMEOUTS a stated zero';
GRANT SELECT ON sys."v$system_event" TO PUBLIC;

-- DBMS_LOCK.SLEEP(seconds), as SYS's package and by its public name, unless there is one.
DO $$
BEGIN
    IF to_regnamespace('dbms_lock') IS NULL THEN
        CREATE SCHEMA "sys$dbms_lock";
        GRANT USAGE ON SCHEMA "sys$dbms_lock" TO PUBLIC;
        CREATE PROCEDURE "sys$dbms_lock".sleep(seconds numeric)
        LANGUAGE plpgsql AS $b$ BEGIN PERFORM pg_catalog.pg_sleep(seconds::double precision); END $b$;
        CREATE SCHEMA dbms_lock;
        GRANT USAGE ON SCHEMA dbms_lock TO PUBLIC;
        CREATE PROCEDURE dbms_lock.sleep(seconds numeric)
        LANGUAGE plpgsql AS $b$ BEGIN CALL "sys$dbms_lock".sleep(seconds); END $b$;
    END IF;
END
$$;
