-- The instance: V$INSTANCE, V$DATABASE, V$PARAMETER and the rollback segments.
-- One database of the cluster is one Oracle instance; per-instance state that
-- PostgreSQL has no counterpart for lives in catalog tables of this database.
SET search_path = sys, oracle, public, pg_catalog;

-- Oracle-named initialization parameters. A NULL value is computed per database
-- by the view (names, folders of the instance).
CREATE TABLE sys.ora_parameter (
    name             varchar(64) PRIMARY KEY,
    type             integer NOT NULL DEFAULT 2,   -- 1 boolean, 2 string, 3 integer
    value            varchar(512),
    isdefault        varchar(9) NOT NULL DEFAULT 'TRUE',
    issys_modifiable varchar(9) NOT NULL DEFAULT 'IMMEDIATE',
    ismodified       varchar(10) NOT NULL DEFAULT 'FALSE',
    description      varchar(255)
);
COMMENT ON TABLE sys.ora_parameter IS 'Oracle initialization parameters of the instance (no PostgreSQL counterpart); ALTER SYSTEM SET changes them';
INSERT INTO sys.ora_parameter (name, type, value, isdefault, issys_modifiable, description) VALUES
 ('compatible', 2, '10.2.0.1.0', 'FALSE', 'FALSE', 'Database will be completely compatible with this software version'),
 ('db_block_size', 3, '8192', 'FALSE', 'FALSE', 'Size of database block in bytes'),
 ('db_block_buffers', 3, '2000', 'FALSE', 'FALSE', 'Number of database blocks cached in memory'),
 ('db_cache_size', 3, '16777216', 'TRUE', 'IMMEDIATE', 'Size of DEFAULT buffer pool for standard block size buffers'),
 ('shared_pool_size', 3, '67108864', 'FALSE', 'IMMEDIATE', 'size in bytes of shared pool'),
 ('log_buffer', 3, '524288', 'FALSE', 'FALSE', 'redo circular buffer size'),
 ('db_name', 2, NULL, 'FALSE', 'FALSE', 'database name specified in CREATE DATABASE'),
 ('db_domain', 2, '', 'TRUE', 'FALSE', 'directory part of global database name stored with CREATE DATABASE'),
 ('instance_name', 2, NULL, 'FALSE', 'FALSE', 'instance name supported by the instance'),
 ('service_names', 2, NULL, 'FALSE', 'IMMEDIATE', 'service names supported by the instance'),
 ('user_dump_dest', 2, NULL, 'FALSE', 'IMMEDIATE', 'User process dump directory'),
 ('background_dump_dest', 2, NULL, 'FALSE', 'IMMEDIATE', 'Detached process dump directory'),
 ('core_dump_dest', 2, NULL, 'FALSE', 'IMMEDIATE', 'Core dump directory'),
 ('max_dump_file_size', 2, 'UNLIMITED', 'TRUE', 'IMMEDIATE', 'Maximum size (blocks) of dump file'),
 ('job_queue_processes', 3, '10', 'FALSE', 'IMMEDIATE', 'number of job queue slave processes'),
 ('log_archive_start', 1, 'FALSE', 'TRUE', 'FALSE', 'start archival process on SGA initialization'),
 ('log_archive_dest', 2, '', 'TRUE', 'IMMEDIATE', 'archival destination text string'),
 ('log_archive_format', 2, '%t_%s_%r.dbf', 'TRUE', 'FALSE', 'archival destination format'),
 ('processes', 3, NULL, 'FALSE', 'FALSE', 'user processes'),
 ('sessions', 3, NULL, 'FALSE', 'FALSE', 'user and system sessions'),
 ('open_cursors', 3, '300', 'FALSE', 'IMMEDIATE', 'max # cursors per session'),
 ('sort_area_size', 3, '65536', 'TRUE', 'DEFERRED', 'size of in-memory sort work area'),
 ('optimizer_mode', 2, 'CHOOSE', 'FALSE', 'IMMEDIATE', 'optimizer mode'),
 ('timed_statistics', 1, 'TRUE', 'TRUE', 'IMMEDIATE', 'maintain internal timing statistics'),
 ('sql_trace', 1, 'FALSE', 'TRUE', 'IMMEDIATE', 'enable SQL trace'),
 ('nls_language', 2, 'AMERICAN', 'TRUE', 'FALSE', 'NLS language name'),
 ('nls_territory', 2, 'AMERICA', 'TRUE', 'FALSE', 'NLS territory name'),
 ('nls_date_format', 2, 'DD.MM.YYYY', 'FALSE', 'FALSE', 'NLS Oracle date format'),
 ('undo_management', 2, 'MANUAL', 'TRUE', 'FALSE', 'instance runs in SMU mode if TRUE, else in RBU mode'),
 ('rollback_segments', 2, 'RBS01, RBS02, RBS03, RBS04', 'FALSE', 'FALSE', 'undo segment list'),
 ('remote_login_passwordfile', 2, 'EXCLUSIVE', 'FALSE', 'FALSE', 'password file usage parameter'),
 ('db_files', 3, '200', 'TRUE', 'FALSE', 'max allowable # db files'),
 ('control_files', 2, NULL, 'FALSE', 'FALSE', 'control file names list');

