-- Dictionary views over PostgreSQL's catalogs: ALL_/DBA_/USER_ OBJECTS, TABLES,
-- TAB_COLUMNS, DB_LINKS. Oracle schemas are the schemas of Oracle users and the
-- package schemas owner$pkg (shown as the owner's PACKAGE and PACKAGE BODY).
-- Names are shown upper case. ALL_ views show what the caller owns or has a right
-- on; DBA_ views everything (SELECT_CATALOG_ROLE); USER_ views the caller's own.
SET search_path = sys, oracle, public, pg_catalog;

-- Creation and last DDL time of each object, kept by an event trigger
-- (PostgreSQL records neither).
CREATE TABLE sys.ora_object_time (
    classid       oid NOT NULL,
    objid         oid NOT NULL,
    created       timestamptz NOT NULL,
    last_ddl_time timestamptz NOT NULL,
    PRIMARY KEY (classid, objid)
);
COMMENT ON TABLE sys.ora_object_time IS 'CREATED and LAST_DDL_TIME of objects (no PostgreSQL counterpart), kept by the event trigger ora_ddl_times';

CREATE FUNCTION sys.ora_track_ddl() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    r record;
    v_now timestamptz := clock_timestamp();
BEGIN
    FOR r IN SELECT DISTINCT classid, objid FROM pg_event_trigger_ddl_commands() WHERE objid IS NOT NULL LOOP
        INSERT INTO sys.ora_object_time AS t (classid, objid, created, last_ddl_time)
        VALUES (r.classid, r.objid, v_now, v_now)
        ON CONFLICT (classid, objid) DO UPDATE SET last_ddl_time = v_now;
    END LOOP;
END
$$;
CREATE EVENT TRIGGER ora_ddl_times ON ddl_command_end EXECUTE FUNCTION sys.ora_track_ddl();

-- Oracle schemas: (schema oid, owner name upper case, package name or NULL).
CREATE VIEW sys.ora_schemas AS
SELECT n.oid AS nspoid, n.nspname, upper(n.nspname)::varchar(30) AS owner, NULL::varchar(30) AS package
  FROM pg_namespace n
 WHERE sys.ora_is_user(n.nspname)
UNION ALL
SELECT n.oid, n.nspname, upper(split_part(n.nspname, '$', 1))::varchar(30), upper(substr(n.nspname, strpos(n.nspname, '$') + 1))::varchar(30)
  FROM pg_namespace n
 WHERE n.nspname LIKE '%$%' AND sys.ora_is_user(split_part(n.nspname, '$', 1)::name);

-- Oracle's type name, length, precision and scale of a PostgreSQL column type.
CREATE FUNCTION sys.ora_type(p_type oid, p_typmod integer,
                             OUT data_type varchar, OUT data_length bigint, OUT data_precision bigint,
                             OUT data_scale bigint)
LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN t.typname IN ('varchar', 'varchar2', 'nvarchar2') THEN 'VARCHAR2'
            WHEN t.typname = 'bpchar' THEN 'CHAR'
            WHEN t.typname IN ('numeric', 'int2', 'int4', 'int8', 'number') THEN 'NUMBER'
            WHEN t.typname IN ('float4', 'float8') THEN 'FLOAT'
            WHEN t.typname = 'timestamp' AND p_typmod = 0 THEN 'DATE'
            WHEN t.typname IN ('timestamp', 'timestamptz') THEN 'TIMESTAMP(' || CASE WHEN p_typmod >= 0 THEN p_typmod ELSE 6 END || ')'
            WHEN t.typname = 'date' THEN 'DATE'
            WHEN t.typname IN ('clob', 'nclob', 'blob', 'raw', 'long') THEN upper(t.typname)
            WHEN t.typname = 'text' THEN 'LONG'
            WHEN t.typname = 'bytea' THEN 'BLOB'
            WHEN t.typname = 'tid' THEN 'ROWID'
            WHEN t.typname = 'bool' THEN 'VARCHAR2'
            ELSE upper(t.typname) END,
       CASE WHEN t.typname IN ('varchar', 'bpchar', 'varchar2', 'nvarchar2') THEN CASE WHEN p_typmod > 4 THEN p_typmod - 4 ELSE 4000 END
            WHEN t.typname IN ('numeric', 'int2', 'int4', 'int8', 'number') THEN 22
            WHEN (t.typname = 'timestamp' AND p_typmod = 0) OR t.typname = 'date' THEN 7
            WHEN t.typname IN ('timestamp', 'timestamptz') THEN 11
            WHEN t.typname IN ('float4', 'float8') THEN 22
            WHEN t.typname IN ('text', 'bytea', 'clob', 'blob', 'long') THEN CASE WHEN t.typname = 'text' THEN 0 ELSE 4000 END
            WHEN t.typname = 'bool' THEN 5
            ELSE greatest(t.typlen, 0) END,
       CASE WHEN t.typname = 'numeric' AND p_typmod >= 4 THEN ((p_typmod - 4) >> 16) & 65535
            WHEN t.typname = 'int2' THEN 5 WHEN t.typname = 'int4' THEN 10 WHEN t.typname = 'int8' THEN 19
            WHEN t.typname = 'float8' THEN 126 WHEN t.typname = 'float4' THEN 63 END,
       CASE WHEN t.typname = 'numeric' AND p_typmod >= 4 THEN (p_typmod - 4) & 65535
            WHEN t.typname IN ('int2', 'int4', 'int8') THEN 0 END
  FROM pg_type t
 WHERE t.oid = (SELECT CASE WHEN b.typtype = 'd' AND b.typname NOT IN ('clob', 'nclob', 'blob', 'raw', 'long', 'varchar2', 'nvarchar2', 'number')
                            THEN b.typbasetype ELSE b.oid END
                  FROM pg_type b WHERE b.oid = p_type)
$$;

-- Every object PostgreSQL holds in the Oracle schemas, with its status and the
-- caller's access.
CREATE VIEW sys.ora_pg_objects AS
SELECT s.owner, upper(c.relname)::varchar(128) AS object_name, c.oid::bigint AS object_id,
       (CASE c.relkind WHEN 'r' THEN 'TABLE' WHEN 'p' THEN 'TABLE' WHEN 'v' THEN 'VIEW'
                       WHEN 'm' THEN 'MATERIALIZED VIEW' WHEN 'S' THEN 'SEQUENCE' WHEN 'i' THEN 'INDEX'
                       WHEN 'f' THEN 'TABLE' END)::varchar(19) AS object_type,
       'pg_class'::regclass::oid AS classid, c.oid AS objid, c.relnamespace AS nspoid,
       (c.relpersistence = 't') AS temporary,
       (pg_has_role(c.relowner, 'USAGE')
        OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')
        OR (c.relkind = 'S' AND has_sequence_privilege(c.oid, 'USAGE, SELECT'))
        OR (c.relkind = 'i' AND EXISTS (SELECT FROM pg_index x WHERE x.indexrelid = c.oid
                                         AND has_table_privilege(x.indrelid, 'SELECT')))) AS accessible,
       'VALID'::varchar(7) AS status
  FROM pg_class c JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'S', 'i', 'f')
