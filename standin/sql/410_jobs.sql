-- The job queue: DBMS_JOB over a catalog table, the views DBA_JOBS, ALL_JOBS, USER_JOBS and
-- DBA_JOBS_RUNNING, and the scheduler's views over catalog tables of their own.
--
-- Jobs really run: tavo_ora's coordinator for this database (a background worker started
-- with the server or by the first committed SUBMIT) starts a worker per due job, which is a
-- session of the job's PRIV_USER running Oracle's wrapper block around WHAT through the
-- translator (sys.ora_job_run). The queue is an ordinary table, so a SUBMIT, REMOVE or CHANGE
-- takes effect at commit, as Oracle's do.
SET search_path = sys, oracle, public, pg_catalog;

CREATE SEQUENCE sys.ora_job_seq;
CREATE TABLE sys.ora_job (
    job         integer PRIMARY KEY,
    log_user    varchar(30) NOT NULL,
    priv_user   varchar(30) NOT NULL,
    schema_user varchar(30) NOT NULL,
    last_date   timestamp(0),
    this_date   timestamp(0),
    this_pid    integer,                   -- the worker running it
    run_next    timestamp(0),              -- its INTERVAL as evaluated for this run
    next_date   timestamp(0) NOT NULL,
    total_time  numeric NOT NULL DEFAULT 0,
    broken      boolean NOT NULL DEFAULT false,
    interval    varchar(200) NOT NULL DEFAULT 'null',
    failures    integer NOT NULL DEFAULT 0,
    what        varchar(4000) NOT NULL,
    nls_env     varchar(4000),
    misc_env    bytea
);
COMMENT ON TABLE sys.ora_job IS 'DBMS_JOB queue (no PostgreSQL counterpart); run by tavo_ora''s job workers';
REVOKE ALL ON sys.ora_job FROM PUBLIC;

-- A job queued or changed: at commit the database's coordinator is started when none runs.
CREATE FUNCTION sys.ora_job_queued() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_job_wakeup();
    RETURN NULL;
END
$$;
CREATE CONSTRAINT TRIGGER ora_job_queued AFTER INSERT OR UPDATE OF next_date, broken ON sys.ora_job
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION sys.ora_job_queued();

-- Oracle's errors of the package.
CREATE FUNCTION sys.ora_job_no_job(p_job numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_raise('23421', format('job number %s is not a job in the job queue', p_job));
END
$$;

-- The job of the caller (its LOG_USER), locked for a change. A job another session holds
-- (its worker runs it) refuses at once: ORA-00054.
CREATE FUNCTION sys.ora_job_own(p_job numeric) RETURNS sys.ora_job
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    j sys.ora_job;
BEGIN
    SELECT * INTO j FROM sys.ora_job WHERE job = p_job;
    IF NOT FOUND OR j.log_user <> upper(sys.ora_caller()) THEN
        PERFORM sys.ora_job_no_job(p_job);
    END IF;
    IF NOT pg_try_advisory_xact_lock(sys.ora_job_lock_key(), p_job::integer) THEN
        PERFORM sys.ora_raise('00054', 'resource busy and acquire with NOWAIT specified', '55P03');
    END IF;
    SELECT * INTO j FROM sys.ora_job WHERE job = p_job FOR UPDATE NOWAIT;
    RETURN j;
END
$$;

-- The advisory lock key of the job queue (first half; the job number is the second).
CREATE FUNCTION sys.ora_job_lock_key() RETURNS integer
LANGUAGE sql IMMUTABLE RETURN 1414287693; -- 'TAVO' as an integer

-- An Oracle date expression evaluated in the caller's session (INTERVAL, WHAT's dates).
CREATE FUNCTION sys.ora_job_eval(p_expr text) RETURNS timestamp
LANGUAGE plpgsql AS $$
DECLARE
    v timestamp;
BEGIN
    IF p_expr IS NULL OR btrim(p_expr) = '' OR lower(btrim(p_expr)) = 'null' THEN
        RETURN NULL;
    END IF;
    EXECUTE sys.ora_translate('SELECT ' || p_expr || ' FROM dual') INTO v;
    RETURN date_trunc('second', v);
