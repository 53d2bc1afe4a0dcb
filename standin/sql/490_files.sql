-- The cluster's own files as Oracle's: V$CONTROLFILE is pg_control (as the control_files
-- parameter names it), V$LOGFILE one group per WAL segment in pg_wal from the one in use on
-- (older ones a checkpoint may recycle under a new name at any moment; these it does not).
-- Their folders are the superuser's to read: the views read them through SECURITY DEFINER
-- functions.
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.ora_control_files(OUT status varchar(7), OUT name varchar(513)) RETURNS SETOF record
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT NULL::varchar(7), trim(f)::varchar(513)
      FROM unnest(string_to_array(sys.ora_parameter_value('control_files', NULL), ',')) f
$$;

CREATE FUNCTION sys.ora_wal_segments(OUT "group#" bigint, OUT member varchar(513)) RETURNS SETOF record
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT row_number() OVER (ORDER BY w.name), (current_setting('data_directory') || '/pg_wal/' || w.name)::varchar(513)
      FROM pg_ls_waldir() w
     WHERE w.name ~ '^[0-9A-F]{24}$' AND w.name >= pg_walfile_name(pg_current_wal_lsn())
$$;
REVOKE ALL ON FUNCTION sys.ora_control_files(), sys.ora_wal_segments() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_control_files(), sys.ora_wal_segments()
   TO select_catalog_role, ora_priv_select_any_dictionary;

CREATE VIEW sys."v$controlfile" AS
SELECT status, name, 'NO'::varchar(3) AS is_recovery_dest_file, 16384::bigint AS block_size,
       1::bigint AS file_size_blks
  FROM sys.ora_control_files();
COMMENT ON VIEW sys."v$controlfile" IS 'The cluster''s pg_control, as control_files names it';

CREATE VIEW sys."v$logfile" AS
SELECT "group#", NULL::varchar(7) AS status, 'ONLINE'::varchar(7) AS type, member,
       'NO'::varchar(3) AS is_recovery_dest_file
  FROM sys.ora_wal_segments();
COMMENT ON VIEW sys."v$logfile" IS 'One redo log group per WAL segment in pg_wal';

GRANT SELECT ON sys."v$controlfile", sys."v$logfile" TO select_catalog_role, ora_priv_select_any_dictionary;