UNION ALL
SELECT s.owner, upper(p.proname)::varchar(128), p.oid::bigint,
       (CASE WHEN p.prokind = 'p' OR p.prorettype = 'void'::regtype THEN 'PROCEDURE' ELSE 'FUNCTION' END)::varchar(19),
       'pg_proc'::regclass::oid, p.oid, p.pronamespace, false,
       pg_has_role(p.proowner, 'USAGE') OR has_function_privilege(p.oid, 'EXECUTE'), 'VALID'
  FROM pg_proc p JOIN sys.ora_schemas s ON s.nspoid = p.pronamespace AND s.package IS NULL
 WHERE p.prokind IN ('f', 'p') AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype)
UNION ALL
SELECT s.owner, s.package::varchar(128), s.nspoid::bigint, k.kind::varchar(19),
       'pg_namespace'::regclass::oid, s.nspoid, s.nspoid, false,
       pg_has_role(n.nspowner, 'USAGE')
       OR EXISTS (SELECT FROM pg_proc p WHERE p.pronamespace = s.nspoid AND has_function_privilege(p.oid, 'EXECUTE')),
       'VALID'
  FROM sys.ora_schemas s JOIN pg_namespace n ON n.oid = s.nspoid
 CROSS JOIN (VALUES ('PACKAGE'), ('PACKAGE BODY')) AS k(kind)
 WHERE s.package IS NOT NULL
