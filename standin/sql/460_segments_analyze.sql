-- Segments, LOBs, object sizes and ANALYZE TABLE statistics.
-- DBA_SEGMENTS lists the segments of sys.ora_segment_space (the same relations the free space
-- of a tablespace counts) with their real bytes. DBA_LOBS names each CLOB/BLOB column's LOB
-- segment (a table's TOAST store). DBA_OBJECT_SIZE measures the catalog's source, executable form
-- and errors of every object. ANALYZE TABLE ... ESTIMATE|COMPUTE|DELETE STATISTICS runs
-- PostgreSQL's ANALYZE and records Oracle's figures (pgstattuple) in a statistics catalog; where
-- the catalog has a table, DBA_TABLES and DBA_TAB_COLUMNS show its figures. ANALYZE TABLE ...
-- VALIDATE STRUCTURE [CASCADE] checks the table (and its B-tree indexes) with amcheck and lists
-- the rows it finds in the caller's INVALID_ROWS.
SET search_path = sys, oracle, public, pg_catalog;

CREATE SCHEMA IF NOT EXISTS pgst;
CREATE EXTENSION IF NOT EXISTS pgstattuple SCHEMA pgst;
CREATE SCHEMA IF NOT EXISTS amck;
CREATE EXTENSION IF NOT EXISTS amcheck SCHEMA amck;

-- Oracle's names of a table's LOB segment (SYS_LOB) and LOB index (SYS_IL): the table's object id
-- and the number of its first LOB column.
CREATE FUNCTION sys.ora_lob_name(p_prefix text, p_table oid) RETURNS varchar
LANGUAGE sql STABLE
RETURN (p_prefix || lpad(p_table::text, 10, '0') || 'C'
        || lpad(coalesce((SELECT min(a.attnum) FROM pg_attribute a
                           CROSS JOIN LATERAL sys.ora_type(a.atttypid, a.atttypmod) ty
                          WHERE a.attrelid = p_table AND a.attnum > 0 AND NOT a.attisdropped
                            AND ty.data_type IN ('CLOB', 'NCLOB', 'BLOB')), 0)::text, 5, '0')
        || '$$')::varchar(30);

CREATE VIEW sys.dba_segments AS
SELECT g.owner::varchar(30) AS owner,
       (CASE g.relkind WHEN 'l' THEN sys.ora_lob_name('SYS_LOB', g.table_oid)
                       WHEN 'L' THEN sys.ora_lob_name('SYS_IL', g.table_oid)
                       WHEN 'R' THEN g.relname::text
                       ELSE upper(g.relname) END)::varchar(81) AS segment_name,
       NULL::varchar(30) AS partition_name,
       (CASE g.relkind WHEN 'i' THEN 'INDEX' WHEN 'l' THEN 'LOBSEGMENT' WHEN 'L' THEN 'LOBINDEX'
                       WHEN 'R' THEN 'ROLLBACK' ELSE 'TABLE' END)::varchar(18) AS segment_type,
       g.tablespace_name::varchar(30) AS tablespace_name,
       (SELECT min(file_id) FROM sys.ora_data_file d WHERE d.tablespace_name = g.tablespace_name) AS header_file,
       2::bigint AS header_block,
       g.bytes::bigint AS bytes, div(g.bytes, sys.ora_block_size())::bigint AS blocks,
       (CASE WHEN g.bytes <= 65536 THEN 1 ELSE 1 + ceil((g.bytes - 65536) / 1048576.0) END)::bigint AS extents,
       65536::bigint AS initial_extent, 1048576::bigint AS next_extent, 1::bigint AS min_extents,
       2147483645::bigint AS max_extents, 0::bigint AS pct_increase, 1::bigint AS freelists,
       1::bigint AS freelist_groups,
       (SELECT min(file_id) FROM sys.ora_data_file d WHERE d.tablespace_name = g.tablespace_name) AS relative_fno,
       'DEFAULT'::varchar(7) AS buffer_pool
  FROM sys.ora_segment_space g;
COMMENT ON VIEW sys.dba_segments IS
    'Tables, indexes, LOB segments (TOAST stores) and their indexes of the Oracle schemas with real bytes (pg_relation_size), and the catalog rollback segments';

CREATE VIEW sys.dba_lobs AS
SELECT c.owner, c.table_name, c.column_name::varchar(4000) AS column_name,
       sys.ora_lob_name('SYS_LOB', t.oid) AS segment_name, sys.ora_lob_name('SYS_IL', t.oid) AS index_name,
       8192::bigint AS chunk, 10::bigint AS pctversion, NULL::bigint AS retention, NULL::bigint AS freepools,
       'NO'::varchar(10) AS cache, 'YES'::varchar(7) AS logging, 'YES'::varchar(3) AS in_row,
       'NO'::varchar(3) AS partitioned
  FROM sys.dba_tab_columns c
  JOIN sys.ora_schemas s ON s.owner = c.owner AND s.package IS NULL
  JOIN pg_class t ON t.relnamespace = s.nspoid AND upper(t.relname) = c.table_name AND t.relkind IN ('r', 'm')
 WHERE c.data_type IN ('CLOB', 'NCLOB', 'BLOB');
COMMENT ON VIEW sys.dba_lobs IS 'CLOB/BLOB columns as DBA_TAB_COLUMNS types them, with their table''s LOB segment (its TOAST store)';

-- SOURCE_SIZE: the source kept in the catalog (a view: its text); CODE_SIZE: the executable form
-- made from it (the PostgreSQL routines' bodies), 0 when there is none; ERROR_SIZE: its error
-- texts. PARSED_SIZE is a stated zero.
CREATE VIEW sys.dba_object_size AS
SELECT o.owner::varchar(30) AS owner, o.object_name AS name, o.object_type::varchar(19) AS type,
       (CASE WHEN u.obj IS NOT NULL AND u.type <> 'VIEW' THEN octet_length(u.source)
             WHEN o.object_type = 'VIEW' THEN coalesce(octet_length(coalesce(u.source, sys.ora_view_text(o.objid))), 0)
             ELSE 0 END)::bigint AS source_size,
       0::bigint AS parsed_size,
       (CASE WHEN u.obj IS NOT NULL AND u.type <> 'VIEW'
             THEN (SELECT coalesce(sum(octet_length(p.prosrc)), 0) FROM pg_proc p
                    WHERE p.oid = ANY (sys.ora_unit_routines(u.owner, u.name, u.type)::oid[]))
             WHEN o.classid = 'pg_proc'::regclass::oid
             THEN (SELECT octet_length(p.prosrc) FROM pg_proc p WHERE p.oid = o.objid)
             ELSE 0 END)::bigint AS code_size,
       (CASE WHEN u.obj IS NOT NULL
             THEN (SELECT coalesce(sum(octet_length(e.text)), 0) FROM sys.ora_unit_error e WHERE e.obj = u.obj)
             ELSE 0 END)::bigint AS error_size
  FROM sys.ora_objects o
  LEFT JOIN sys.ora_unit u ON o.classid = 'sys.ora_unit'::regclass::oid AND u.obj = o.objid::bigint;
COMMENT ON VIEW sys.dba_object_size IS
    'Sizes of every object from the stored-unit catalog and the PostgreSQL routines made from it; PARSED_SIZE is a stated zero';

GRANT SELECT ON sys.dba_segments, sys.dba_lobs, sys.dba_object_size TO select_catalog_role, ora_priv_select_any_dictionary;

-- ---------------------------------------------------------------------------------------
-- ANALYZE TABLE statistics

CREATE TABLE sys.ora_table_stats (
    relid         oid PRIMARY KEY,
    owner         varchar(30) NOT NULL,
    table_name    varchar(30) NOT NULL,
    num_rows      bigint,
    blocks        bigint,
    empty_blocks  bigint,
    avg_space     bigint,
    chain_cnt     bigint,
    avg_row_len   bigint,
    sample_size   bigint,
    last_analyzed timestamp(0)
);
COMMENT ON TABLE sys.ora_table_stats IS
    'Figures of ANALYZE TABLE (ESTIMATE/COMPUTE from pgstattuple; DELETE leaves a row without figures); EMPTY_BLOCKS and CHAIN_CNT are stated zeros';

-- The catalog row of a table, when it still names that very table. The views that call it decide
-- who sees which table; the catalog itself is read with the owner's rights.
CREATE FUNCTION sys.ora_table_stats_of(p_owner text, p_table text) RETURNS sys.ora_table_stats
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
RETURN (SELECT s FROM sys.ora_table_stats s JOIN pg_class c ON c.oid = s.relid AND upper(c.relname) = s.table_name
         WHERE s.owner = p_owner AND s.table_name = p_table);

GRANT EXECUTE ON FUNCTION sys.ora_table_stats_of(text, text) TO PUBLIC;

-- DBA_TABLES, DBA_TAB_COLUMNS and DBA_INDEXES keep their definitions; their statistics columns
-- are those of this catalog alone. PostgreSQL's own analyze (autovacuum's among them) must not
-- make a table look analysed, nor bring statistics back after DELETE STATISTICS: the figures
-- PostgreSQL keeps of columns and indexes show only while the table's catalog row is dated.
-- Each view is wrapped around its own query, so it keeps its columns and dependants.
DO $$
DECLARE
    v record;
    v_def text;
    v_cols text;
BEGIN
    FOR v IN SELECT * FROM (VALUES
        ('sys.dba_tables', 'owner', '{"num_rows": "(s.st).num_rows", "blocks": "(s.st).blocks",
            "empty_blocks": "(s.st).empty_blocks", "avg_space": "(s.st).avg_space", "chain_cnt": "(s.st).chain_cnt",
            "avg_row_len": "(s.st).avg_row_len", "last_analyzed": "(s.st).last_analyzed"}'::jsonb),
        ('sys.dba_tab_columns', 'owner', '{"num_distinct": null, "density": null, "num_nulls": null,
            "avg_col_len": null, "last_analyzed": "(s.st).last_analyzed"}'::jsonb),
        ('sys.dba_indexes', 'table_owner', '{"blevel": null, "leaf_blocks": null, "distinct_keys": null,
            "num_rows": null, "last_analyzed": "(s.st).last_analyzed"}'::jsonb)) x(view, owner_column, columns) LOOP
        v_def := rtrim(pg_get_viewdef(v.view::regclass), E'; \n');
        -- A column given no expression keeps PostgreSQL's figure while the table is analysed.
        SELECT string_agg(CASE WHEN v.columns ? a.attname
                               THEN format('(%s)::%s AS %I',
                                           coalesce(v.columns->>a.attname,
                                                    format('CASE WHEN (s.st).last_analyzed IS NOT NULL THEN b.%I END', a.attname)),
                                           format_type(a.atttypid, a.atttypmod), a.attname)
                               ELSE format('b.%I', a.attname) END, ', ' ORDER BY a.attnum)
          INTO v_cols
          FROM pg_attribute a WHERE a.attrelid = v.view::regclass AND a.attnum > 0 AND NOT a.attisdropped;
        EXECUTE format('CREATE OR REPLACE VIEW %s AS SELECT %s FROM (%s) b '
                       'CROSS JOIN LATERAL (SELECT sys.ora_table_stats_of(b.%I, b.table_name) AS st) s',
                       v.view, v_cols, v_def, v.owner_column);
    END LOOP;
END
$$;

-- The rows a validation finds go into the caller's INVALID_ROWS (in the caller's own schema, when
-- that table exists), as Oracle's do. The statement then fails with ORA-01498/01499, which would
-- roll back rows written in its own transaction; so they are written through a connection of
-- their own back to this database (dblink), which commits them at once. That connection logs on
-- as ora_invalid_rows_writer, whose password is derived from the instance superuser's (as the link
-- reader's is) and which may do nothing but call sys.ora_invalid_rows_put.
CREATE SCHEMA IF NOT EXISTS dbl;
CREATE EXTENSION IF NOT EXISTS dblink SCHEMA dbl;

CALL sys.ora_service_role('ora_invalid_rows_writer');

-- In the writer's session: the rows of one table into INVALID_ROWS of schema p_schema; how many.
CREATE FUNCTION sys.ora_invalid_rows_put(p_schema name, p_owner text, p_table text, p_rowids text[])
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_rel oid;
    v_rows integer;
BEGIN
    SELECT c.oid INTO v_rel FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname = p_schema AND upper(c.relname) = 'INVALID_ROWS' AND c.relkind IN ('r', 'p')
     ORDER BY c.relname LIMIT 1;
    IF NOT FOUND THEN
        RETURN 0;
    END IF;
    EXECUTE format('INSERT INTO %s (owner_name, table_name, head_rowid, analyze_timestamp) '
                   'SELECT $1, $2, r, localtimestamp(0) FROM unnest($3) r', v_rel::regclass)
        USING p_owner, p_table, p_rowids;
    GET DIAGNOSTICS v_rows = ROW_COUNT;
    RETURN v_rows;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_invalid_rows_put(name, text, text, text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_invalid_rows_put(name, text, text, text[]) TO ora_invalid_rows_writer;

-- The rows of table p_rel found invalid, written for the caller through the writer's connection.
-- The list is a by-product: when it cannot be written the validation's own error still comes.
CREATE FUNCTION sys.ora_invalid_rows_record(p_rel oid, p_rowids text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_caller name := sys.ora_caller();
    v_schema name;
    v_owner text;
    v_table text;
    v_conn text;
BEGIN
    IF coalesce(cardinality(p_rowids), 0) = 0 THEN
        RETURN;
    END IF;
    v_schema := CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE v_caller END;
    SELECT s.owner, upper(c.relname) INTO v_owner, v_table
      FROM pg_class c JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
     WHERE c.oid = p_rel;
    -- A lock of this transaction that an INSERT waits for would leave the writer waiting for us
    -- while we wait for the writer (a wait no deadlock check sees): then nothing is written.
    IF EXISTS (SELECT FROM pg_locks l JOIN pg_class c ON c.oid = l.relation
                 JOIN pg_namespace n ON n.oid = c.relnamespace
                WHERE l.pid = pg_backend_pid() AND l.granted AND n.nspname = v_schema
                  AND upper(c.relname) = 'INVALID_ROWS'
                  AND l.mode IN ('ShareLock', 'ShareRowExclusiveLock', 'ExclusiveLock', 'AccessExclusiveLock')) THEN
        RETURN;
    END IF;
    SELECT string_agg(k || '=''' || replace(replace(v, '\', '\\'), '''', '\''') || '''', ' ') INTO v_conn
      FROM (VALUES ('host', split_part(current_setting('unix_socket_directories'), ',', 1)),
                   ('port', current_setting('port')),
                   ('dbname', current_database()::text),
                   ('user', 'ora_invalid_rows_writer'),
                   ('password', sys.ora_service_password('ora_invalid_rows_writer')),
                   ('application_name', 'ORACLE@INVALID_ROWS'),
                   ('options', '-c lock_timeout=10000')) AS p(k, v);
    PERFORM * FROM dbl.dblink(v_conn, format('SELECT sys.ora_invalid_rows_put(%L, %L, %L, %L)',
                                              v_schema, v_owner, v_table, p_rowids)) AS r(n integer);
EXCEPTION WHEN OTHERS THEN
    RAISE LOG 'INVALID_ROWS of % not written: %', v_caller, SQLERRM;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_invalid_rows_record(oid, text[]) FROM PUBLIC;

-- VALIDATE STRUCTURE [CASCADE] on PostgreSQL's amcheck. The table's heap is checked with
-- verify_heapam (a damaged tuple: ORA-01498); with CASCADE every B-tree index of the table is
-- checked against its rows with bt_index_check(heapallindexed) (a row its index does not hold,
-- e.g. after an IMMUTABLE function of an expression index changed: ORA-01499). The rows found go
-- into INVALID_ROWS (above) and are named in the error's detail too.
CREATE FUNCTION sys.ora_analyze_validate(v_rel_oid oid, p_cascade boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_rowids text[];
    v_problems bigint;
    v_index record;
    v_match text[];
BEGIN
    SELECT array_agg(DISTINCT format('(%s,%s)', blkno, offnum)) FILTER (WHERE offnum IS NOT NULL), count(*)
      INTO v_rowids, v_problems FROM amck.verify_heapam(v_rel_oid::regclass);
    IF v_problems > 0 THEN
        PERFORM sys.ora_invalid_rows_record(v_rel_oid, v_rowids);
        RAISE EXCEPTION USING MESSAGE = 'ORA-01498: block check failure - see trace file',
            DETAIL = 'ROWID ' || coalesce(array_to_string(v_rowids, ' '), ''), ERRCODE = 'XX002';
    END IF;
    IF NOT p_cascade THEN
        RETURN;
    END IF;
    FOR v_index IN
        SELECT i.indexrelid FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON a.oid = c.relam
         WHERE i.indrelid = v_rel_oid AND a.amname = 'btree' AND i.indisvalid ORDER BY c.relname
    LOOP
        v_match := NULL;
        BEGIN
            PERFORM amck.bt_index_check(v_index.indexrelid::regclass, true);
        EXCEPTION WHEN OTHERS THEN
            v_match := coalesce(regexp_match(SQLERRM, 'heap tuple \((\d+),(\d+)\)'), ARRAY[NULL, NULL]);
        END;
        IF v_match IS NOT NULL THEN
            IF v_match[1] IS NOT NULL THEN
                PERFORM sys.ora_invalid_rows_record(v_rel_oid, ARRAY[format('(%s,%s)', v_match[1], v_match[2])]);
            END IF;
            RAISE EXCEPTION USING MESSAGE = 'ORA-01499: table/index cross reference failure - see trace file',
                DETAIL = 'ROWID ' || coalesce(format('(%s,%s)', v_match[1], v_match[2]), ''), ERRCODE = 'XX002';
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_analyze_validate(oid, boolean) FROM PUBLIC;

-- ANALYZE TABLE [owner.]table ESTIMATE STATISTICS [SAMPLE n ROWS|PERCENT] | COMPUTE STATISTICS |
-- DELETE STATISTICS | VALIDATE STRUCTURE [CASCADE]. Other ANALYZE forms are refused.
CREATE FUNCTION sys.ora_analyze(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    i integer := 3;
    v_owner text;
    v_table text;
    v_rel pg_class;
    v_rel_oid oid;
    v_action text;
    v_rows bigint;
    v_len bigint;
    v_free bigint;
    v_pages bigint;
    v_bs bigint := sys.ora_block_size();
    v_cascade boolean := false;
BEGIN
    IF t[2] IS DISTINCT FROM 'TABLE' THEN
        PERFORM sys.ora_raise('01490', 'invalid ANALYZE command');
    END IF;
    IF t[4] = '.' THEN
        v_owner := sys.ora_ident(t[3]);
        v_table := sys.ora_ident(t[5]);
        i := 6;
    ELSE
        v_owner := upper(sys.ora_caller());
        v_table := sys.ora_ident(t[3]);
        i := 4;
    END IF;
    IF v_owner IS NULL OR v_table IS NULL THEN
        PERFORM sys.ora_raise('00903', 'invalid table name');
    END IF;
    IF t[i] IN ('ESTIMATE', 'COMPUTE', 'DELETE') AND t[i + 1] = 'STATISTICS' THEN
        v_action := t[i];
        i := i + 2;
        IF v_action = 'ESTIMATE' AND t[i] = 'SAMPLE' AND t[i + 1] ~ '^[0-9]+$' AND t[i + 2] IN ('ROWS', 'PERCENT') THEN
            i := i + 3;
        END IF;
    ELSIF t[i] = 'VALIDATE' AND t[i + 1] = 'STRUCTURE' THEN
        v_action := 'VALIDATE';
        i := i + 2;
        IF t[i] = 'CASCADE' THEN
            v_cascade := true;
            i := i + 1;
        END IF;
    END IF;
    IF v_action IS NULL OR i <= cardinality(t) THEN
        PERFORM sys.ora_raise('01490', 'invalid ANALYZE command');
    END IF;
    SELECT c.* INTO v_rel FROM pg_class c JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
     WHERE s.owner = v_owner AND (c.relname = v_table OR c.relname = lower(v_table)) AND c.relkind IN ('r', 'm', 'v', 'p')
     ORDER BY c.relname = v_table DESC LIMIT 1;
    IF NOT FOUND THEN
        PERFORM sys.ora_raise('00942', 'table or view does not exist', '42P01');
    END IF;
    SELECT c.oid INTO v_rel_oid FROM pg_class c WHERE c.relname = v_rel.relname AND c.relnamespace = v_rel.relnamespace;
    IF NOT (upper(sys.ora_caller()) = v_owner OR sys.ora_has_priv('ANALYZE ANY')) THEN
        IF has_table_privilege(sys.ora_caller(), v_rel_oid, 'SELECT') OR sys.ora_can_read_dictionary() THEN
            PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
        END IF;
        PERFORM sys.ora_raise('00942', 'table or view does not exist', '42P01');
    END IF;
    IF v_rel.relkind = 'v' THEN
        PERFORM sys.ora_raise('01702', 'a view is not appropriate here');
    END IF;
    IF v_action = 'VALIDATE' THEN
        PERFORM sys.ora_analyze_validate(v_rel_oid, v_cascade);
        RETURN;
    END IF;
    -- The catalog is a user catalog table (no ON CONFLICT): one row per table, made once.
    DELETE FROM sys.ora_table_stats WHERE relid = v_rel_oid;
    IF v_action = 'DELETE' THEN
        INSERT INTO sys.ora_table_stats (relid, owner, table_name) VALUES (v_rel_oid, v_owner, upper(v_rel.relname));
        RETURN;
    END IF;
    EXECUTE format('ANALYZE %s', v_rel_oid::regclass);
    IF v_action = 'COMPUTE' THEN
        SELECT tuple_count, tuple_len, free_space, div(table_len, v_bs)
          INTO v_rows, v_len, v_free, v_pages FROM pgst.pgstattuple(v_rel_oid);
    ELSE
        SELECT a.approx_tuple_len, a.approx_free_space, div(a.table_len, v_bs)
          INTO v_len, v_free, v_pages FROM pgst.pgstattuple_approx(v_rel_oid) a;
        SELECT greatest(reltuples, 0)::bigint INTO v_rows FROM pg_class WHERE oid = v_rel_oid;
    END IF;
    INSERT INTO sys.ora_table_stats (relid, owner, table_name, num_rows, blocks, empty_blocks, avg_space, chain_cnt,
                                     avg_row_len, sample_size, last_analyzed)
    VALUES (v_rel_oid, v_owner, upper(v_rel.relname), v_rows, v_pages, 0,
            CASE WHEN v_pages > 0 THEN div(v_free, v_pages) ELSE 0 END, 0,
            CASE WHEN v_rows > 0 THEN div(v_len, v_rows) ELSE 0 END, v_rows, localtimestamp(0));
END
$$;
REVOKE ALL ON FUNCTION sys.ora_analyze(text, text[]) FROM PUBLIC;

INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES ('ANALYZE', 'sys.ora_analyze(text, text[])');

-- The catalog goes with its tables.
CREATE FUNCTION sys.ora_table_stats_forget() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM sys.ora_table_stats s
     WHERE s.relid IN (SELECT objid FROM pg_event_trigger_dropped_objects() WHERE classid = 'pg_class'::regclass);
END
$$;
CREATE EVENT TRIGGER ora_table_stats_drops ON sql_drop EXECUTE FUNCTION sys.ora_table_stats_forget();

-- Dictionary state that only emulated DDL writes: no part of a user's transaction (the driver's
-- write check passes over user catalog tables).
ALTER TABLE sys.ora_table_stats SET (user_catalog_table = true);