END
$$;

-- INTERVAL must give a time in the future (or be NULL: the job runs once).
CREATE FUNCTION sys.ora_job_check_interval(p_interval text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v timestamp := sys.ora_job_eval(p_interval);
BEGIN
    IF v IS NOT NULL AND v <= sys.ora_sysdate() THEN
        PERFORM sys.ora_raise('23420', 'interval must evaluate to a time in the future');
    END IF;
END
$$;

-- Oracle's block around WHAT: the job may read its number and change next_date and broken.
CREATE FUNCTION sys.ora_job_block(p_job integer, p_what text, p_next timestamp) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
RETURN 'DECLARE job BINARY_INTEGER := ' || p_job || '; next_date DATE := '
    || coalesce('TO_DATE(''' || to_char(p_next, 'YYYY-MM-DD HH24:MI:SS') || ''', ''YYYY-MM-DD HH24:MI:SS'')', 'NULL')
    || '; broken BOOLEAN := FALSE; BEGIN ' || p_what
    || ' sys.ora_job_result(next_date, broken); END;';

-- What the wrapper block leaves for the worker: next_date and broken, kept for the session.
CREATE FUNCTION sys.ora_job_result(p_next timestamp, p_broken boolean) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('tavo.job_next_date', coalesce(to_char(p_next, 'YYYY-MM-DD HH24:MI:SS'), ''), false);
    PERFORM set_config('tavo.job_broken', CASE WHEN p_broken THEN 'Y' ELSE 'N' END, false);
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_job_result(timestamp, boolean) TO PUBLIC;

-- The start of a worker's run (a job worker of tavo_ora logged on as the job's PRIV_USER):
-- THIS_DATE and the worker's SID are set; the worker gets what it runs.
CREATE FUNCTION sys.ora_job_start(p_job integer, OUT what text, OUT job_interval text, OUT schema_user text,
                                  OUT started timestamp)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF (SELECT a.backend_type FROM pg_stat_activity a WHERE a.pid = pg_backend_pid()) <> 'tavo_ora job worker' THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    UPDATE sys.ora_job j SET this_date = sys.ora_sysdate(), this_pid = pg_backend_pid(),
                             run_next = NULL
     WHERE j.job = p_job AND NOT j.broken AND j.this_date IS NULL AND j.priv_user = upper(session_user)
    RETURNING j.what, j.interval, j.schema_user, j.this_date INTO what, job_interval, schema_user, started;
END
$$;

-- The next date a running job's INTERVAL gave, evaluated by its worker before the run.
CREATE FUNCTION sys.ora_job_set_next(p_job integer, p_next timestamp) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    UPDATE sys.ora_job SET run_next = p_next WHERE job = p_job AND this_pid = pg_backend_pid();
END
$$;

-- When a failed job runs again: after 1, 2, 4, ... minutes (failures counted with this one),
-- never later than its interval gives; the 16th failure breaks it.
CREATE FUNCTION sys.ora_job_retry(p_failures integer, p_now timestamp, p_interval_next timestamp,
                                  OUT next_date timestamp, OUT broken boolean)
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
    SELECT CASE WHEN p_interval_next IS NULL THEN r ELSE least(r, p_interval_next) END, p_failures >= 16
      FROM (SELECT p_now + make_interval(mins => (2 ^ least(greatest(p_failures, 1) - 1, 20))::integer) AS r) x
$$;

CREATE FUNCTION sys.ora_job_submit(p_what text, p_next_date timestamp, p_interval text, p_no_parse boolean,
                                   p_schema text) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_job integer;
    v_user text := upper(sys.ora_caller());
BEGIN
    IF p_what IS NULL OR btrim(p_what) = '' THEN
        PERFORM sys.ora_raise('23419', 'job what must be specified');
    END IF;
    v_job := nextval('sys.ora_job_seq');
    INSERT INTO sys.ora_job (job, log_user, priv_user, schema_user, next_date, interval, what, nls_env)
    VALUES (v_job, v_user, v_user, upper(coalesce(p_schema, v_user)),
            coalesce(p_next_date, sys.ora_sysdate()), coalesce(p_interval, 'null'), p_what,
            'NLS_LANGUAGE=''AMERICAN'' NLS_TERRITORY=''AMERICA'' NLS_DATE_FORMAT=''DD-MON-RR''');
    RETURN v_job;
END
$$;

CREATE FUNCTION sys.ora_job_change(p_job numeric, p_what text, p_next_date timestamp, p_interval text,
                                   p_set_what boolean, p_set_next boolean, p_set_interval boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_job_own(p_job);
    UPDATE sys.ora_job
       SET what = CASE WHEN p_set_what AND p_what IS NOT NULL THEN p_what ELSE what END,
           next_date = CASE WHEN p_set_next AND p_next_date IS NOT NULL THEN p_next_date ELSE next_date END,
           interval = CASE WHEN p_set_interval AND p_interval IS NOT NULL THEN p_interval ELSE interval END
     WHERE job = p_job;
END
$$;

CREATE FUNCTION sys.ora_job_remove(p_job numeric) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_job_own(p_job);
    DELETE FROM sys.ora_job WHERE job = p_job;
END
$$;

CREATE FUNCTION sys.ora_job_broken(p_job numeric, p_broken boolean, p_next_date timestamp) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_job_own(p_job);
    UPDATE sys.ora_job
       SET broken = coalesce(p_broken, false),
           failures = CASE WHEN coalesce(p_broken, false) THEN failures ELSE 0 END,
           next_date = CASE WHEN coalesce(p_broken, false) THEN timestamp '4000-01-01'
                            ELSE coalesce(p_next_date, sys.ora_sysdate()) END
     WHERE job = p_job;
END
$$;

-- A job's row for a run in the caller's session (DBMS_JOB.RUN): the caller's own job.
CREATE FUNCTION sys.ora_job_for_run(p_job numeric) RETURNS sys.ora_job
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    RETURN sys.ora_job_own(p_job);
END
$$;

-- The end of a run: the next date from the block (or the interval), LAST_DATE and
-- TOTAL_TIME after success; a job whose next date is NULL after success leaves the queue.
-- After a failure FAILURES grows and the job waits as ora_job_retry says.
CREATE FUNCTION sys.ora_job_finish(p_job integer, p_started timestamp, p_ok boolean, p_next timestamp,
                                   p_broken boolean, p_seconds numeric) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    j sys.ora_job;
    r record;
BEGIN
    SELECT * INTO j FROM sys.ora_job WHERE job = p_job FOR UPDATE;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    -- Its worker, the caller's own run (RUN), or the coordinator after a worker that died.
    IF NOT (j.this_pid = pg_backend_pid() OR sys.ora_is_superuser(session_user)
            OR (j.this_date IS NULL AND j.log_user = upper(sys.ora_caller()))) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    IF p_ok THEN
        IF p_next IS NULL AND NOT coalesce(p_broken, false) THEN
            DELETE FROM sys.ora_job WHERE job = p_job;
            RETURN;
        END IF;
        UPDATE sys.ora_job
           SET last_date = p_started, this_date = NULL, this_pid = NULL, failures = 0,
               total_time = total_time + round(p_seconds),
               broken = coalesce(p_broken, false),
               next_date = CASE WHEN coalesce(p_broken, false) THEN timestamp '4000-01-01' ELSE p_next END
         WHERE job = p_job;
    ELSE
        r := sys.ora_job_retry(j.failures + 1, sys.ora_sysdate(), coalesce(p_next, j.run_next));
        UPDATE sys.ora_job
           SET this_date = NULL, this_pid = NULL, failures = failures + 1, broken = r.broken,
               next_date = CASE WHEN r.broken THEN timestamp '4000-01-01' ELSE r.next_date END
         WHERE job = p_job;
    END IF;
END
$$;

-- DBMS_JOB, as SYS's package (SYS.DBMS_JOB.X) and by its public name (DBMS_JOB.X).
CREATE SCHEMA "sys$dbms_job";
GRANT USAGE ON SCHEMA "sys$dbms_job" TO PUBLIC;

CREATE PROCEDURE "sys$dbms_job".submit(INOUT job numeric, what text, next_date timestamp DEFAULT NULL,
                                       "interval" text DEFAULT 'null', no_parse boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    v_schema text := current_schema();
BEGIN
    PERFORM sys.ora_job_check_interval("interval");
    IF NOT coalesce(no_parse, false) THEN
        -- A WHAT that does not translate refuses the job (ORA-06550 at its place).
        PERFORM sys.ora_translate(sys.ora_job_block(0, what, NULL));
    END IF;
    job := sys.ora_job_submit(what, next_date, "interval", no_parse, v_schema);
END
$$;

CREATE PROCEDURE "sys$dbms_job".remove(job numeric)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_job_remove(job);
END
$$;

CREATE PROCEDURE "sys$dbms_job".broken(job numeric, broken boolean, next_date timestamp DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_job_broken(job, broken, next_date);
END
$$;

CREATE PROCEDURE "sys$dbms_job".change(job numeric, what text, next_date timestamp, "interval" text)
LANGUAGE plpgsql AS $$
BEGIN
    IF "interval" IS NOT NULL THEN
        PERFORM sys.ora_job_check_interval("interval");
    END IF;
    IF what IS NOT NULL THEN
        PERFORM sys.ora_translate(sys.ora_job_block(0, what, NULL));
    END IF;
    PERFORM sys.ora_job_change(job, what, next_date, "interval", true, true, true);
END
$$;

CREATE PROCEDURE "sys$dbms_job".what(job numeric, what text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_translate(sys.ora_job_block(0, what, NULL));
    PERFORM sys.ora_job_change(job, what, NULL, NULL, true, false, false);
END
$$;

CREATE PROCEDURE "sys$dbms_job".next_date(job numeric, next_date timestamp)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_job_change(job, NULL, next_date, NULL, false, true, false);
END
$$;

CREATE PROCEDURE "sys$dbms_job"."interval"(job numeric, "interval" text)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_job_check_interval("interval");
    PERFORM sys.ora_job_change(job, NULL, NULL, "interval", false, false, true);
END
$$;

-- RUN: the job runs now in the caller's session; its next date follows as after a worker's run.
CREATE PROCEDURE "sys$dbms_job".run(job numeric, force boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    j sys.ora_job := sys.ora_job_for_run(job);
    v_start timestamp := sys.ora_sysdate();
    v_next timestamp := sys.ora_job_eval(j.interval);
    v_call text;
BEGIN
    PERFORM set_config('tavo.job_next_date', coalesce(to_char(v_next, 'YYYY-MM-DD HH24:MI:SS'), ''), false);
    PERFORM set_config('tavo.job_broken', 'N', false);
    v_call := sys.ora_translate(sys.ora_job_block(j.job, j.what, v_next));
    EXECUTE v_call;
    PERFORM sys.ora_job_finish(j.job, v_start, true,
                               nullif(current_setting('tavo.job_next_date'), '')::timestamp,
                               current_setting('tavo.job_broken') = 'Y',
                               extract(epoch FROM clock_timestamp() - statement_timestamp()));
END
$$;

CREATE SCHEMA dbms_job;
GRANT USAGE ON SCHEMA dbms_job TO PUBLIC;
CREATE PROCEDURE dbms_job.submit(INOUT job numeric, what text, next_date timestamp DEFAULT NULL,
                                 "interval" text DEFAULT 'null', no_parse boolean DEFAULT false)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".submit(job, what, next_date, "interval", no_parse); END $$;
-- A BINARY_INTEGER (PLS_INTEGER, ...) variable for the job: a procedure's INOUT argument must
-- be of the parameter's own type.
CREATE PROCEDURE dbms_job.submit(INOUT job integer, what text, next_date timestamp DEFAULT NULL,
                                 "interval" text DEFAULT 'null', no_parse boolean DEFAULT false)
LANGUAGE plpgsql AS $$
DECLARE
    n numeric;
BEGIN
    CALL "sys$dbms_job".submit(n, what, next_date, "interval", no_parse);
    job := n;
END
$$;
CREATE PROCEDURE dbms_job.remove(job numeric)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".remove(job); END $$;
CREATE PROCEDURE dbms_job.broken(job numeric, broken boolean, next_date timestamp DEFAULT NULL)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".broken(job, broken, next_date); END $$;
CREATE PROCEDURE dbms_job.change(job numeric, what text, next_date timestamp, "interval" text)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".change(job, what, next_date, "interval"); END $$;
CREATE PROCEDURE dbms_job.what(job numeric, what text)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".what(job, what); END $$;
CREATE PROCEDURE dbms_job.next_date(job numeric, next_date timestamp)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".next_date(job, next_date); END $$;
CREATE PROCEDURE dbms_job."interval"(job numeric, "interval" text)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job"."interval"(job, "interval"); END $$;
CREATE PROCEDURE dbms_job.run(job numeric, force boolean DEFAULT false)
LANGUAGE plpgsql AS $$ BEGIN CALL "sys$dbms_job".run(job, force); END $$;

-- The queue as Oracle shows it.
CREATE VIEW sys.dba_jobs AS
SELECT j.job::numeric                                         AS job,
       j.log_user::varchar(30)                                AS log_user,
       j.priv_user::varchar(30)                               AS priv_user,
       j.schema_user::varchar(30)                             AS schema_user,
       j.last_date,
       pg_catalog.to_char(j.last_date, 'HH24:MI:SS')::varchar(8) AS last_sec,
       j.this_date,
       pg_catalog.to_char(j.this_date, 'HH24:MI:SS')::varchar(8) AS this_sec,
       j.next_date,
       pg_catalog.to_char(j.next_date, 'HH24:MI:SS')::varchar(8) AS next_sec,
       (j.total_time + CASE WHEN j.this_date IS NULL THEN 0
                            ELSE floor(extract(epoch FROM sys.ora_sysdate())
                                       - extract(epoch FROM j.this_date)) END
       )::numeric                                             AS total_time,
       (CASE WHEN j.broken THEN 'Y' ELSE 'N' END)::varchar(1) AS broken,
       j.interval::varchar(200)                               AS interval,
       j.failures::numeric                                    AS failures,
       j.what::varchar(4000)                                  AS what,
       j.nls_env::varchar(4000)                               AS nls_env,
       j.misc_env,
       0::numeric                                             AS instance
  FROM sys.ora_job j;
COMMENT ON VIEW sys.dba_jobs IS 'DBMS_JOB queue (catalog sys.ora_job)';

CREATE VIEW sys.all_jobs AS
SELECT * FROM sys.dba_jobs
 WHERE log_user = upper(sys.ora_caller()) OR priv_user = upper(sys.ora_caller())
    OR schema_user = upper(sys.ora_caller()) OR sys.ora_can_read_dictionary();
CREATE VIEW sys.user_jobs AS
SELECT * FROM sys.dba_jobs
 WHERE log_user = upper(sys.ora_caller()) OR priv_user = upper(sys.ora_caller())
    OR schema_user = upper(sys.ora_caller());

CREATE VIEW sys.dba_jobs_running AS
SELECT j.this_pid                                             AS sid,
       j.job::numeric                                         AS job,
       j.failures::numeric                                    AS failures,
       j.last_date,
       pg_catalog.to_char(j.last_date, 'HH24:MI:SS')::varchar(8) AS last_sec,
       j.this_date,
       pg_catalog.to_char(j.this_date, 'HH24:MI:SS')::varchar(8) AS this_sec,
       0::numeric                                             AS instance
  FROM sys.ora_job j
 WHERE j.this_date IS NOT NULL;
COMMENT ON VIEW sys.dba_jobs_running IS 'Jobs running now (catalog sys.ora_job, SID = the worker)';

-- The scheduler: no Part calls DBMS_SCHEDULER, so nothing fills these tables; the views
-- show them as Oracle's do.
CREATE TABLE sys.ora_scheduler_job (
    owner           varchar(30) NOT NULL,
    job_name        varchar(30) NOT NULL,
    comments        varchar(240),
    job_type        varchar(16),
    job_action      varchar(4000),
    schedule_type   varchar(12),
    start_date      timestamptz,
    last_start_date timestamptz,
    last_run_duration interval,
    next_run_date   timestamptz,
    nls_env         varchar(4000),
    repeat_interval varchar(4000),
    enabled         varchar(5) NOT NULL DEFAULT 'TRUE',
    run_count       numeric NOT NULL DEFAULT 0,
    failure_count   numeric NOT NULL DEFAULT 0,
    PRIMARY KEY (owner, job_name)
);
CREATE TABLE sys.ora_scheduler_run (
    log_id            numeric PRIMARY KEY,
    log_date          timestamptz NOT NULL,
    owner             varchar(30) NOT NULL,
    job_name          varchar(65) NOT NULL,
    status            varchar(30),
    "error#"          numeric,
    req_start_date    timestamptz,
    actual_start_date timestamptz,
    run_duration      interval,
    cpu_used          interval
);
CREATE TABLE sys.ora_scheduler_running (
    owner            varchar(30) NOT NULL,
    job_name         varchar(30) NOT NULL,
    running_instance numeric,
    session_id       numeric,
    elapsed_time     interval,
    cpu_used         interval,
    PRIMARY KEY (owner, job_name)
);
COMMENT ON TABLE sys.ora_scheduler_job IS 'Scheduler jobs (no PostgreSQL counterpart); nothing fills it';

CREATE VIEW sys.dba_scheduler_jobs AS
SELECT owner, job_name, NULL::varchar(30) AS job_subname, comments, job_type, job_action, schedule_type, start_date,
       last_start_date, last_run_duration, next_run_date, nls_env, repeat_interval, enabled, run_count,
       failure_count, (CASE WHEN enabled = 'TRUE' THEN 'SCHEDULED' ELSE 'DISABLED' END)::varchar(15) AS state
  FROM sys.ora_scheduler_job;
COMMENT ON VIEW sys.dba_scheduler_jobs IS 'Scheduler jobs (catalog sys.ora_scheduler_job)';
CREATE VIEW sys.dba_scheduler_job_run_details AS
SELECT log_id, log_date, owner, job_name, NULL::varchar(65) AS job_subname, status, "error#", req_start_date,
       actual_start_date, run_duration, 1::numeric AS instance_id, NULL::varchar(30) AS session_id,
       NULL::varchar(30) AS slave_pid, cpu_used, NULL::varchar(4000) AS additional_info
  FROM sys.ora_scheduler_run;
COMMENT ON VIEW sys.dba_scheduler_job_run_details IS 'Scheduler run log (catalog sys.ora_scheduler_run)';
CREATE VIEW sys.dba_scheduler_running_jobs AS
SELECT owner, job_name, NULL::varchar(30) AS job_subname, session_id, NULL::numeric AS slave_process_id,
       running_instance, NULL::varchar(30) AS resource_consumer_group, elapsed_time, cpu_used
  FROM sys.ora_scheduler_running;
COMMENT ON VIEW sys.dba_scheduler_running_jobs IS 'Scheduler jobs running now (catalog sys.ora_scheduler_running)';

-- The dictionary views of the queue as Oracle grants them.
GRANT SELECT ON sys.dba_jobs, sys.dba_jobs_running, sys.dba_scheduler_jobs, sys.dba_scheduler_job_run_details,
                sys.dba_scheduler_running_jobs TO select_catalog_role, ora_priv_select_any_dictionary;
GRANT SELECT ON sys.all_jobs, sys.user_jobs TO PUBLIC;
