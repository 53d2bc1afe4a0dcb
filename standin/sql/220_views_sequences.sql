-- Views, materialized views, sequences and comments in Oracle's dictionary:
-- DBA_/ALL_/USER_ VIEWS, MVIEWS, SEQUENCES, TAB_COMMENTS, COL_COMMENTS, over
-- pg_class, pg_rewrite (through pg_get_viewdef), pg_sequence and pg_description.
SET search_path = sys, oracle, public, pg_catalog;

-- The query text of a view as PostgreSQL keeps it (deparsed, without the ";"),
-- with every table named with its owner, whatever the reader's search path.
CREATE FUNCTION sys.ora_view_text(p_view oid) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog, pg_temp
RETURN rtrim(btrim(pg_get_viewdef(p_view), E' \n'), ';');

CREATE VIEW sys.dba_views AS
SELECT s.owner, upper(c.relname)::varchar(30) AS view_name,
       length(sys.ora_view_text(c.oid))::bigint AS text_length,
       sys.ora_view_text(c.oid) AS text,
       NULL::bigint AS type_text_length, NULL::varchar(4000) AS type_text,
       NULL::bigint AS oid_text_length, NULL::varchar(4000) AS oid_text,
       NULL::varchar(30) AS view_type_owner, NULL::varchar(30) AS view_type, NULL::varchar(30) AS superview_name,
       (pg_has_role(c.relowner, 'USAGE') OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE')) AS accessible
  FROM pg_class c
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 WHERE c.relkind = 'v';

CREATE VIEW sys.all_views AS
SELECT owner, view_name, text_length, text, type_text_length, type_text, oid_text_length, oid_text,
       view_type_owner, view_type, superview_name
  FROM sys.dba_views WHERE accessible;

CREATE VIEW sys.user_views AS
SELECT view_name, text_length, text, type_text_length, type_text, oid_text_length, oid_text,
       view_type_owner, view_type, superview_name
  FROM sys.dba_views WHERE owner = upper(session_user);

-- Materialized views: refreshed on demand and completely (REFRESH MATERIALIZED VIEW).
CREATE VIEW sys.dba_mviews AS
SELECT s.owner, upper(c.relname)::varchar(30) AS mview_name, upper(c.relname)::varchar(30) AS container_name,
       sys.ora_view_text(c.oid) AS query,
       length(sys.ora_view_text(c.oid))::bigint AS query_len,
       'N'::varchar(1) AS updatable, NULL::varchar(30) AS update_log, NULL::varchar(30) AS master_rollback_seg,
       NULL::varchar(128) AS master_link, 'N'::varchar(1) AS rewrite_enabled,
       'NONE'::varchar(9) AS rewrite_capability, 'DEMAND'::varchar(6) AS refresh_mode,
       'COMPLETE'::varchar(8) AS refresh_method,
       (CASE WHEN c.relispopulated THEN 'IMMEDIATE' ELSE 'DEFERRED' END)::varchar(9) AS build_mode,
       'NO'::varchar(18) AS fast_refreshable, 'COMPLETE'::varchar(8) AS last_refresh_type,
       sys.ora_object_ddl_time('pg_class'::regclass::oid, c.oid) AS last_refresh_date,
       (CASE WHEN c.relispopulated THEN 'UNKNOWN' ELSE 'UNUSABLE' END)::varchar(19) AS staleness,
       'NA'::varchar(19) AS after_fast_refresh, 'N'::varchar(1) AS unknown_prebuilt,
       'VALID'::varchar(19) AS compile_state, 'N'::varchar(1) AS use_no_index,
       (pg_has_role(c.relowner, 'USAGE') OR has_table_privilege(c.oid, 'SELECT')) AS accessible
  FROM pg_class c
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 WHERE c.relkind = 'm';

CREATE VIEW sys.all_mviews AS
SELECT owner, mview_name, container_name, query, query_len, updatable, update_log, master_rollback_seg,
       master_link, rewrite_enabled, rewrite_capability, refresh_mode, refresh_method, build_mode,
       fast_refreshable, last_refresh_type, last_refresh_date, staleness, after_fast_refresh, unknown_prebuilt,
       compile_state, use_no_index
  FROM sys.dba_mviews WHERE accessible;

CREATE VIEW sys.user_mviews AS
SELECT owner, mview_name, container_name, query, query_len, updatable, update_log, master_rollback_seg,
       master_link, rewrite_enabled, rewrite_capability, refresh_mode, refresh_method, build_mode,
       fast_refreshable, last_refresh_type, last_refresh_date, staleness, after_fast_refresh, unknown_prebuilt,
       compile_state, use_no_index
  FROM sys.dba_mviews WHERE owner = upper(session_user);

-- Sequences. LAST_NUMBER is the next number the sequence gives (Oracle: the
-- last one written to disk, never below it); without a right to read the
-- sequence's state it is the start value.
CREATE VIEW sys.dba_sequences AS
SELECT s.owner AS sequence_owner, upper(c.relname)::varchar(30) AS sequence_name,
       q.seqmin::numeric AS min_value, q.seqmax::numeric AS max_value, q.seqincrement::numeric AS increment_by,
       (CASE WHEN q.seqcycle THEN 'Y' ELSE 'N' END)::varchar(1) AS cycle_flag,
       'N'::varchar(1) AS order_flag, q.seqcache::numeric AS cache_size,
       (CASE WHEN has_sequence_privilege(c.oid, 'SELECT, USAGE, UPDATE') AND pg_sequence_last_value(c.oid) IS NOT NULL
             THEN pg_sequence_last_value(c.oid) + q.seqincrement
             ELSE q.seqstart END)::numeric AS last_number,
       (pg_has_role(c.relowner, 'USAGE') OR has_sequence_privilege(c.oid, 'SELECT, USAGE, UPDATE')) AS accessible
  FROM pg_class c
  JOIN pg_sequence q ON q.seqrelid = c.oid
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 WHERE c.relkind = 'S';

CREATE VIEW sys.all_sequences AS
SELECT sequence_owner, sequence_name, min_value, max_value, increment_by, cycle_flag, order_flag, cache_size,
       last_number
  FROM sys.dba_sequences WHERE accessible;

CREATE VIEW sys.user_sequences AS
SELECT sequence_name, min_value, max_value, increment_by, cycle_flag, order_flag, cache_size, last_number
  FROM sys.dba_sequences WHERE sequence_owner = upper(session_user);

-- Comments: one row per table or view and per column of them, with or without a
-- comment, as Oracle has (tools join these rows to the columns).
CREATE VIEW sys.dba_tab_comments AS
SELECT s.owner, upper(c.relname)::varchar(30) AS table_name,
       (CASE WHEN c.relkind = 'v' THEN 'VIEW' ELSE 'TABLE' END)::varchar(11) AS table_type,
       obj_description(c.oid, 'pg_class')::varchar(4000) AS comments,
       (pg_has_role(c.relowner, 'USAGE')
        OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')) AS accessible
  FROM pg_class c
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f');

CREATE VIEW sys.all_tab_comments AS
SELECT owner, table_name, table_type, comments FROM sys.dba_tab_comments WHERE accessible;

CREATE VIEW sys.user_tab_comments AS
SELECT table_name, table_type, comments FROM sys.dba_tab_comments WHERE owner = upper(session_user);

CREATE VIEW sys.dba_col_comments AS
SELECT s.owner, upper(c.relname)::varchar(30) AS table_name, upper(a.attname)::varchar(30) AS column_name,
       col_description(c.oid, a.attnum)::varchar(4000) AS comments,
       (pg_has_role(c.relowner, 'USAGE') OR has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES')) AS accessible
  FROM pg_class c
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f');

CREATE VIEW sys.all_col_comments AS
SELECT owner, table_name, column_name, comments FROM sys.dba_col_comments WHERE accessible;

CREATE VIEW sys.user_col_comments AS
SELECT table_name, column_name, comments FROM sys.dba_col_comments WHERE owner = upper(session_user);

GRANT SELECT ON sys.all_views, sys.user_views, sys.all_mviews, sys.user_mviews, sys.all_sequences,
                sys.user_sequences, sys.all_tab_comments, sys.user_tab_comments, sys.all_col_comments,
                sys.user_col_comments TO PUBLIC;
GRANT SELECT ON sys.dba_views, sys.dba_mviews, sys.dba_sequences, sys.dba_tab_comments, sys.dba_col_comments
             TO select_catalog_role, ora_priv_select_any_dictionary;