-- The instance folder (the parent of the data directory); read at build time by
-- the superuser, so that ordinary users need no right on data_directory.
CREATE TABLE sys.ora_instance_info (
    instance_dir varchar(512) NOT NULL,
    started      timestamptz NOT NULL DEFAULT now()
);
INSERT INTO sys.ora_instance_info (instance_dir)
VALUES (regexp_replace(current_setting('data_directory'), '/[^/]+/?$', ''));

CREATE FUNCTION sys.ora_parameter_value(p_name text, p_value text) RETURNS text
LANGUAGE sql STABLE
RETURN CASE
    WHEN p_value IS NOT NULL THEN p_value
    WHEN p_name IN ('db_name', 'instance_name', 'service_names') THEN upper(current_database())
    WHEN p_name = 'user_dump_dest' THEN (SELECT instance_dir FROM sys.ora_instance_info) || '/udump'
    WHEN p_name = 'background_dump_dest' THEN (SELECT instance_dir FROM sys.ora_instance_info) || '/bdump'
    WHEN p_name = 'core_dump_dest' THEN (SELECT instance_dir FROM sys.ora_instance_info) || '/cdump'
    WHEN p_name = 'control_files' THEN (SELECT instance_dir FROM sys.ora_instance_info) || '/data/global/pg_control'
    WHEN p_name = 'processes' THEN current_setting('max_connections')
    WHEN p_name = 'sessions' THEN ((current_setting('max_connections')::int * 11) / 10 + 5)::text
    END;

-- Oracle's parameters first, then PostgreSQL's own settings under their names.
CREATE VIEW sys."v$parameter" AS
SELECT row_number() OVER (ORDER BY src, name)::integer AS num, name, type, value, display_value, isdefault,
       isses_modifiable, issys_modifiable, 'FALSE'::varchar(5) AS isinstance_modifiable, ismodified,
       'FALSE'::varchar(5) AS isadjusted, 'FALSE'::varchar(5) AS isdeprecated, description,
       NULL::varchar(255) AS update_comment
  FROM (SELECT 1 AS src, p.name::varchar(80) AS name, p.type,
               sys.ora_parameter_value(p.name, coalesce(nullif(current_setting('tavo_nls.' || p.name, true), ''),
                                                        p.value))::varchar(512) AS value,
               sys.ora_parameter_value(p.name, coalesce(nullif(current_setting('tavo_nls.' || p.name, true), ''),
                                                        p.value))::varchar(512) AS display_value,
               p.isdefault, 'FALSE'::varchar(5) AS isses_modifiable, p.issys_modifiable, p.ismodified,
               p.description::varchar(255) AS description
          FROM sys.ora_parameter p
        UNION ALL
        SELECT 2, s.name::varchar(80),
               CASE s.vartype WHEN 'bool' THEN 1 WHEN 'integer' THEN 3 WHEN 'real' THEN 3 ELSE 2 END,
               s.setting::varchar(512),
               (s.setting || coalesce(s.unit, ''))::varchar(512),
               (CASE WHEN s.source = 'default' THEN 'TRUE' ELSE 'FALSE' END)::varchar(9),
               (CASE WHEN s.context = 'user' THEN 'TRUE' ELSE 'FALSE' END)::varchar(5),
               (CASE WHEN s.context IN ('sighup', 'superuser', 'user') THEN 'IMMEDIATE' ELSE 'FALSE' END)::varchar(9),
               'FALSE'::varchar(10), s.short_desc::varchar(255)
          FROM pg_settings s
         WHERE NOT EXISTS (SELECT FROM sys.ora_parameter p WHERE p.name = s.name)
           -- The stand-in's own settings (ALTER SESSION values, user attributes).
           AND s.name NOT LIKE 'tavo%.%') x;
COMMENT ON VIEW sys."v$parameter" IS 'Oracle parameters from sys.ora_parameter (a value the session set with ALTER SESSION first), then PostgreSQL''s pg_settings';

CREATE VIEW sys."v$instance" AS
SELECT 1::integer                                          AS instance_number,
       upper(current_database())::varchar(16)              AS instance_name,
       'localhost'::varchar(64)                          AS host_name,
       '10.2.0.1.0'::varchar(17)                           AS version,
       pg_postmaster_start_time()::timestamp(0)            AS startup_time,
       'OPEN'::varchar(12)                                 AS status,
       'NO'::varchar(3)                                    AS parallel,
       1::integer                                          AS "thread#",
       'STOPPED'::varchar(7)                               AS archiver,
       'NO'::varchar(3)                                    AS log_switch_wait,
       (CASE WHEN has_database_privilege('public', current_database(), 'CONNECT')
             THEN 'ALLOWED' ELSE 'RESTRICTED' END)::varchar(10) AS logins,
       'NO'::varchar(3)                                    AS shutdown_pending,
       'ACTIVE'::varchar(17)                               AS database_status,
       'PRIMARY_INSTANCE'::varchar(18)                     AS instance_role,
       'NORMAL'::varchar(9)                                AS active_state;