UNION ALL
SELECT s.owner, upper(t.tgname)::varchar(128), t.oid::bigint, 'TRIGGER'::varchar(19),
       'pg_trigger'::regclass::oid, t.oid, c.relnamespace, false,
       pg_has_role(c.relowner, 'USAGE'), 'VALID'
  FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
  JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
 WHERE NOT t.tgisinternal;

-- Every object of the Oracle schemas. Later files add the objects of their own
-- catalogs (stored PL/SQL, ...) by replacing this view with the same columns;
-- DBA_/ALL_/USER_OBJECTS follow.
CREATE VIEW sys.ora_objects AS
SELECT owner, object_name, object_id, object_type, classid, objid, nspoid, temporary, accessible, status
  FROM sys.ora_pg_objects;

CREATE FUNCTION sys.ora_object_created(p_classid oid, p_objid oid) RETURNS timestamp
LANGUAGE sql STABLE
RETURN coalesce(
    (SELECT created FROM sys.ora_object_time WHERE classid = p_classid AND objid = p_objid),
    (SELECT started FROM sys.ora_instance_info))::timestamp(0);

-- Last DDL: the object's own, or for a package the latest of its routines.
CREATE FUNCTION sys.ora_object_ddl_time(p_classid oid, p_objid oid) RETURNS timestamp
LANGUAGE sql STABLE
RETURN coalesce(
    (SELECT max(t.last_ddl_time) FROM sys.ora_object_time t
      WHERE (t.classid = p_classid AND t.objid = p_objid)
         OR (p_classid = 'pg_namespace'::regclass::oid AND t.classid = 'pg_proc'::regclass::oid
             AND t.objid IN (SELECT oid FROM pg_proc WHERE pronamespace = p_objid))),
    (SELECT started FROM sys.ora_instance_info))::timestamp(0);

CREATE VIEW sys.dba_objects AS
SELECT o.owner, o.object_name, NULL::varchar(30) AS subobject_name, o.object_id,
       (CASE WHEN o.object_type IN ('TABLE', 'INDEX', 'MATERIALIZED VIEW') THEN o.object_id END) AS data_object_id,
       o.object_type,
       sys.ora_object_created(o.classid, o.objid) AS created,
       sys.ora_object_ddl_time(o.classid, o.objid) AS last_ddl_time,
       to_char(sys.ora_object_ddl_time(o.classid, o.objid), 'YYYY-MM-DD:HH24:MI:SS')::varchar(19) AS timestamp,
       o.status,
       (CASE WHEN o.temporary THEN 'Y' ELSE 'N' END)::varchar(1) AS temporary,
       'N'::varchar(1) AS generated, 'N'::varchar(1) AS secondary, o.accessible
  FROM sys.ora_objects o;

CREATE VIEW sys.all_objects AS
SELECT owner, object_name, subobject_name, object_id, data_object_id, object_type, created, last_ddl_time,
       timestamp, status, temporary, generated, secondary
  FROM sys.dba_objects WHERE accessible;

CREATE VIEW sys.user_objects AS
SELECT object_name, subobject_name, object_id, data_object_id, object_type, created, last_ddl_time,
       timestamp, status, temporary, generated, secondary
  FROM sys.dba_objects WHERE owner = upper(session_user);

-- Tables a script made ORGANIZATION INDEX: ordinary tables with their primary key,
-- shown as index-organized (IOT_TYPE). Dropped tables leave (ora_forget_iot).
CREATE TABLE sys.ora_iot (rel oid PRIMARY KEY);
GRANT SELECT ON sys.ora_iot TO PUBLIC;

