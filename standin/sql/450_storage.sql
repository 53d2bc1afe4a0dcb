-- Tablespaces, data files and the space of segments. PostgreSQL has tablespaces of its own,
-- but no status, contents, default storage or data files, and its statements cannot run inside
-- a function: the tablespaces and data files are catalog state here. The data files are real
-- (sparse) files in <instance>/oradata/<database>/, made and resized by the DDL through the
-- server module's sys.ora_data_file. Relations are placed in tablespaces by one rule
-- (sys.ora_relation_tablespace), and the free space of a tablespace is its files' bytes less the
-- bytes of the segments placed in it.
SET search_path = sys, oracle, public, pg_catalog;

CREATE TABLE sys.ora_tablespace (
    "ts#"           integer NOT NULL UNIQUE,
    tablespace_name varchar(30) PRIMARY KEY,
    status          varchar(9) NOT NULL DEFAULT 'ONLINE' CHECK (status IN ('ONLINE', 'OFFLINE', 'READ ONLY')),
    contents        varchar(9) NOT NULL DEFAULT 'PERMANENT' CHECK (contents IN ('PERMANENT', 'TEMPORARY')),
    initial_extent  bigint NOT NULL DEFAULT 65536,
    next_extent     bigint NOT NULL DEFAULT 65536,
    min_extents     bigint NOT NULL DEFAULT 1,
    max_extents     bigint NOT NULL DEFAULT 505,
    pct_increase    bigint NOT NULL DEFAULT 50,
    logging         varchar(9) NOT NULL DEFAULT 'LOGGING'
);
COMMENT ON TABLE sys.ora_tablespace IS
    'Tablespace catalog: status, contents and default storage are catalog state only (CREATE/ALTER/DROP TABLESPACE)';

-- file_name is the bare name of the file in <instance>/oradata/<database>/; the views add the folder.
CREATE TABLE sys.ora_data_file (
    file_id         integer PRIMARY KEY,
    file_name       varchar(255) NOT NULL UNIQUE,
    tablespace_name varchar(30) NOT NULL REFERENCES sys.ora_tablespace ON DELETE CASCADE,
    bytes           bigint NOT NULL,
    status          varchar(7) NOT NULL DEFAULT 'ONLINE' CHECK (status IN ('ONLINE', 'OFFLINE')),
    autoextensible  boolean NOT NULL DEFAULT false,
    increment_by    bigint NOT NULL DEFAULT 0,      -- blocks
    maxblocks       bigint NOT NULL DEFAULT 0,      -- blocks
    creation_time   timestamp(0) NOT NULL DEFAULT localtimestamp(0)
);
COMMENT ON TABLE sys.ora_data_file IS 'Data file catalog over the real files in <instance>/oradata/<database>/';

INSERT INTO sys.ora_tablespace ("ts#", tablespace_name, contents, initial_extent, next_extent, max_extents) VALUES
 (0, 'SYSTEM', 'PERMANENT', 16384, 16384, 505),
 (1, 'RBS', 'PERMANENT', 524288, 524288, 505),
 (2, 'TEMP', 'TEMPORARY', 1048576, 1048576, 505),
 (3, 'USERS', 'PERMANENT', 65536, 65536, 505),
 (4, 'DARV_PR', 'PERMANENT', 1048576, 1048576, 2147483645),
 (5, 'DARV_TEMP', 'TEMPORARY', 1048576, 1048576, 2147483645);
INSERT INTO sys.ora_data_file (file_id, file_name, tablespace_name, bytes, autoextensible, increment_by, maxblocks) VALUES
 (1, 'SYSTEM01.DBF', 'SYSTEM', 209715200, true, 1280, 4194302),
 (2, 'RBS01.DBF', 'RBS', 104857600, false, 0, 0),
 (3, 'TEMP01.DBF', 'TEMP', 52428800, false, 0, 0),
 (4, 'USERS01.DBF', 'USERS', 104857600, true, 1280, 4194302),
 (5, 'DARV_PR01.DBF', 'DARV_PR', 209715200, true, 1280, 4194302),
 (6, 'DARV_TEMP01.DBF', 'DARV_TEMP', 52428800, false, 0, 0);