CREATE VIEW sys."v$database" AS
SELECT d.oid::bigint                                       AS dbid,
       upper(d.datname)::varchar(9)                        AS name,
       (SELECT started FROM sys.ora_instance_info)::timestamp(0) AS created,
       'NOARCHIVELOG'::varchar(12)                         AS log_mode,
       'READ WRITE'::varchar(10)                           AS open_mode,
       'PRIMARY'::varchar(16)                              AS database_role,
       'Linux x86 64-bit'::varchar(101)                    AS platform_name,
       0::bigint                                           AS "checkpoint_change#"
  FROM pg_database d
 WHERE d.datname = current_database();

-- Rollback segments: no counterpart in PostgreSQL (MVCC has no undo segments).
CREATE TABLE sys.ora_rollback_segment (
    usn             integer PRIMARY KEY,
    segment_name    varchar(30) NOT NULL UNIQUE,
    owner           varchar(6) NOT NULL DEFAULT 'PUBLIC',
    tablespace_name varchar(30) NOT NULL DEFAULT 'RBS',
    initial_extent  bigint NOT NULL DEFAULT 524288,
    next_extent     bigint NOT NULL DEFAULT 524288,
    min_extents     integer NOT NULL DEFAULT 2,
    max_extents     integer NOT NULL DEFAULT 32765,
    optimal         bigint,
    status          varchar(16) NOT NULL DEFAULT 'OFFLINE' CHECK (status IN ('ONLINE', 'OFFLINE')),
    writes          bigint NOT NULL DEFAULT 0,
    gets            bigint NOT NULL DEFAULT 0
);
COMMENT ON TABLE sys.ora_rollback_segment IS 'Rollback segment catalog (no PostgreSQL counterpart); ALTER ROLLBACK SEGMENT changes it';
INSERT INTO sys.ora_rollback_segment (usn, segment_name, owner, tablespace_name, status, optimal) VALUES
 (0, 'SYSTEM', 'SYS', 'SYSTEM', 'ONLINE', NULL),
 (1, 'RBS01', 'PUBLIC', 'RBS', 'ONLINE', 4194304),
 (2, 'RBS02', 'PUBLIC', 'RBS', 'ONLINE', 4194304),
 (3, 'RBS03', 'PUBLIC', 'RBS', 'ONLINE', 4194304),
 (4, 'RBS04', 'PUBLIC', 'RBS', 'ONLINE', 4194304),
 (5, 'LARGERB', 'PUBLIC', 'RBS', 'OFFLINE', NULL);
UPDATE sys.ora_rollback_segment SET initial_extent = 52428800, next_extent = 52428800 WHERE segment_name = 'LARGERB';

CREATE VIEW sys.dba_rollback_segs AS
SELECT segment_name, owner, tablespace_name, usn AS segment_id, 2::integer AS file_id,
       (usn * 128 + 2)::integer AS block_id, initial_extent, next_extent, min_extents, max_extents,
       0::integer AS pct_increase, status, NULL::integer AS instance_num, 2::integer AS relative_fno
  FROM sys.ora_rollback_segment;
COMMENT ON VIEW sys.dba_rollback_segs IS 'From the rollback segment catalog sys.ora_rollback_segment';

-- Like Oracle's, V$ROLLNAME and V$ROLLSTAT list the online segments only.
CREATE VIEW sys."v$rollname" AS
SELECT usn, segment_name AS name FROM sys.ora_rollback_segment WHERE status = 'ONLINE';

CREATE VIEW sys."v$rollstat" AS
SELECT usn, 0::bigint AS latch, min_extents::bigint AS extents, min_extents * initial_extent AS rssize,
       writes, 0::bigint AS xacts, gets, 0::bigint AS waits, optimal AS optsize,
       min_extents * initial_extent AS hwmsize, 0::bigint AS shrinks, 0::bigint AS wraps, 0::bigint AS extends,
       0::bigint AS aveshrink, 0::bigint AS aveactive, 'ONLINE'::varchar(15) AS status,
       0::bigint AS curext, 0::bigint AS curblk
  FROM sys.ora_rollback_segment WHERE status = 'ONLINE';

GRANT SELECT ON sys."v$parameter", sys."v$instance", sys."v$database", sys.dba_rollback_segs,
                sys."v$rollname", sys."v$rollstat" TO select_catalog_role, ora_priv_select_any_dictionary;