-- CREATE TABLE ... ORGANIZATION INDEX, or with keys whose USING INDEX makes or names their
-- index: the translated statement (without the IOT clauses and those keys) runs with the
-- caller's rights; each such key is then added as ALTER TABLE ... ADD adds it
-- (sys.ora_add_key). An index-organized table must have its primary key, as Oracle wants
-- (ORA-25175 undoes the table).
CREATE FUNCTION sys.ora_create_table(p_statement text, p_ddl text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t text[] := sys.ora_tokens(p_statement);
    n integer := cardinality(t);
    i integer := 2;
    k integer;
    v_start integer;
    v_depth integer := 0;
    v_key boolean := false;
    v_named boolean := false;
    v_rel oid;
BEGIN
    EXECUTE p_ddl;
    WHILE t[i] IS NOT NULL AND t[i] <> 'TABLE' LOOP
        i := i + 1;
    END LOOP;
    SELECT rel, next INTO v_rel, i FROM sys.ora_table_at(t, i + 1);
    -- The out-of-line keys the translation left out (not the list's first item): USING
    -- INDEX followed by (CREATE INDEX ...) or a name, not by the index's attributes.
    k := i;
    IF t[i] = '(' THEN
        k := i + 1;
        v_start := k;
        WHILE k <= n LOOP
            IF v_depth = 0 AND t[k] IN (',', ')') THEN
                IF v_key AND v_named AND v_start > i + 1 THEN
                    PERFORM sys.ora_add_key(v_rel, t, v_start, k - 1);
                END IF;
                EXIT WHEN t[k] = ')';
                v_start := k + 1;
                v_key := false;
                v_named := false;
            ELSIF t[k] = '(' THEN
                v_depth := v_depth + 1;
            ELSIF t[k] = ')' THEN
                v_depth := v_depth - 1;
            ELSIF v_depth = 0 THEN
                IF k = v_start OR (k = v_start + 2 AND t[v_start] = 'CONSTRAINT') THEN
                    v_key := v_key OR (t[k] = 'PRIMARY' AND t[k + 1] = 'KEY') OR t[k] = 'UNIQUE';
                END IF;
                v_named := v_named OR (t[k] = 'USING' AND t[k + 1] = 'INDEX'
                    AND (t[k + 2] = '(' OR (sys.ora_ident(t[k + 2]) IS NOT NULL AND t[k + 2] NOT IN
                         ('TABLESPACE', 'PCTFREE', 'PCTUSED', 'INITRANS', 'MAXTRANS', 'STORAGE', 'FREELISTS',
                          'FREELIST', 'LOGGING', 'NOLOGGING', 'COMPUTE', 'COMPRESS', 'NOCOMPRESS', 'LOCAL',
                          'GLOBAL', 'ONLINE', 'REVERSE', 'NOREVERSE', 'NOSORT', 'SORT', 'PARALLEL', 'NOPARALLEL',
                          'ENABLE', 'DISABLE', 'VALIDATE', 'NOVALIDATE', 'DEFERRABLE', 'NOT', 'INITIALLY', 'RELY',
                          'NORELY'))));
            END IF;
            k := k + 1;
        END LOOP;
    END IF;
    -- ORGANIZATION INDEX after the list
    IF EXISTS (SELECT FROM generate_subscripts(t, 1) j WHERE j > k AND t[j] = 'ORGANIZATION' AND t[j + 1] = 'INDEX') THEN
        IF NOT EXISTS (SELECT FROM pg_constraint WHERE conrelid = v_rel AND contype = 'p') THEN
            PERFORM sys.ora_raise('25175', 'no PRIMARY KEY constraint found');
        END IF;
        PERFORM sys.ora_note_iot(v_rel);
    END IF;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_create_table(text, text) TO PUBLIC;

-- Records a table the caller just made index-organized.
CREATE FUNCTION sys.ora_note_iot(p_rel oid) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT pg_has_role(session_user, (SELECT relowner FROM pg_class WHERE oid = p_rel), 'USAGE') THEN
        RAISE EXCEPTION 'ORA-01031: insufficient privileges' USING ERRCODE = '42501';
    END IF;
    INSERT INTO sys.ora_iot (rel) VALUES (p_rel) ON CONFLICT DO NOTHING;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_note_iot(oid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_note_iot(oid) TO PUBLIC;

CREATE FUNCTION sys.ora_forget_iot() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM sys.ora_iot
     WHERE rel IN (SELECT objid FROM pg_event_trigger_dropped_objects()
                    WHERE classid = 'pg_class'::regclass AND objsubid = 0);
END
$$;
CREATE EVENT TRIGGER ora_forget_iot ON sql_drop EXECUTE FUNCTION sys.ora_forget_iot();

CREATE VIEW sys.dba_tables AS
SELECT s.owner, upper(c.relname)::varchar(30) AS table_name,
       (CASE WHEN c.reltablespace = 0
             THEN coalesce(sys.ora_role_setting(c.relowner, 'tavo.default_tablespace'), 'USERS')
             ELSE (SELECT upper(spcname) FROM pg_tablespace WHERE oid = c.reltablespace) END)::varchar(30) AS tablespace_name,
       NULL::varchar(30) AS cluster_name, NULL::varchar(30) AS iot_name, 'VALID'::varchar(8) AS status,
       10::bigint AS pct_free, 40::bigint AS pct_used, 1::bigint AS ini_trans, 255::bigint AS max_trans,
       65536::bigint AS initial_extent, 1048576::bigint AS next_extent, 1::bigint AS min_extents,
       2147483645::bigint AS max_extents, 0::bigint AS pct_increase, 1::bigint AS freelists,
       1::bigint AS freelist_groups, (CASE WHEN c.relpersistence = 'u' THEN 'NO' ELSE 'YES' END)::varchar(3) AS logging,
       'N'::varchar(1) AS backed_up,
       -- Statistics are those of ANALYZE TABLE only (its catalog fills them in, 460): PostgreSQL's
       -- automatic analyze must not make a table look analysed.
       NULL::bigint AS num_rows, NULL::bigint AS blocks,
       NULL::bigint AS empty_blocks, NULL::bigint AS avg_space, NULL::bigint AS chain_cnt, NULL::bigint AS avg_row_len,
       '1'::varchar(10) AS degree, '1'::varchar(10) AS instances, 'N'::varchar(5) AS cache,
       'ENABLED'::varchar(8) AS table_lock,
       NULL::timestamp(0) AS last_analyzed,
       (CASE WHEN c.relkind = 'p' THEN 'YES' ELSE 'NO' END)::varchar(3) AS partitioned,
       (CASE WHEN EXISTS (SELECT FROM sys.ora_iot i WHERE i.rel = c.oid) THEN 'IOT' END)::varchar(12) AS iot_type,
       (CASE WHEN c.relpersistence = 't' THEN 'Y' ELSE 'N' END)::varchar(1) AS temporary,
       'N'::varchar(1) AS secondary, 'NO'::varchar(3) AS nested, 'DEFAULT'::varchar(7) AS buffer_pool,
       'DISABLED'::varchar(8) AS row_movement, 'NO'::varchar(3) AS global_stats, 'NO'::varchar(3) AS user_stats,
       'NO'::varchar(3) AS monitoring, 'DISABLED'::varchar(8) AS dependencies, 'DISABLED'::varchar(8) AS compression,
       'NO'::varchar(3) AS dropped,
       (pg_has_role(c.relowner, 'USAGE')
        OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')) AS accessible
  FROM pg_class c
  JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
 WHERE c.relkind IN ('r', 'p');

CREATE VIEW sys.all_tables AS
SELECT owner, table_name, tablespace_name, cluster_name, iot_name, status, pct_free, pct_used, ini_trans,
       max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists,
       freelist_groups, logging, backed_up, num_rows, blocks, empty_blocks, avg_space, chain_cnt, avg_row_len,
       degree, instances, cache, table_lock, last_analyzed, partitioned, iot_type, temporary, secondary, nested,
       buffer_pool, row_movement, global_stats, user_stats, monitoring, dependencies, compression, dropped
  FROM sys.dba_tables WHERE accessible;

CREATE VIEW sys.user_tables AS
SELECT table_name, tablespace_name, cluster_name, iot_name, status, pct_free, pct_used, ini_trans,
       max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase, freelists,
       freelist_groups, logging, backed_up, num_rows, blocks, empty_blocks, avg_space, chain_cnt, avg_row_len,
       degree, instances, cache, table_lock, last_analyzed, partitioned, iot_type, temporary, secondary, nested,
       buffer_pool, row_movement, global_stats, user_stats, monitoring, dependencies, compression, dropped
  FROM sys.dba_tables WHERE owner = upper(session_user);

CREATE VIEW sys.dba_tab_columns AS
SELECT s.owner, upper(c.relname)::varchar(30) AS table_name, upper(a.attname)::varchar(30) AS column_name,
       ty.data_type::varchar(106) AS data_type, NULL::varchar(3) AS data_type_mod, NULL::varchar(30) AS data_type_owner,
       ty.data_length, ty.data_precision, ty.data_scale,
       (CASE WHEN a.attnotnull THEN 'N' ELSE 'Y' END)::varchar(1) AS nullable,
       a.attnum::bigint AS column_id,
       length(pg_get_expr(d.adbin, d.adrelid))::bigint AS default_length,
       pg_get_expr(d.adbin, d.adrelid) AS data_default,
       (CASE WHEN ps.n_distinct IS NULL THEN NULL WHEN ps.n_distinct >= 0 THEN ps.n_distinct
             ELSE -ps.n_distinct * greatest(c.reltuples, 0) END)::bigint AS num_distinct,
       ps.null_frac::numeric AS density,
       (ps.null_frac * greatest(c.reltuples, 0))::bigint AS num_nulls,
       NULL::timestamp(0) AS last_analyzed,
       (CASE WHEN ty.data_type IN ('VARCHAR2', 'CHAR') THEN 'CHAR_CS' END)::varchar(44) AS character_set_name,
       (CASE WHEN ty.data_type IN ('VARCHAR2', 'CHAR') THEN ty.data_length END) AS char_col_decl_length,
       ps.avg_width::bigint AS avg_col_len,
       (CASE WHEN ty.data_type IN ('VARCHAR2', 'CHAR') THEN ty.data_length ELSE 0 END) AS char_length,
       (CASE WHEN ty.data_type IN ('VARCHAR2', 'CHAR') THEN 'B' END)::varchar(1) AS char_used,
       (pg_has_role(c.relowner, 'USAGE') OR has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES')) AS accessible
  FROM pg_class c
  JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
  JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
  CROSS JOIN LATERAL sys.ora_type(a.atttypid, a.atttypmod) ty
  LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum
  LEFT JOIN pg_stats ps ON ps.schemaname = s.nspname AND ps.tablename = c.relname AND ps.attname = a.attname
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f');

CREATE VIEW sys.all_tab_columns AS
SELECT owner, table_name, column_name, data_type, data_type_mod, data_type_owner, data_length, data_precision,
       data_scale, nullable, column_id, default_length, data_default, num_distinct, density, num_nulls,
       last_analyzed, character_set_name, char_col_decl_length, avg_col_len, char_length, char_used
  FROM sys.dba_tab_columns WHERE accessible;

CREATE VIEW sys.user_tab_columns AS
SELECT table_name, column_name, data_type, data_type_mod, data_type_owner, data_length, data_precision,
       data_scale, nullable, column_id, default_length, data_default, num_distinct, density, num_nulls,
       last_analyzed, character_set_name, char_col_decl_length, avg_col_len, char_length, char_used
  FROM sys.dba_tab_columns WHERE owner = upper(session_user);

-- Database links: a catalog of the compat schema, filled when links are made.
CREATE TABLE sys.ora_db_link (
    owner    varchar(30) NOT NULL,
    db_link  varchar(128) NOT NULL,
    username varchar(30),
    host     varchar(2000),
    created  timestamp(0) NOT NULL DEFAULT localtimestamp(0),
    PRIMARY KEY (owner, db_link)
);
COMMENT ON TABLE sys.ora_db_link IS 'Database links (postgres_fdw servers) of the instance';
CREATE VIEW sys.dba_db_links AS SELECT owner, db_link, username, host, created FROM sys.ora_db_link;
CREATE VIEW sys.all_db_links AS
SELECT owner, db_link, username, host, created FROM sys.ora_db_link WHERE owner IN ('PUBLIC', upper(session_user));
CREATE VIEW sys.user_db_links AS
SELECT db_link, username, NULL::varchar(30) AS password, host, created FROM sys.ora_db_link WHERE owner = upper(session_user);

GRANT SELECT ON sys.all_objects, sys.user_objects, sys.all_tables, sys.user_tables, sys.all_tab_columns,
                sys.user_tab_columns, sys.all_db_links, sys.user_db_links TO PUBLIC;
GRANT SELECT ON sys.dba_objects, sys.dba_tables, sys.dba_tab_columns, sys.dba_db_links
             TO select_catalog_role, ora_priv_select_any_dictionary;
-- Read by the functions behind the views, which run with the caller's rights.
GRANT SELECT ON sys.ora_object_time, sys.ora_instance_info, sys.system_privilege_map TO PUBLIC;