-- The folder of this database's data files: oradata/<database>/ beside the cluster's data
-- directory (the server module's sys.ora_data_file makes the files there).
CREATE FUNCTION sys.ora_oradata_dir() RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
RETURN regexp_replace(current_setting('data_directory'), '/[^/]*$', '') || '/oradata/' || current_database();
GRANT EXECUTE ON FUNCTION sys.ora_oradata_dir() TO PUBLIC;

CREATE FUNCTION sys.ora_block_size() RETURNS bigint
LANGUAGE sql STABLE
RETURN coalesce((SELECT value::bigint FROM sys.ora_parameter WHERE name = 'db_block_size'), 8192);

-- The tablespace a relation is placed in: its own PostgreSQL tablespace when it has one, else
-- its owner's default tablespace (USERS when none is set).
CREATE FUNCTION sys.ora_relation_tablespace(p_owner oid, p_tablespace oid) RETURNS varchar
LANGUAGE sql STABLE
RETURN (CASE WHEN p_tablespace = 0
             THEN coalesce(sys.ora_role_setting(p_owner, 'tavo.default_tablespace'), 'USERS')
             ELSE (SELECT upper(spcname) FROM pg_tablespace WHERE oid = p_tablespace) END)::varchar(30);

-- Every segment of the Oracle schemas with its tablespace and bytes: tables, indexes, the
-- TOAST store of a table (its LOB segment) and that store's index, and the rollback segments.
CREATE VIEW sys.ora_segment_space AS
SELECT s.owner, c.oid AS relid, c.relname, c.relkind, NULL::oid AS table_oid,
       sys.ora_relation_tablespace(c.relowner, c.reltablespace) AS tablespace_name,
       pg_relation_size(c.oid) AS bytes
  FROM pg_class c JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
 WHERE c.relkind IN ('r', 'm', 'i')
UNION ALL
SELECT s.owner, t.oid, t.relname, 'l'::"char", c.oid,
       sys.ora_relation_tablespace(c.relowner, c.reltablespace), pg_relation_size(t.oid)
  FROM pg_class c JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
  JOIN pg_class t ON t.oid = c.reltoastrelid
 WHERE c.relkind IN ('r', 'm')
UNION ALL
SELECT s.owner, ti.oid, ti.relname, 'L'::"char", c.oid,
       sys.ora_relation_tablespace(c.relowner, c.reltablespace), pg_relation_size(ti.oid)
  FROM pg_class c JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
  JOIN pg_index x ON x.indrelid = c.reltoastrelid
  JOIN pg_class ti ON ti.oid = x.indexrelid
 WHERE c.relkind IN ('r', 'm')
UNION ALL
SELECT r.owner::varchar(30), NULL::oid, r.segment_name::name, 'R'::"char", NULL::oid,
       r.tablespace_name, r.min_extents * r.initial_extent
  FROM sys.ora_rollback_segment r;
COMMENT ON VIEW sys.ora_segment_space IS
    'Segments of the Oracle schemas by tablespace (relkind l: TOAST store, L: its index, R: rollback segment)';

CREATE VIEW sys.dba_tablespaces AS
SELECT t.tablespace_name, sys.ora_block_size() AS block_size, t.initial_extent, t.next_extent, t.min_extents,
       t.max_extents, t.pct_increase, 0::bigint AS min_extlen, t.status::varchar(9), t.contents::varchar(9),
       t.logging::varchar(9), 'NO'::varchar(3) AS force_logging, 'DICTIONARY'::varchar(10) AS extent_management,
       'USER'::varchar(9) AS allocation_type, 'NO'::varchar(3) AS plugged_in,
       'MANUAL'::varchar(6) AS segment_space_management, 'DISABLED'::varchar(8) AS def_tab_compression,
       'NOT APPLY'::varchar(11) AS retention, 'NO'::varchar(3) AS bigfile
  FROM sys.ora_tablespace t;
COMMENT ON VIEW sys.dba_tablespaces IS 'From the tablespace catalog sys.ora_tablespace';

CREATE VIEW sys.user_tablespaces AS
SELECT tablespace_name, block_size, initial_extent, next_extent, min_extents, max_extents, pct_increase,
       min_extlen, status, contents, logging, force_logging, extent_management, allocation_type,
       segment_space_management, def_tab_compression, retention, bigfile
  FROM sys.dba_tablespaces;

CREATE VIEW sys."v$tablespace" AS
SELECT t."ts#", t.tablespace_name AS name, 'YES'::varchar(3) AS included_in_database_backup,
       'NO'::varchar(3) AS bigfile, 'YES'::varchar(3) AS flashback_on
  FROM sys.ora_tablespace t;

CREATE VIEW sys.dba_data_files AS
SELECT (sys.ora_oradata_dir() || '/' || d.file_name)::varchar(513) AS file_name, d.file_id,
       d.tablespace_name, d.bytes, div(d.bytes, sys.ora_block_size())::bigint AS blocks, 'AVAILABLE'::varchar(9) AS status,
       d.file_id AS relative_fno, (CASE WHEN d.autoextensible THEN 'YES' ELSE 'NO' END)::varchar(3) AS autoextensible,
       d.maxblocks * sys.ora_block_size() AS maxbytes, d.maxblocks, d.increment_by,
       d.bytes - sys.ora_block_size() AS user_bytes, div(d.bytes, sys.ora_block_size())::bigint - 1 AS user_blocks,
       (CASE WHEN d.tablespace_name = 'SYSTEM' THEN 'SYSTEM' ELSE d.status END)::varchar(7) AS online_status
  FROM sys.ora_data_file d;
COMMENT ON VIEW sys.dba_data_files IS 'From the data file catalog sys.ora_data_file (real files in oradata)';

-- As Oracle's, the files of SYSTEM show the status SYSTEM.
CREATE VIEW sys."v$datafile" AS
SELECT d.file_id AS "file#", 0::bigint AS "creation_change#", d.creation_time, t."ts#", d.file_id AS "rfile#",
       (CASE WHEN d.tablespace_name = 'SYSTEM' THEN 'SYSTEM' ELSE d.status END)::varchar(7) AS status,
       (CASE WHEN t.status = 'READ ONLY' THEN 'READ ONLY' ELSE 'READ WRITE' END)::varchar(10) AS enabled,
       0::bigint AS "checkpoint_change#", d.creation_time AS checkpoint_time, d.bytes,
       div(d.bytes, sys.ora_block_size())::bigint AS blocks, d.bytes AS create_bytes, sys.ora_block_size() AS block_size,
       (sys.ora_oradata_dir() || '/' || d.file_name)::varchar(513) AS name
  FROM sys.ora_data_file d JOIN sys.ora_tablespace t USING (tablespace_name);
COMMENT ON VIEW sys."v$datafile" IS 'From the data file catalog sys.ora_data_file (real files in oradata)';

-- Free space: the segments' bytes of a tablespace fill its files in file number order; what is
-- left of each file is one free extent. A full file and a temporary tablespace have no row.
CREATE VIEW sys.dba_free_space AS
WITH used AS (
    SELECT tablespace_name, sum(bytes) AS bytes FROM sys.ora_segment_space GROUP BY tablespace_name
), files AS (
    SELECT d.*, coalesce(sum(d.bytes) OVER (PARTITION BY d.tablespace_name ORDER BY d.file_id
                                            ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS bytes_before
      FROM sys.ora_data_file d
)
SELECT f.tablespace_name, f.file_id, div(x.in_file, sys.ora_block_size()) + 2 AS block_id,
       (f.bytes - x.in_file)::bigint AS bytes, div(f.bytes - x.in_file, sys.ora_block_size())::bigint AS blocks,
       f.file_id AS relative_fno
  FROM files f
  JOIN sys.ora_tablespace t ON t.tablespace_name = f.tablespace_name
  LEFT JOIN used u ON u.tablespace_name = f.tablespace_name
 CROSS JOIN LATERAL (SELECT least(f.bytes, greatest(coalesce(u.bytes, 0) - f.bytes_before, 0)) AS in_file) x
 WHERE t.contents = 'PERMANENT' AND f.bytes - x.in_file > 0;
COMMENT ON VIEW sys.dba_free_space IS 'Data file bytes less the segments placed in the tablespace (sys.ora_segment_space)';

GRANT SELECT ON sys.dba_tablespaces, sys.dba_data_files, sys."v$datafile", sys.dba_free_space, sys."v$tablespace"
   TO select_catalog_role, ora_priv_select_any_dictionary;
GRANT SELECT ON sys.user_tablespaces TO PUBLIC;

-- ---------------------------------------------------------------------------------------
-- DDL

-- The bare catalog name of a file named in a statement: a bare name as it is, a path into this
-- database's data file folder without the folder; anything else as written (the file function
-- refuses it).
CREATE FUNCTION sys.ora_data_file_key(p_name text) RETURNS text
LANGUAGE sql STABLE
RETURN CASE WHEN p_name LIKE sys.ora_oradata_dir() || '/%'
            THEN substr(p_name, length(sys.ora_oradata_dir()) + 2) ELSE p_name END;

-- A size at t[i]: a whole number, optionally followed by K, M or G. Returns bytes and the
-- position after it.
CREATE FUNCTION sys.ora_size_at(t text[], i integer, OUT bytes bigint, OUT pos integer)
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF t[i] IS NULL OR t[i] !~ '^[0-9]{1,15}$' THEN
        PERFORM sys.ora_raise('02180', 'invalid option for CREATE TABLESPACE');
    END IF;
    bytes := t[i]::bigint;
    pos := i + 1;
    IF t[pos] IN ('K', 'M', 'G') THEN
        bytes := bytes * CASE t[pos] WHEN 'K' THEN 1024 WHEN 'M' THEN 1048576 ELSE 1073741824 END;
        pos := pos + 1;
    END IF;
END
$$;

-- A STORAGE ( ... ) clause at t[i] (the "(" token) into a jsonb of the items given: INITIAL,
-- NEXT (bytes), MINEXTENTS, MAXEXTENTS (UNLIMITED = 2147483645), PCTINCREASE, OPTIMAL (bytes or
-- JSON null for OPTIMAL NULL). Returns the position after ")".
CREATE FUNCTION sys.ora_storage_at(t text[], i integer, OUT items jsonb, OUT pos integer)
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    s record;
BEGIN
    items := '{}';
    IF t[i] IS DISTINCT FROM '(' THEN
        PERFORM sys.ora_raise('02143', 'invalid STORAGE option');
    END IF;
    pos := i + 1;
    WHILE t[pos] IS DISTINCT FROM ')' LOOP
        IF t[pos] IN ('INITIAL', 'NEXT') THEN
            s := sys.ora_size_at(t, pos + 1);
            items := items || jsonb_build_object(t[pos], s.bytes);
            pos := s.pos;
        ELSIF t[pos] = 'OPTIMAL' AND t[pos + 1] = 'NULL' THEN
            items := items || jsonb_build_object('OPTIMAL', NULL);
            pos := pos + 2;
        ELSIF t[pos] = 'OPTIMAL' THEN
            s := sys.ora_size_at(t, pos + 1);
            items := items || jsonb_build_object('OPTIMAL', s.bytes);
            pos := s.pos;
        ELSIF t[pos] = 'MAXEXTENTS' AND t[pos + 1] = 'UNLIMITED' THEN
            items := items || jsonb_build_object('MAXEXTENTS', 2147483645);
            pos := pos + 2;
        ELSIF t[pos] IN ('MINEXTENTS', 'MAXEXTENTS', 'PCTINCREASE') AND t[pos + 1] ~ '^[0-9]{1,10}$' THEN
            items := items || jsonb_build_object(t[pos], t[pos + 1]::bigint);
            pos := pos + 2;
        ELSE
            PERFORM sys.ora_raise('02143', 'invalid STORAGE option');
        END IF;
    END LOOP;
    pos := pos + 1;
END
$$;

-- The AUTOEXTEND clause at t[i] (the word AUTOEXTEND): ON [NEXT size] [MAXSIZE size|UNLIMITED] or
-- OFF, in blocks.
CREATE FUNCTION sys.ora_autoextend_at(t text[], i integer, OUT auto boolean, OUT increment_by bigint,
                                      OUT maxblocks bigint, OUT pos integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    s record;
    bs bigint := sys.ora_block_size();
BEGIN
    pos := i + 2;
    IF t[i + 1] = 'OFF' THEN
        auto := false; increment_by := 0; maxblocks := 0;
        RETURN;
    ELSIF t[i + 1] IS DISTINCT FROM 'ON' THEN
        PERFORM sys.ora_raise('02180', 'invalid option for CREATE TABLESPACE');
    END IF;
    auto := true; increment_by := 1; maxblocks := 4194302;
    IF t[pos] = 'NEXT' THEN
        s := sys.ora_size_at(t, pos + 1);
        increment_by := greatest(1, ceil(s.bytes::numeric / bs)::bigint);
        pos := s.pos;
    END IF;
    IF t[pos] = 'MAXSIZE' AND t[pos + 1] = 'UNLIMITED' THEN
        pos := pos + 2;
    ELSIF t[pos] = 'MAXSIZE' THEN
        s := sys.ora_size_at(t, pos + 1);
        maxblocks := div(s.bytes, bs)::bigint;
        pos := s.pos;
    END IF;
END
$$;

-- Data file specifications at t[i]: 'name' [SIZE size] [REUSE] [AUTOEXTEND ...] [, ...]. Each
-- file is checked and listed (name, bytes or NULL, autoextend); nothing is made here.
CREATE FUNCTION sys.ora_file_specs_at(t text[], i integer, OUT files jsonb, OUT pos integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    s record;
    a record;
    v_name text;
    v_file jsonb;
BEGIN
    files := '[]';
    pos := i;
    LOOP
        IF t[pos] IS NULL OR t[pos] NOT LIKE '''%''' THEN
            PERFORM sys.ora_raise('02236', 'invalid file name');
        END IF;
        v_name := sys.ora_data_file_key(replace(substr(t[pos], 2, length(t[pos]) - 2), '''''', ''''));
        IF EXISTS (SELECT FROM sys.ora_data_file WHERE file_name = v_name)
           OR files @> jsonb_build_array(jsonb_build_object('name', v_name)) THEN
            PERFORM sys.ora_raise('01537', format('cannot add file ''%s'' - file already part of database', v_name));
        END IF;
        v_file := jsonb_build_object('name', v_name, 'bytes', NULL, 'auto', false, 'increment_by', 0, 'maxblocks', 0);
        pos := pos + 1;
        IF t[pos] = 'SIZE' THEN
            s := sys.ora_size_at(t, pos + 1);
            v_file := v_file || jsonb_build_object('bytes', s.bytes);
            pos := s.pos;
        END IF;
        IF t[pos] = 'REUSE' THEN
            pos := pos + 1;
        END IF;
        IF t[pos] = 'AUTOEXTEND' THEN
            a := sys.ora_autoextend_at(t, pos);
            v_file := v_file || jsonb_build_object('auto', a.auto, 'increment_by', a.increment_by, 'maxblocks', a.maxblocks);
            pos := a.pos;
        END IF;
        files := files || jsonb_build_array(v_file);
        EXIT WHEN t[pos] IS DISTINCT FROM ',';
        pos := pos + 1;
    END LOOP;
END
$$;

-- Makes (or takes, when named without a size) the listed files and enters them into the catalog.
CREATE FUNCTION sys.ora_add_data_files(p_tablespace text, p_files jsonb) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    f jsonb;
    v_bytes bigint;
BEGIN
    FOR f IN SELECT * FROM jsonb_array_elements(p_files) LOOP
        v_bytes := sys.ora_data_file(f->>'name', (f->>'bytes')::bigint);
        INSERT INTO sys.ora_data_file (file_id, file_name, tablespace_name, bytes, autoextensible, increment_by, maxblocks)
        VALUES ((SELECT coalesce(max(file_id), 0) + 1 FROM sys.ora_data_file), f->>'name', p_tablespace, v_bytes,
                (f->>'auto')::boolean, (f->>'increment_by')::bigint, (f->>'maxblocks')::bigint);
    END LOOP;
END
$$;

-- The catalog's files that are missing on disk (a database cloned from the template, a file
-- removed by hand is not among them: only the predefined files are remade) are made again.
CREATE FUNCTION sys.ora_make_predefined_files() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    d record;
BEGIN
    FOR d IN SELECT file_name, bytes FROM sys.ora_data_file WHERE file_id <= 6 ORDER BY file_id LOOP
        BEGIN
            PERFORM sys.ora_data_file(d.file_name, NULL);
        EXCEPTION WHEN raise_exception THEN
            PERFORM sys.ora_data_file(d.file_name, d.bytes);
        END;
    END LOOP;
END
$$;

CREATE FUNCTION sys.ora_tablespace_name(p_token text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v text := sys.ora_ident(p_token);
BEGIN
    IF v IS NULL OR v = '' OR length(v) > 30 THEN
        PERFORM sys.ora_raise('02216', 'tablespace name expected');
    END IF;
    RETURN v;
END
$$;

CREATE FUNCTION sys.ora_tablespace_row(p_name text) RETURNS sys.ora_tablespace
LANGUAGE plpgsql STABLE AS $$
DECLARE
    r sys.ora_tablespace;
BEGIN
    SELECT * INTO r FROM sys.ora_tablespace WHERE tablespace_name = p_name;
    IF NOT FOUND THEN
        PERFORM sys.ora_raise('00959', format('tablespace ''%s'' does not exist', p_name));
    END IF;
    RETURN r;
END
$$;

-- DEFAULT STORAGE items into a tablespace row.
CREATE FUNCTION sys.ora_apply_default_storage(p_name text, p_items jsonb) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF p_items ? 'OPTIMAL' THEN
        PERFORM sys.ora_raise('02143', 'invalid STORAGE option');
    END IF;
    UPDATE sys.ora_tablespace
       SET initial_extent = coalesce((p_items->>'INITIAL')::bigint, initial_extent),
           next_extent = coalesce((p_items->>'NEXT')::bigint, next_extent),
           min_extents = coalesce((p_items->>'MINEXTENTS')::bigint, min_extents),
           max_extents = coalesce((p_items->>'MAXEXTENTS')::bigint, max_extents),
           pct_increase = coalesce((p_items->>'PCTINCREASE')::bigint, pct_increase)
     WHERE tablespace_name = p_name;
END
$$;

-- Tablespace clauses that CREATE and ALTER share, from t[i] to the end: DEFAULT STORAGE,
-- TEMPORARY/PERMANENT, ONLINE/OFFLINE [NORMAL|TEMPORARY|IMMEDIATE], READ ONLY/WRITE,
-- LOGGING/NOLOGGING, MINIMUM EXTENT.
CREATE FUNCTION sys.ora_tablespace_clauses(p_name text, t text[], i integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    s record;
    n integer := cardinality(t);
BEGIN
    WHILE i <= n LOOP
        IF t[i] = 'DEFAULT' AND t[i + 1] = 'STORAGE' THEN
            s := sys.ora_storage_at(t, i + 2);
            PERFORM sys.ora_apply_default_storage(p_name, s.items);
            i := s.pos;
        ELSIF t[i] IN ('TEMPORARY', 'PERMANENT') THEN
            UPDATE sys.ora_tablespace SET contents = t[i] WHERE tablespace_name = p_name;
            i := i + 1;
        ELSIF t[i] = 'ONLINE' THEN
            UPDATE sys.ora_tablespace SET status = 'ONLINE' WHERE tablespace_name = p_name;
            i := i + 1;
        ELSIF t[i] = 'OFFLINE' THEN
            IF p_name = 'SYSTEM' THEN
                PERFORM sys.ora_raise('01541', 'system tablespace cannot be brought offline; shut down if necessary');
            END IF;
            UPDATE sys.ora_tablespace SET status = 'OFFLINE' WHERE tablespace_name = p_name;
            i := i + CASE WHEN t[i + 1] IN ('NORMAL', 'TEMPORARY', 'IMMEDIATE') THEN 2 ELSE 1 END;
        ELSIF t[i] = 'READ' AND t[i + 1] IN ('ONLY', 'WRITE') THEN
            IF p_name = 'SYSTEM' AND t[i + 1] = 'ONLY' THEN
                PERFORM sys.ora_raise('01643', 'system tablespace can not be made read only');
            END IF;
            UPDATE sys.ora_tablespace SET status = CASE t[i + 1] WHEN 'ONLY' THEN 'READ ONLY' ELSE 'ONLINE' END
             WHERE tablespace_name = p_name;
            i := i + 2;
        ELSIF t[i] IN ('LOGGING', 'NOLOGGING') THEN
            UPDATE sys.ora_tablespace SET logging = t[i] WHERE tablespace_name = p_name;
            i := i + 1;
        ELSIF t[i] = 'MINIMUM' AND t[i + 1] = 'EXTENT' THEN
            i := (sys.ora_size_at(t, i + 2)).pos;
        ELSE
            PERFORM sys.ora_raise('02180', 'invalid option for CREATE TABLESPACE');
        END IF;
    END LOOP;
END
$$;

-- CREATE [TEMPORARY] TABLESPACE name DATAFILE|TEMPFILE spec [, spec] [clauses]
CREATE FUNCTION sys.ora_create_tablespace(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_temp boolean := t[2] = 'TEMPORARY';
    i integer := CASE WHEN t[2] = 'TEMPORARY' THEN 4 ELSE 3 END;
    v_name text;
    f record;
BEGIN
    PERFORM sys.ora_require('CREATE TABLESPACE');
    v_name := sys.ora_tablespace_name(t[i]);
    IF EXISTS (SELECT FROM sys.ora_tablespace WHERE tablespace_name = v_name) THEN
        PERFORM sys.ora_raise('01543', format('tablespace ''%s'' already exists', v_name));
    END IF;
    IF t[i + 1] IS DISTINCT FROM 'DATAFILE' AND t[i + 1] IS DISTINCT FROM 'TEMPFILE' THEN
        PERFORM sys.ora_raise('02199', 'missing DATAFILE/TEMPFILE clause');
    END IF;
    f := sys.ora_file_specs_at(t, i + 2);
    INSERT INTO sys.ora_tablespace ("ts#", tablespace_name, contents)
    VALUES ((SELECT max("ts#") + 1 FROM sys.ora_tablespace), v_name,
            CASE WHEN v_temp THEN 'TEMPORARY' ELSE 'PERMANENT' END);
    PERFORM sys.ora_tablespace_clauses(v_name, t, f.pos);
    PERFORM sys.ora_make_predefined_files();
    PERFORM sys.ora_add_data_files(v_name, f.files);
END
$$;

-- ALTER TABLESPACE name ADD DATAFILE spec [, spec] | clauses
CREATE FUNCTION sys.ora_alter_tablespace(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_tablespace_name(t[3]);
    f record;
BEGIN
    IF cardinality(t) = 4 AND t[4] IN ('ONLINE', 'OFFLINE')
       OR cardinality(t) = 5 AND (t[4:5] IN (ARRAY['READ', 'ONLY'], ARRAY['READ', 'WRITE']) OR t[4] = 'OFFLINE') THEN
        IF NOT sys.ora_has_priv('MANAGE TABLESPACE') THEN
            PERFORM sys.ora_require('ALTER TABLESPACE');
        END IF;
    ELSE
        PERFORM sys.ora_require('ALTER TABLESPACE');
    END IF;
    PERFORM sys.ora_tablespace_row(v_name);
    IF t[4] = 'ADD' AND t[5] IN ('DATAFILE', 'TEMPFILE') THEN
        f := sys.ora_file_specs_at(t, 6);
        IF f.pos <= cardinality(t) THEN
            PERFORM sys.ora_raise('00933', 'SQL command not properly ended');
        END IF;
        PERFORM sys.ora_make_predefined_files();
        PERFORM sys.ora_add_data_files(v_name, f.files);
    ELSIF cardinality(t) < 4 THEN
        PERFORM sys.ora_raise('02142', 'missing or invalid ALTER TABLESPACE option');
    ELSE
        PERFORM sys.ora_tablespace_clauses(v_name, t, 4);
    END IF;
END
$$;

-- DROP TABLESPACE name [INCLUDING CONTENTS]: only an empty tablespace goes; its files stay on
-- disk, as Oracle leaves them without AND DATAFILES.
CREATE FUNCTION sys.ora_drop_tablespace(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_tablespace_name(t[3]);
BEGIN
    PERFORM sys.ora_require('DROP TABLESPACE');
    IF cardinality(t) > 3 AND t[4:] IS DISTINCT FROM ARRAY['INCLUDING', 'CONTENTS'] THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended');
    END IF;
    PERFORM sys.ora_tablespace_row(v_name);
    IF v_name = 'SYSTEM' THEN
        PERFORM sys.ora_raise('01550', 'cannot drop system tablespace');
    END IF;
    IF EXISTS (SELECT FROM sys.ora_segment_space WHERE tablespace_name = v_name) THEN
        PERFORM sys.ora_raise('01549', 'tablespace not empty, use INCLUDING CONTENTS option');
    END IF;
    DELETE FROM sys.ora_tablespace WHERE tablespace_name = v_name;
END
$$;

-- ALTER DATABASE DATAFILE 'file' RESIZE size | AUTOEXTEND ... | ONLINE | OFFLINE [DROP]
CREATE FUNCTION sys.ora_alter_data_file(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text;
    d sys.ora_data_file;
    s record;
    a record;
    i integer := 5;
    n integer := cardinality(t);
    v_used bigint;
BEGIN
    PERFORM sys.ora_require('ALTER DATABASE');
    IF t[4] IS NULL OR t[4] NOT LIKE '''%''' THEN
        PERFORM sys.ora_raise('02236', 'invalid file name');
    END IF;
    v_name := replace(substr(t[4], 2, length(t[4]) - 2), '''''', '''');
    SELECT * INTO d FROM sys.ora_data_file WHERE file_name = sys.ora_data_file_key(v_name);
    IF NOT FOUND THEN
        PERFORM sys.ora_raise('01516', format('nonexistent log file, data file, or temporary file "%s"', v_name));
    END IF;
    IF i > n THEN
        PERFORM sys.ora_raise('02231', 'missing or invalid option to ALTER DATABASE');
    END IF;
    PERFORM sys.ora_make_predefined_files();
    WHILE i <= n LOOP
        IF t[i] = 'RESIZE' THEN
            s := sys.ora_size_at(t, i + 1);
            -- The segments fill the files of their tablespace in file order.
            SELECT least(d.bytes, greatest(coalesce(sum(g.bytes), 0)
                         - coalesce((SELECT sum(bytes) FROM sys.ora_data_file
                                      WHERE tablespace_name = d.tablespace_name AND file_id < d.file_id), 0), 0))
              INTO v_used FROM sys.ora_segment_space g WHERE g.tablespace_name = d.tablespace_name;
            IF s.bytes < v_used THEN
                PERFORM sys.ora_raise('03297', 'file contains used data beyond requested RESIZE value');
            END IF;
            UPDATE sys.ora_data_file SET bytes = sys.ora_data_file(d.file_name, s.bytes) WHERE file_id = d.file_id;
            i := s.pos;
        ELSIF t[i] = 'AUTOEXTEND' THEN
            a := sys.ora_autoextend_at(t, i);
            UPDATE sys.ora_data_file SET autoextensible = a.auto, increment_by = a.increment_by, maxblocks = a.maxblocks
             WHERE file_id = d.file_id;
            i := a.pos;
        ELSIF t[i] = 'ONLINE' AND i = n THEN
            UPDATE sys.ora_data_file SET status = 'ONLINE' WHERE file_id = d.file_id;
            i := i + 1;
        ELSIF t[i] = 'OFFLINE' AND (i = n OR (t[i + 1] = 'DROP' AND i + 1 = n)) THEN
            IF d.tablespace_name = 'SYSTEM' THEN
                PERFORM sys.ora_raise('01541', 'system tablespace cannot be brought offline; shut down if necessary');
            END IF;
            -- The instance runs without archiving: only OFFLINE DROP takes a file offline.
            IF i = n THEN
                PERFORM sys.ora_raise('01145', 'offline immediate disallowed unless media recovery enabled');
            END IF;
            UPDATE sys.ora_data_file SET status = 'OFFLINE' WHERE file_id = d.file_id;
            i := n + 1;
        ELSE
            PERFORM sys.ora_raise('02231', 'missing or invalid option to ALTER DATABASE');
        END IF;
    END LOOP;
END
$$;

-- CREATE [PUBLIC] ROLLBACK SEGMENT name [TABLESPACE ts] [STORAGE (...)]; made offline, as Oracle does.
CREATE FUNCTION sys.ora_create_rollback_segment(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_public boolean := t[2] = 'PUBLIC';
    i integer := CASE WHEN t[2] = 'PUBLIC' THEN 5 ELSE 4 END;
    v_name text;
    v_ts text := 'SYSTEM';
    v_items jsonb := '{}';
    s record;
    ts sys.ora_tablespace;
BEGIN
    PERFORM sys.ora_require('CREATE ROLLBACK SEGMENT');
    v_name := sys.ora_ident(t[i]);
    IF v_name IS NULL OR v_name = '' OR length(v_name) > 30 THEN
        PERFORM sys.ora_raise('02245', 'invalid ROLLBACK SEGMENT name');
    END IF;
    i := i + 1;
    WHILE i <= cardinality(t) LOOP
        IF t[i] = 'TABLESPACE' THEN
            v_ts := sys.ora_tablespace_name(t[i + 1]);
            i := i + 2;
        ELSIF t[i] = 'STORAGE' THEN
            s := sys.ora_storage_at(t, i + 1);
            v_items := v_items || s.items;
            i := s.pos;
        ELSE
            PERFORM sys.ora_raise('00922', 'missing or invalid option');
        END IF;
    END LOOP;
    IF EXISTS (SELECT FROM sys.ora_rollback_segment WHERE segment_name = v_name) THEN
        PERFORM sys.ora_raise('01535', format('rollback segment ''%s'' already exists', v_name));
    END IF;
    ts := sys.ora_tablespace_row(v_ts);
    IF ts.contents = 'TEMPORARY' THEN
        PERFORM sys.ora_raise('02195', 'Attempt to create PERMANENT object in a TEMPORARY tablespace');
    END IF;
    INSERT INTO sys.ora_rollback_segment (usn, segment_name, owner, tablespace_name, initial_extent, next_extent,
                                          min_extents, max_extents, optimal, status)
    VALUES ((SELECT max(usn) + 1 FROM sys.ora_rollback_segment), v_name, CASE WHEN v_public THEN 'PUBLIC' ELSE 'SYS' END,
            v_ts, coalesce((v_items->>'INITIAL')::bigint, ts.initial_extent),
            coalesce((v_items->>'NEXT')::bigint, ts.next_extent), coalesce((v_items->>'MINEXTENTS')::bigint, 2),
            coalesce((v_items->>'MAXEXTENTS')::bigint, 32765)::integer, (v_items->>'OPTIMAL')::bigint, 'OFFLINE');
END
$$;

-- ALTER ROLLBACK SEGMENT name STORAGE (NEXT, OPTIMAL, MAXEXTENTS, MINEXTENTS) [ONLINE|OFFLINE];
-- the bare ONLINE/OFFLINE form is sys.ora_ddl's own.
CREATE FUNCTION sys.ora_alter_rollback_segment(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_ident(t[4]);
    s record;
    i integer := 5;
BEGIN
    PERFORM sys.ora_require('ALTER ROLLBACK SEGMENT');
    IF v_name IS NULL OR NOT EXISTS (SELECT FROM sys.ora_rollback_segment WHERE segment_name = v_name) THEN
        PERFORM sys.ora_raise('01534', format('rollback segment ''%s'' doesn''t exist', coalesce(v_name, t[4])));
    END IF;
    WHILE i <= cardinality(t) LOOP
        IF t[i] = 'STORAGE' THEN
            s := sys.ora_storage_at(t, i + 1);
            IF s.items ? 'INITIAL' OR s.items ? 'PCTINCREASE' THEN
                PERFORM sys.ora_raise('00922', 'missing or invalid option');
            END IF;
            UPDATE sys.ora_rollback_segment
               SET next_extent = coalesce((s.items->>'NEXT')::bigint, next_extent),
                   min_extents = coalesce((s.items->>'MINEXTENTS')::integer, min_extents),
                   max_extents = coalesce((s.items->>'MAXEXTENTS')::bigint, max_extents)::integer,
                   optimal = CASE WHEN s.items ? 'OPTIMAL' THEN (s.items->>'OPTIMAL')::bigint ELSE optimal END
             WHERE segment_name = v_name;
            i := s.pos;
        ELSIF t[i] IN ('ONLINE', 'OFFLINE') AND i = cardinality(t) THEN
            PERFORM sys.ora_set_rollback_segment(v_name, t[i]);
            i := i + 1;
        ELSE
            PERFORM sys.ora_raise('02245', 'invalid ROLLBACK SEGMENT name');
        END IF;
    END LOOP;
END
$$;

-- DROP ROLLBACK SEGMENT name: only an offline segment goes.
CREATE FUNCTION sys.ora_drop_rollback_segment(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_ident(t[4]);
    v_status text;
BEGIN
    PERFORM sys.ora_require('DROP ROLLBACK SEGMENT');
    IF cardinality(t) <> 4 THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended');
    END IF;
    SELECT status INTO v_status FROM sys.ora_rollback_segment WHERE segment_name = v_name;
    IF NOT FOUND THEN
        PERFORM sys.ora_raise('01534', format('rollback segment ''%s'' doesn''t exist', coalesce(v_name, t[4])));
    ELSIF v_status = 'ONLINE' THEN
        PERFORM sys.ora_raise('01545', format('rollback segment ''%s'' specified not available', v_name));
    END IF;
    DELETE FROM sys.ora_rollback_segment WHERE segment_name = v_name;
END
$$;

INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES
 ('CREATE TABLESPACE', 'sys.ora_create_tablespace(text, text[])'),
 ('CREATE TEMPORARY TABLESPACE', 'sys.ora_create_tablespace(text, text[])'),
 ('ALTER TABLESPACE', 'sys.ora_alter_tablespace(text, text[])'),
 ('DROP TABLESPACE', 'sys.ora_drop_tablespace(text, text[])'),
 ('ALTER DATABASE DATAFILE', 'sys.ora_alter_data_file(text, text[])'),
 ('CREATE ROLLBACK SEGMENT', 'sys.ora_create_rollback_segment(text, text[])'),
 ('CREATE PUBLIC ROLLBACK SEGMENT', 'sys.ora_create_rollback_segment(text, text[])'),
 ('ALTER ROLLBACK SEGMENT', 'sys.ora_alter_rollback_segment(text, text[])'),
 ('DROP ROLLBACK SEGMENT', 'sys.ora_drop_rollback_segment(text, text[])');

-- The handlers run inside sys.ora_ddl, with its rights only.
REVOKE ALL ON FUNCTION sys.ora_create_tablespace(text, text[]), sys.ora_alter_tablespace(text, text[]),
    sys.ora_drop_tablespace(text, text[]), sys.ora_alter_data_file(text, text[]),
    sys.ora_create_rollback_segment(text, text[]), sys.ora_alter_rollback_segment(text, text[]),
    sys.ora_drop_rollback_segment(text, text[]), sys.ora_add_data_files(text, jsonb),
    sys.ora_make_predefined_files(), sys.ora_tablespace_clauses(text, text[], integer),
    sys.ora_apply_default_storage(text, jsonb)
    FROM PUBLIC;

-- Dictionary state that only emulated DDL writes: no part of a user's transaction (the driver's
-- write check passes over user catalog tables).
ALTER TABLE sys.ora_tablespace SET (user_catalog_table = true);
ALTER TABLE sys.ora_data_file SET (user_catalog_table = true);
