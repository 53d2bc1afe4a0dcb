-- Constraints and indexes as Oracle's dictionary shows them, over pg_constraint,
-- pg_attribute and pg_index: DBA_/ALL_/USER_ CONSTRAINTS, CONS_COLUMNS, INDEXES,
-- IND_COLUMNS.
--
-- Oracle keeps a NOT NULL column as a check constraint named SYS_C<n>
-- ("COL" IS NOT NULL); PostgreSQL keeps it as a column flag, so those rows are made
-- from pg_attribute, named SYS_C + the table's oid (6 digits at least) + the
-- column number (4 digits), which ALTER TABLE ... DISABLE CONSTRAINT takes back.
--
-- Switched-off constraints (ALTER TABLE ... DISABLE CONSTRAINT, sys.ora_ddl):
--   * a foreign key keeps its PostgreSQL constraint with its checking triggers
--     disabled, so it stops checking on both tables and can still be dropped;
--     enabling re-creates it, which checks the rows (ORA-02298 over orphans);
--   * a check constraint is replaced by a check of the same name that lets every
--     row pass; its condition waits in sys.ora_disabled_constraint;
--   * a NOT NULL check drops the column's flag; a primary or unique key drops its
--     constraint and index: both wait in sys.ora_disabled_constraint too, as do the
--     foreign keys a key's DISABLE ... CASCADE switches off (PostgreSQL cannot keep
--     a foreign key without its key).
SET search_path = sys, oracle, public, pg_catalog;

-- Constraints PostgreSQL cannot hold switched off (no counterpart: catalog state).
CREATE TABLE sys.ora_disabled_constraint (
    conrelid   oid NOT NULL,
    conname    name NOT NULL,
    contype    "char" NOT NULL CHECK (contype IN ('c', 'n', 'p', 'u', 'f')),
    definition text,        -- pg_get_constraintdef of the switched-off constraint (c, p, u, f)
    columns    int2[],      -- its columns (n, p, u, f)
    placeholder oid,        -- the pass-all check standing in for it (so that DROP CONSTRAINT finds it)
    ref_rel    oid,         -- f: the referenced table, its key and the delete rule
    ref_key    name,
    ref_delete "char",
    PRIMARY KEY (conrelid, conname)
);
COMMENT ON TABLE sys.ora_disabled_constraint IS
    'Disabled check, NOT NULL, primary, unique and cascaded foreign key constraints (PostgreSQL cannot keep them switched off)';

-- Primary and unique keys that took over an index which existed before them (or
-- that USING INDEX (CREATE INDEX ...) made): Oracle keeps the index under its own
-- name and keeps it when the key goes; PostgreSQL renames it after the key.
CREATE TABLE sys.ora_key_index (
    conoid     oid PRIMARY KEY,   -- the key's pg_constraint
    index_name name NOT NULL,     -- the index's own name
    nonunique  boolean NOT NULL DEFAULT false   -- it was not unique (PostgreSQL's key made it so)
);
COMMENT ON TABLE sys.ora_key_index IS 'Keys over an index of their own name that existed before them';
GRANT SELECT ON sys.ora_key_index TO PUBLIC;

-- The schemas of Oracle users (not packages), read once per query: the views join
-- them to every catalog row, and the user test behind them costs a catalog lookup.
-- (Functions in the views run with the caller's rights; schema names are no secret.)
CREATE FUNCTION sys.ora_user_schemas() RETURNS TABLE (nspoid oid, owner varchar(30))
LANGUAGE plpgsql STABLE ROWS 20 SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    RETURN QUERY SELECT s.nspoid, s.owner FROM sys.ora_schemas s WHERE s.package IS NULL;
END
$$;

-- Oracle's name of the NOT NULL check of a column.
CREATE FUNCTION sys.ora_not_null_name(p_rel oid, p_attnum int2) RETURNS name
LANGUAGE sql IMMUTABLE
RETURN ('sys_c' || lpad(p_rel::text, 6, '0') || lpad(p_attnum::text, 4, '0'))::name;

-- A check condition as written, near enough: PostgreSQL's deparsed form without
-- the outer parentheses and the casts it adds to literals.
CREATE FUNCTION sys.ora_condition_text(p_expr text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v text := p_expr;
    v_prev text;
    v_depth integer;
    v_close integer;
BEGIN
    IF v LIKE 'CHECK (%)' THEN
        v := substr(v, 7);
    END IF;
    v := regexp_replace(v, '::(character varying|text|numeric|integer|bigint|smallint|double precision|'
                           || 'timestamp\(0\) without time zone|timestamp without time zone|date|bpchar|varchar)'
                           || '(\([0-9, ]+\))?(\[\])?', '', 'g');
    -- Parentheses around a single name or literal.
    LOOP
        v_prev := v;
        v := regexp_replace(v, '\((''(?:[^'']|'''')*''|-?[0-9.]+|[A-Za-z_][A-Za-z0-9_$#]*|"[^"]*")\)', '\1', 'g');
        EXIT WHEN v = v_prev;
    END LOOP;
    -- Outer parentheses enclosing the whole condition.
    WHILE v LIKE '(%)' LOOP
        v_depth := 0;
        v_close := 0;
        FOR i IN 1 .. length(v) LOOP
            IF substr(v, i, 1) = '(' THEN
                v_depth := v_depth + 1;
            ELSIF substr(v, i, 1) = ')' THEN
                v_depth := v_depth - 1;
                IF v_depth = 0 THEN
                    v_close := i;
                    EXIT;
                END IF;
            END IF;
        END LOOP;
        EXIT WHEN v_close < length(v);
        v := substr(v, 2, length(v) - 2);
    END LOOP;
    RETURN v;
END
$$;

-- Every constraint of the Oracle schemas, with what the views need.
CREATE VIEW sys.ora_constraint_list AS
-- Primary, unique, foreign keys and checks PostgreSQL holds.
SELECT s.owner, con.conname, con.oid AS conoid, con.conrelid,
       (CASE con.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'R' WHEN 'c' THEN 'C' END)::varchar(1) AS constraint_type,
       c.relname,
       (CASE WHEN con.contype = 'c'
             THEN sys.ora_condition_text(coalesce(d.definition, pg_get_constraintdef(con.oid))) END) AS search_condition,
       con.conkey AS columns,
       con.confrelid, con.conindid, con.confdeltype, NULL::name AS ref_key,
       (CASE WHEN con.contype = 'f' THEN NOT EXISTS (SELECT FROM pg_trigger tg WHERE tg.tgconstraint = con.oid AND tg.tgenabled = 'D')
             WHEN con.contype = 'c' THEN d.conrelid IS NULL
             ELSE true END) AS enabled,
       con.convalidated AS validated, con.condeferrable, con.condeferred,
       false AS system_named,
       c.relowner, c.oid AS reloid
  FROM pg_constraint con
  JOIN pg_class c ON c.oid = con.conrelid
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
  LEFT JOIN sys.ora_disabled_constraint d ON d.conrelid = con.conrelid AND d.placeholder = con.oid
 WHERE con.contype IN ('p', 'u', 'f', 'c') AND (d.conrelid IS NULL OR d.contype = 'c')
UNION ALL
-- NOT NULL columns (not those of the primary key, which Oracle does not list).
SELECT s.owner, sys.ora_not_null_name(c.oid, a.attnum), NULL, c.oid, 'C', c.relname,
       '"' || upper(a.attname) || '" IS NOT NULL', ARRAY[a.attnum], NULL, NULL, NULL, NULL,
       true, true, false, false, true, c.relowner, c.oid
  FROM pg_attribute a
  JOIN pg_class c ON c.oid = a.attrelid AND c.relkind IN ('r', 'p')
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 WHERE a.attnum > 0 AND NOT a.attisdropped AND a.attnotnull
   AND NOT EXISTS (SELECT FROM pg_constraint pk WHERE pk.conrelid = c.oid AND pk.contype = 'p' AND a.attnum = ANY (pk.conkey))
UNION ALL
-- Switched-off NOT NULL checks, primary and unique keys, and the foreign keys on them.
SELECT s.owner, d.conname, NULL, d.conrelid,
       (CASE d.contype WHEN 'n' THEN 'C' WHEN 'f' THEN 'R' ELSE upper(d.contype::text) END)::varchar(1), c.relname,
       (CASE WHEN d.contype = 'n'
             THEN '"' || upper((SELECT attname FROM pg_attribute WHERE attrelid = d.conrelid AND attnum = d.columns[1])) || '" IS NOT NULL' END),
       d.columns, d.ref_rel, NULL, d.ref_delete, d.ref_key,
       false, false, false, false, d.contype = 'n', c.relowner, c.oid
  FROM sys.ora_disabled_constraint d
  JOIN pg_class c ON c.oid = d.conrelid
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 WHERE d.contype IN ('n', 'p', 'u', 'f');

CREATE VIEW sys.dba_constraints AS
SELECT l.owner, upper(l.conname)::varchar(30) AS constraint_name, l.constraint_type,
       upper(l.relname)::varchar(30) AS table_name,
       l.search_condition::text AS search_condition,
       r.owner AS r_owner, upper(r.conname)::varchar(30) AS r_constraint_name,
       (CASE WHEN l.constraint_type <> 'R' THEN NULL
             WHEN l.confdeltype = 'c' THEN 'CASCADE' WHEN l.confdeltype = 'n' THEN 'SET NULL'
             ELSE 'NO ACTION' END)::varchar(9) AS delete_rule,
       (CASE WHEN l.enabled THEN 'ENABLED' ELSE 'DISABLED' END)::varchar(8) AS status,
       (CASE WHEN l.condeferrable THEN 'DEFERRABLE' ELSE 'NOT DEFERRABLE' END)::varchar(14) AS deferrable,
       (CASE WHEN l.condeferred THEN 'DEFERRED' ELSE 'IMMEDIATE' END)::varchar(9) AS deferred,
       (CASE WHEN l.enabled AND l.validated THEN 'VALIDATED' ELSE 'NOT VALIDATED' END)::varchar(13) AS validated,
       (CASE WHEN l.system_named THEN 'GENERATED NAME' ELSE 'USER NAME' END)::varchar(14) AS generated,
       NULL::varchar(3) AS bad, NULL::varchar(4) AS rely,
       sys.ora_object_ddl_time('pg_class'::regclass::oid, l.reloid) AS last_change,
       (CASE WHEN l.constraint_type IN ('P', 'U') AND l.enabled THEN l.owner END)::varchar(30) AS index_owner,
       (CASE WHEN l.constraint_type IN ('P', 'U') AND l.enabled
             THEN upper(coalesce((SELECT index_name FROM sys.ora_key_index WHERE conoid = l.conoid),
                                 (SELECT relname FROM pg_class WHERE oid = (SELECT conindid FROM pg_constraint WHERE oid = l.conoid))))
             END)::varchar(30) AS index_name,
       NULL::varchar(7) AS invalid, NULL::varchar(14) AS view_related,
       (pg_has_role(l.relowner, 'USAGE')
        OR has_table_privilege(l.reloid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')) AS accessible
  FROM sys.ora_constraint_list l
  -- The referenced key: the constraint behind the index the foreign key uses (or the index).
  LEFT JOIN pg_class ri ON ri.oid = l.conindid AND l.constraint_type = 'R'
  LEFT JOIN pg_class rt ON rt.oid = l.confrelid AND l.constraint_type = 'R'
  LEFT JOIN sys.ora_user_schemas() rs ON rs.nspoid = rt.relnamespace
  LEFT JOIN pg_constraint rc ON rc.conrelid = l.confrelid AND rc.conindid = l.conindid AND rc.contype IN ('p', 'u')
                            AND l.constraint_type = 'R'
  CROSS JOIN LATERAL (SELECT rs.owner, coalesce(l.ref_key, rc.conname, ri.relname) AS conname) r;

CREATE VIEW sys.all_constraints AS
SELECT owner, constraint_name, constraint_type, table_name, search_condition, r_owner, r_constraint_name,
       delete_rule, status, "deferrable", deferred, validated, generated, bad, rely, last_change, index_owner,
       index_name, invalid, view_related
  FROM sys.dba_constraints WHERE accessible;

CREATE VIEW sys.user_constraints AS
SELECT owner, constraint_name, constraint_type, table_name, search_condition, r_owner, r_constraint_name,
       delete_rule, status, "deferrable", deferred, validated, generated, bad, rely, last_change, index_owner,
       index_name, invalid, view_related
  FROM sys.dba_constraints WHERE owner = upper(session_user);

-- Columns of constraints: keys in key order (POSITION), checks with the columns
-- their condition names (POSITION null, as Oracle).
CREATE VIEW sys.dba_cons_columns AS
SELECT l.owner, upper(l.conname)::varchar(30) AS constraint_name, upper(l.relname)::varchar(30) AS table_name,
       upper(a.attname)::varchar(4000) AS column_name,
       (CASE WHEN l.constraint_type = 'C' THEN NULL ELSE k.position END)::bigint AS position,
       (pg_has_role(l.relowner, 'USAGE')
        OR has_table_privilege(l.reloid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')) AS accessible
  FROM sys.ora_constraint_list l
 CROSS JOIN LATERAL unnest(l.columns) WITH ORDINALITY AS k(attnum, position)
  JOIN pg_attribute a ON a.attrelid = l.conrelid AND a.attnum = k.attnum;

CREATE VIEW sys.all_cons_columns AS
SELECT owner, constraint_name, table_name, column_name, position FROM sys.dba_cons_columns WHERE accessible;

CREATE VIEW sys.user_cons_columns AS
SELECT owner, constraint_name, table_name, column_name, position FROM sys.dba_cons_columns
 WHERE owner = upper(session_user);

-- An index's own name: the one it had before a key took it over.
CREATE FUNCTION sys.ora_index_name(p_index oid, p_relname name) RETURNS name
LANGUAGE sql STABLE
RETURN coalesce((SELECT k.index_name FROM pg_constraint c JOIN sys.ora_key_index k ON k.conoid = c.oid
                  WHERE c.conindid = p_index AND c.contype IN ('p', 'u')), p_relname);

-- An index that a key took over while it was not unique.
CREATE FUNCTION sys.ora_index_was_nonunique(p_index oid) RETURNS boolean
LANGUAGE sql STABLE
RETURN EXISTS (SELECT FROM pg_constraint c JOIN sys.ora_key_index k ON k.conoid = c.oid
                WHERE c.conindid = p_index AND c.contype IN ('p', 'u') AND k.nonunique);

-- Indexes of tables of the Oracle schemas.
CREATE VIEW sys.dba_indexes AS
SELECT s.owner, upper(sys.ora_index_name(ic.oid, ic.relname))::varchar(30) AS index_name,
       (CASE WHEN x.indexprs IS NOT NULL THEN 'FUNCTION-BASED NORMAL' ELSE 'NORMAL' END)::varchar(27) AS index_type,
       s.owner AS table_owner, upper(tc.relname)::varchar(30) AS table_name, 'TABLE'::varchar(11) AS table_type,
       (CASE WHEN x.indisunique AND NOT sys.ora_index_was_nonunique(ic.oid) THEN 'UNIQUE' ELSE 'NONUNIQUE' END)::varchar(9) AS uniqueness,
       'DISABLED'::varchar(8) AS compression, NULL::bigint AS prefix_length,
       (CASE WHEN ic.reltablespace = 0
             THEN coalesce(sys.ora_role_setting(tc.relowner, 'tavo.default_tablespace'), 'USERS')
             ELSE (SELECT upper(spcname) FROM pg_tablespace WHERE oid = ic.reltablespace) END)::varchar(30) AS tablespace_name,
       2::bigint AS ini_trans, 255::bigint AS max_trans, 65536::bigint AS initial_extent, 1048576::bigint AS next_extent,
       1::bigint AS min_extents, 2147483645::bigint AS max_extents, 0::bigint AS pct_increase,
       NULL::bigint AS pct_threshold, NULL::bigint AS include_column, 1::bigint AS freelists,
       1::bigint AS freelist_groups, 10::bigint AS pct_free, 'YES'::varchar(3) AS logging,
       -- PostgreSQL's figures of the index; shown only while ANALYZE TABLE has the table analysed (460).
       0::bigint AS blevel, ic.relpages::bigint AS leaf_blocks, greatest(ic.reltuples, 0)::bigint AS distinct_keys,
       NULL::bigint AS avg_leaf_blocks_per_key, NULL::bigint AS avg_data_blocks_per_key, NULL::bigint AS clustering_factor,
       'VALID'::varchar(8) AS status,
       greatest(ic.reltuples, 0)::bigint AS num_rows,
       NULL::bigint AS sample_size,
       NULL::timestamp(0) AS last_analyzed,
       '1'::varchar(40) AS degree, '1'::varchar(40) AS instances, 'NO'::varchar(3) AS partitioned,
       (CASE WHEN tc.relpersistence = 't' THEN 'Y' ELSE 'N' END)::varchar(1) AS temporary,
       (CASE WHEN EXISTS (SELECT FROM pg_constraint k WHERE k.conindid = ic.oid AND k.contype IN ('p', 'u')
                           AND k.conname = ic.relname AND ic.relname LIKE 'sys\_c%') THEN 'Y' ELSE 'N' END)::varchar(1) AS generated,
       'N'::varchar(1) AS secondary, 'DEFAULT'::varchar(7) AS buffer_pool, 'NO'::varchar(3) AS user_stats,
       NULL::varchar(15) AS duration, NULL::bigint AS pct_direct_access, NULL::varchar(30) AS ityp_owner,
       NULL::varchar(30) AS ityp_name, NULL::varchar(1000) AS parameters, 'NO'::varchar(3) AS global_stats,
       NULL::varchar(12) AS domidx_status, NULL::varchar(6) AS domidx_opstatus,
       (CASE WHEN x.indexprs IS NOT NULL THEN 'ENABLED' END)::varchar(8) AS funcidx_status,
       'NO'::varchar(3) AS join_index, 'NO'::varchar(3) AS iot_redundant_pkey_elim, 'NO'::varchar(3) AS dropped,
       (pg_has_role(tc.relowner, 'USAGE')
        OR has_table_privilege(tc.oid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')) AS accessible
  FROM pg_index x
  JOIN pg_class ic ON ic.oid = x.indexrelid
  JOIN pg_class tc ON tc.oid = x.indrelid AND tc.relkind IN ('r', 'p', 'm')
  JOIN sys.ora_user_schemas() s ON s.nspoid = tc.relnamespace;

CREATE VIEW sys.all_indexes AS
SELECT owner, index_name, index_type, table_owner, table_name, table_type, uniqueness, compression, prefix_length,
       tablespace_name, ini_trans, max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase,
       pct_threshold, include_column, freelists, freelist_groups, pct_free, logging, blevel, leaf_blocks,
       distinct_keys, avg_leaf_blocks_per_key, avg_data_blocks_per_key, clustering_factor, status, num_rows,
       sample_size, last_analyzed, degree, instances, partitioned, temporary, generated, secondary, buffer_pool,
       user_stats, duration, pct_direct_access, ityp_owner, ityp_name, parameters, global_stats, domidx_status,
       domidx_opstatus, funcidx_status, join_index, iot_redundant_pkey_elim, dropped
  FROM sys.dba_indexes WHERE accessible;

CREATE VIEW sys.user_indexes AS
SELECT index_name, index_type, table_owner, table_name, table_type, uniqueness, compression, prefix_length,
       tablespace_name, ini_trans, max_trans, initial_extent, next_extent, min_extents, max_extents, pct_increase,
       pct_threshold, include_column, freelists, freelist_groups, pct_free, logging, blevel, leaf_blocks,
       distinct_keys, avg_leaf_blocks_per_key, avg_data_blocks_per_key, clustering_factor, status, num_rows,
       sample_size, last_analyzed, degree, instances, partitioned, temporary, generated, secondary, buffer_pool,
       user_stats, duration, pct_direct_access, ityp_owner, ityp_name, parameters, global_stats, domidx_status,
       domidx_opstatus, funcidx_status, join_index, iot_redundant_pkey_elim, dropped
  FROM sys.dba_indexes WHERE owner = upper(session_user);

-- Index columns in key order; an expression column is named as Oracle names its
-- hidden column (SYS_NCnnnnn$).
CREATE VIEW sys.dba_ind_columns AS
SELECT s.owner AS index_owner, upper(sys.ora_index_name(ic.oid, ic.relname))::varchar(30) AS index_name,
       s.owner AS table_owner, upper(tc.relname)::varchar(30) AS table_name,
       (CASE WHEN k.attnum = 0 THEN 'SYS_NC' || lpad(k.position::text, 5, '0') || '$'
             ELSE upper(a.attname) END)::varchar(4000) AS column_name,
       k.position::bigint AS column_position,
       coalesce(ty.data_length, 22)::bigint AS column_length,
       (CASE WHEN ty.data_type IN ('VARCHAR2', 'CHAR') THEN ty.data_length ELSE 0 END)::bigint AS char_length,
       (CASE WHEN (x.indoption[k.position - 1] & 1) <> 0 THEN 'DESC' ELSE 'ASC' END)::varchar(4) AS descend,
       (pg_has_role(tc.relowner, 'USAGE')
        OR has_table_privilege(tc.oid, 'SELECT, INSERT, UPDATE, DELETE, REFERENCES, TRIGGER')) AS accessible
  FROM pg_index x
  JOIN pg_class ic ON ic.oid = x.indexrelid
  JOIN pg_class tc ON tc.oid = x.indrelid AND tc.relkind IN ('r', 'p', 'm')
  JOIN sys.ora_user_schemas() s ON s.nspoid = tc.relnamespace
 CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, position)
  LEFT JOIN pg_attribute a ON a.attrelid = tc.oid AND a.attnum = k.attnum AND k.attnum > 0
  LEFT JOIN LATERAL sys.ora_type(a.atttypid, a.atttypmod) ty ON a.attnum IS NOT NULL
 WHERE k.position <= x.indnkeyatts;

CREATE VIEW sys.all_ind_columns AS
SELECT index_owner, index_name, table_owner, table_name, column_name, column_position, column_length,
       char_length, descend
  FROM sys.dba_ind_columns WHERE accessible;

CREATE VIEW sys.user_ind_columns AS
SELECT index_name, table_name, column_name, column_position, column_length, char_length, descend
  FROM sys.dba_ind_columns WHERE index_owner = upper(session_user);

GRANT SELECT ON sys.all_constraints, sys.user_constraints, sys.all_cons_columns, sys.user_cons_columns,
                sys.all_indexes, sys.user_indexes, sys.all_ind_columns, sys.user_ind_columns TO PUBLIC;
GRANT SELECT ON sys.dba_constraints, sys.dba_cons_columns, sys.dba_indexes, sys.dba_ind_columns
             TO select_catalog_role, ora_priv_select_any_dictionary;
-- Read by the views, which run with the caller's rights.
GRANT SELECT ON sys.ora_disabled_constraint TO PUBLIC;

-- ---------------------------------------------------------------------------
-- ALTER TABLE [owner.]table ENABLE|DISABLE [VALIDATE|NOVALIDATE]
--       CONSTRAINT name | PRIMARY KEY | UNIQUE (cols) [CASCADE] [KEEP|DROP INDEX]
-- ALTER TABLE [owner.]table MODIFY CONSTRAINT name | PRIMARY KEY | UNIQUE (cols) ENABLE|DISABLE ...
-- ALTER TABLE [owner.]table ENABLE|DISABLE ALL TRIGGERS
-- The table's owner, or a holder of ALTER ANY TABLE, may switch its constraints.

-- The stored (PostgreSQL) name of an identifier token: bare words and quoted
-- all-upper names fold to lower case, other quoted names keep their case.
CREATE FUNCTION sys.ora_stored_name(p_token text) RETURNS text
LANGUAGE sql IMMUTABLE
RETURN CASE WHEN p_token LIKE '"%"' AND sys.ora_ident(p_token) <> upper(sys.ora_ident(p_token))
            THEN sys.ora_ident(p_token) ELSE lower(sys.ora_ident(p_token)) END;

-- The table of "[owner.]table" tokens at p_pos: its oid; *p_next the token after.
CREATE FUNCTION sys.ora_table_at(t text[], p_pos integer, OUT rel oid, OUT next integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_owner text;
    v_name text;
BEGIN
    IF t[p_pos + 1] = '.' THEN
        v_owner := sys.ora_stored_name(t[p_pos]);
        v_name := sys.ora_stored_name(t[p_pos + 2]);
        next := p_pos + 3;
    ELSE
        v_owner := CASE WHEN sys.ora_caller() = 'ora_sysdba' THEN 'sys' ELSE session_user END;
        v_name := sys.ora_stored_name(t[p_pos]);
        next := p_pos + 1;
    END IF;
    IF v_name IS NULL OR v_owner IS NULL THEN
        PERFORM sys.ora_raise('00903', 'invalid table name');
    END IF;
    SELECT c.oid INTO rel FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname = v_owner AND c.relname = v_name AND c.relkind IN ('r', 'p');
    IF rel IS NULL THEN
        PERFORM sys.ora_raise('00942', 'table or view does not exist', '42P01');
    END IF;
END
$$;

CREATE FUNCTION sys.ora_may_alter_table(p_rel oid) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT (pg_has_role(sys.ora_caller(), (SELECT relowner FROM pg_class WHERE oid = p_rel), 'USAGE')
            OR sys.ora_has_priv('ALTER ANY TABLE')) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
END
$$;

CREATE FUNCTION sys.ora_qualified(p_rel oid) RETURNS text
LANGUAGE sql STABLE
RETURN (SELECT format('%I.%I', n.nspname, c.relname) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
         WHERE c.oid = p_rel);

-- A pass-all check named as the switched-off constraint, recorded with it, so that
-- ALTER TABLE ... DROP CONSTRAINT (PostgreSQL's own) finds something to drop.
CREATE FUNCTION sys.ora_constraint_placeholder(p_rel oid, p_name name) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I CHECK (true) NOT VALID', sys.ora_qualified(p_rel), p_name);
    UPDATE sys.ora_disabled_constraint
       SET placeholder = (SELECT oid FROM pg_constraint WHERE conrelid = p_rel AND conname = p_name)
     WHERE conrelid = p_rel AND conname = p_name;
END
$$;

CREATE FUNCTION sys.ora_switch_constraint(p_rel oid, p_name name, p_enable boolean, p_validate boolean,
                                          p_cascade boolean, p_keep_index boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_table text := sys.ora_qualified(p_rel);
    v_owner text := upper((SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = p_rel));
    v_label text := v_owner || '.' || upper(p_name);
    con pg_constraint;
    d sys.ora_disabled_constraint;
    v_att int2;
    v_dep record;
BEGIN
    SELECT * INTO con FROM pg_constraint WHERE conrelid = p_rel AND conname = p_name AND contype IN ('p', 'u', 'f', 'c');
    SELECT * INTO d FROM sys.ora_disabled_constraint WHERE conrelid = p_rel AND conname = p_name;
    IF d.contype IN ('n', 'p', 'u', 'f') THEN
        con := NULL;   -- only its stand-in check is there
    END IF;
    -- A NOT NULL check is named after the column.
    IF con.oid IS NULL AND d.conrelid IS NULL THEN
        SELECT a.attnum INTO v_att FROM pg_attribute a
         WHERE a.attrelid = p_rel AND a.attnum > 0 AND NOT a.attisdropped AND a.attnotnull
           AND sys.ora_not_null_name(p_rel, a.attnum) = p_name;
        IF v_att IS NULL THEN
            IF p_enable THEN
                PERFORM sys.ora_raise('02430', format('cannot enable constraint (%s) - no such constraint', upper(p_name)));
            END IF;
            PERFORM sys.ora_raise('02431', format('cannot disable constraint (%s) - no such constraint', upper(p_name)));
        END IF;
    END IF;

    IF con.contype = 'f' THEN
        IF NOT p_enable THEN
            FOR v_dep IN SELECT tg.tgrelid, tg.tgname FROM pg_trigger tg WHERE tg.tgconstraint = con.oid LOOP
                EXECUTE format('ALTER TABLE %s DISABLE TRIGGER %I', sys.ora_qualified(v_dep.tgrelid), v_dep.tgname);
            END LOOP;
        ELSIF EXISTS (SELECT FROM pg_trigger tg WHERE tg.tgconstraint = con.oid AND tg.tgenabled = 'D')
              OR (p_validate AND NOT con.convalidated) THEN
            -- Re-made, so PostgreSQL checks every row as Oracle's ENABLE VALIDATE does.
            DECLARE
                v_def text := pg_get_constraintdef(con.oid);
            BEGIN
                EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
                EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s%s', v_table, p_name, v_def,
                               CASE WHEN p_validate THEN '' ELSE ' NOT VALID' END);
            EXCEPTION WHEN foreign_key_violation THEN
                PERFORM sys.ora_raise('02298', format('cannot validate (%s) - parent keys not found', v_label), '23503');
            END;
        END IF;
    ELSIF con.contype = 'c' THEN
        IF NOT p_enable AND d.conrelid IS NULL THEN
            DECLARE
                v_def text := pg_get_constraintdef(con.oid);
            BEGIN
                EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
                EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I CHECK (true) NOT VALID', v_table, p_name);
                INSERT INTO sys.ora_disabled_constraint (conrelid, conname, contype, definition, placeholder)
                VALUES (p_rel, p_name, 'c', v_def, (SELECT oid FROM pg_constraint WHERE conrelid = p_rel AND conname = p_name));
            END;
        ELSIF p_enable AND d.conrelid IS NOT NULL THEN
            BEGIN
                EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
                EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s%s', v_table, p_name, d.definition,
                               CASE WHEN p_validate THEN '' ELSE ' NOT VALID' END);
            EXCEPTION WHEN check_violation THEN
                PERFORM sys.ora_raise('02293', format('cannot validate (%s) - check constraint violated', v_label), '23514');
            END;
            DELETE FROM sys.ora_disabled_constraint WHERE conrelid = p_rel AND conname = p_name;
        END IF;
    ELSIF con.contype IN ('p', 'u') THEN
        IF NOT p_enable THEN
            -- Oracle refuses while enabled foreign keys depend on the key, unless CASCADE
            -- switches them off too.
            FOR v_dep IN SELECT fk.conrelid, fk.conname FROM pg_constraint fk
                          WHERE fk.contype = 'f' AND fk.confrelid = p_rel AND fk.conindid = con.conindid LOOP
                IF NOT p_cascade THEN
                    PERFORM sys.ora_raise('02297', format('cannot disable constraint (%s) - dependencies exist', v_label));
                END IF;
                -- PostgreSQL cannot keep a foreign key without its key: it waits in
                -- the catalog, disabled, until it is enabled again.
                INSERT INTO sys.ora_disabled_constraint (conrelid, conname, contype, definition, columns, ref_rel,
                                                         ref_key, ref_delete)
                SELECT fk.conrelid, fk.conname, 'f', pg_get_constraintdef(fk.oid), fk.conkey, fk.confrelid, p_name,
                       fk.confdeltype
                  FROM pg_constraint fk WHERE fk.conrelid = v_dep.conrelid AND fk.conname = v_dep.conname;
                EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', sys.ora_qualified(v_dep.conrelid), v_dep.conname);
                PERFORM sys.ora_constraint_placeholder(v_dep.conrelid, v_dep.conname);
            END LOOP;
            INSERT INTO sys.ora_disabled_constraint (conrelid, conname, contype, definition, columns)
            VALUES (p_rel, p_name, con.contype, pg_get_constraintdef(con.oid), con.conkey);
            DECLARE
                v_index text := pg_get_indexdef(con.conindid);
            BEGIN
                EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
                -- KEEP INDEX: the key's index stays (the key comes back on it).
                IF p_keep_index THEN
                    EXECUTE v_index;
                END IF;
            END;
            PERFORM sys.ora_constraint_placeholder(p_rel, p_name);
        END IF;
    ELSIF d.contype IN ('p', 'u') THEN
        IF p_enable THEN
            EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
            BEGIN
                IF EXISTS (SELECT FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid
                            WHERE x.indrelid = p_rel AND ic.relname = p_name AND x.indisunique) THEN
                    EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s USING INDEX %I', v_table, p_name,
                                   CASE d.contype WHEN 'p' THEN 'PRIMARY KEY' ELSE 'UNIQUE' END, p_name);
                ELSE
                    EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s', v_table, p_name, d.definition);
                END IF;
            EXCEPTION
                WHEN unique_violation THEN
                    IF d.contype = 'p' THEN
                        PERFORM sys.ora_raise('02437', format('cannot validate (%s) - primary key violated', v_label), '23505');
                    END IF;
                    PERFORM sys.ora_raise('02299', format('cannot validate (%s) - duplicate keys found', v_label), '23505');
                WHEN not_null_violation THEN
                    PERFORM sys.ora_raise('02437', format('cannot validate (%s) - primary key violated', v_label), '23502');
            END;
            DELETE FROM sys.ora_disabled_constraint WHERE conrelid = p_rel AND conname = p_name;
        END IF;
    ELSIF d.contype = 'f' THEN
        IF p_enable THEN
            EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
            BEGIN
                EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I %s%s', v_table, p_name, d.definition,
                               CASE WHEN p_validate THEN '' ELSE ' NOT VALID' END);
            EXCEPTION
                WHEN foreign_key_violation THEN
                    PERFORM sys.ora_raise('02298', format('cannot validate (%s) - parent keys not found', v_label), '23503');
                WHEN invalid_foreign_key THEN
                    -- Its key is switched off.
                    PERFORM sys.ora_raise('02270', 'no matching unique or primary key for this column-list', '42830');
            END;
            DELETE FROM sys.ora_disabled_constraint WHERE conrelid = p_rel AND conname = p_name;
        END IF;
    ELSIF d.contype = 'n' THEN
        IF p_enable THEN
            EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', v_table, p_name);
            BEGIN
                EXECUTE format('ALTER TABLE %s ALTER COLUMN %I SET NOT NULL', v_table,
                               (SELECT attname FROM pg_attribute WHERE attrelid = p_rel AND attnum = d.columns[1]));
            EXCEPTION WHEN not_null_violation THEN
                PERFORM sys.ora_raise('02296', format('cannot enable (%s) - null values found', v_label), '23502');
            END;
            DELETE FROM sys.ora_disabled_constraint WHERE conrelid = p_rel AND conname = p_name;
        END IF;
    ELSIF v_att IS NOT NULL AND NOT p_enable THEN
        INSERT INTO sys.ora_disabled_constraint (conrelid, conname, contype, columns)
        VALUES (p_rel, p_name, 'n', ARRAY[v_att]);
        EXECUTE format('ALTER TABLE %s ALTER COLUMN %I DROP NOT NULL', v_table,
                       (SELECT attname FROM pg_attribute WHERE attrelid = p_rel AND attnum = v_att));
        PERFORM sys.ora_constraint_placeholder(p_rel, p_name);
    END IF;
END
$$;

-- The constraint a clause names at p_pos: CONSTRAINT name | PRIMARY KEY | UNIQUE (cols).
CREATE FUNCTION sys.ora_constraint_target(p_rel oid, t text[], p_pos integer, OUT name name, OUT next integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    i integer := p_pos;
    v_cols text[] := '{}';
BEGIN
    IF t[i] = 'CONSTRAINT' THEN
        name := sys.ora_stored_name(t[i + 1]);
        IF name IS NULL THEN
            PERFORM sys.ora_raise('02250', 'missing or invalid constraint name');
        END IF;
        next := i + 2;
    ELSIF t[i] = 'PRIMARY' AND t[i + 1] = 'KEY' THEN
        SELECT conname INTO name FROM pg_constraint WHERE conrelid = p_rel AND contype = 'p';
        IF name IS NULL THEN
            SELECT conname INTO name FROM sys.ora_disabled_constraint WHERE conrelid = p_rel AND contype = 'p';
        END IF;
        IF name IS NULL THEN
            PERFORM sys.ora_raise('02432', 'cannot enable primary key - primary key not defined for table');
        END IF;
        next := i + 2;
    ELSIF t[i] = 'UNIQUE' AND t[i + 1] = '(' THEN
        i := i + 2;
        WHILE i <= cardinality(t) AND t[i] <> ')' LOOP
            IF t[i] <> ',' THEN
                v_cols := v_cols || sys.ora_stored_name(t[i]);
            END IF;
            i := i + 1;
        END LOOP;
        next := i + 1;
        SELECT c.conname INTO name FROM pg_constraint c
         WHERE c.conrelid = p_rel AND c.contype = 'u'
           AND ARRAY(SELECT a.attname::text FROM unnest(c.conkey) WITH ORDINALITY k(n, o)
                       JOIN pg_attribute a ON a.attrelid = p_rel AND a.attnum = k.n ORDER BY k.o) = v_cols;
        IF name IS NULL THEN
            SELECT d.conname INTO name FROM sys.ora_disabled_constraint d
             WHERE d.conrelid = p_rel AND d.contype = 'u'
               AND ARRAY(SELECT a.attname::text FROM unnest(d.columns) WITH ORDINALITY k(n, o)
                           JOIN pg_attribute a ON a.attrelid = p_rel AND a.attnum = k.n ORDER BY k.o) = v_cols;
        END IF;
        IF name IS NULL THEN
            PERFORM sys.ora_raise('02442', 'Cannot drop nonexistent unique key');
        END IF;
    ELSE
        PERFORM sys.ora_raise('00905', 'missing keyword');
    END IF;
END
$$;

-- Other ALTER TABLE forms the driver sends here (MOVE, ALLOCATE, SHRINK, ...): a
-- later file registers the function for the word after the table's name, called
-- as handler(statement text, tokens text[], table oid, position of the word).
CREATE TABLE sys.ora_alter_table_handler (
    option  varchar(30) PRIMARY KEY CHECK (option = upper(option)),
    handler regprocedure NOT NULL
);
COMMENT ON TABLE sys.ora_alter_table_handler IS
    'Handlers of emulated ALTER TABLE forms by the word after the table name (see sys.ora_alter_table_switch)';

CREATE FUNCTION sys.ora_alter_table_switch(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n integer := cardinality(t);
    v_rel oid;
    i integer;
    v_enable boolean;
    v_validate boolean;
    v_cascade boolean := false;
    v_keep boolean := false;
    v_name name;
    v_handler regprocedure;
BEGIN
    SELECT rel, next INTO v_rel, i FROM sys.ora_table_at(t, 3);
    IF t[i] NOT IN ('ENABLE', 'DISABLE', 'MODIFY') THEN
        SELECT handler INTO v_handler FROM sys.ora_alter_table_handler WHERE option = t[i];
        IF v_handler IS NULL THEN
            -- Other ALTER TABLE forms are PostgreSQL's own (the driver sends them there).
            PERFORM sys.ora_raise('01735', 'invalid ALTER TABLE option');
        END IF;
        EXECUTE format('SELECT %s($1, $2, $3, $4)', v_handler::oid::regproc) USING p_statement, t, v_rel, i;
        RETURN;
    END IF;
    PERFORM sys.ora_may_alter_table(v_rel);
    -- MODIFY CONSTRAINT name ENABLE|DISABLE ...: the target comes first.
    IF t[i] = 'MODIFY' THEN
        SELECT name, next INTO v_name, i FROM sys.ora_constraint_target(v_rel, t, i + 1);
        IF t[i] NOT IN ('ENABLE', 'DISABLE') THEN
            PERFORM sys.ora_raise('01735', 'invalid ALTER TABLE option');
        END IF;
    END IF;
    v_enable := t[i] = 'ENABLE';
    i := i + 1;
    -- ENABLE validates by default, DISABLE does not.
    v_validate := v_enable;
    IF t[i] IN ('VALIDATE', 'NOVALIDATE') THEN
        v_validate := t[i] = 'VALIDATE';
        i := i + 1;
    END IF;
    IF v_name IS NULL THEN
        IF t[i] = 'ALL' AND t[i + 1] = 'TRIGGERS' AND i + 1 = n THEN
            EXECUTE format('ALTER TABLE %s %s TRIGGER USER', sys.ora_qualified(v_rel),
                           CASE WHEN v_enable THEN 'ENABLE' ELSE 'DISABLE' END);
            RETURN;
        END IF;
        SELECT name, next INTO v_name, i FROM sys.ora_constraint_target(v_rel, t, i);
    END IF;
    WHILE i <= n LOOP
        IF t[i] = 'CASCADE' THEN
            v_cascade := true;
            i := i + 1;
        ELSIF t[i] IN ('KEEP', 'DROP') AND t[i + 1] = 'INDEX' THEN
            v_keep := t[i] = 'KEEP';
            i := i + 2;
        ELSE
            PERFORM sys.ora_raise('01735', 'invalid ALTER TABLE option');
        END IF;
    END LOOP;
    PERFORM sys.ora_switch_constraint(v_rel, v_name, v_enable, v_validate, v_cascade, v_keep);
END
$$;

REVOKE ALL ON FUNCTION sys.ora_switch_constraint(oid, name, boolean, boolean, boolean, boolean),
    sys.ora_constraint_placeholder(oid, name),
    sys.ora_alter_table_switch(text, text[]) FROM PUBLIC;

INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES ('ALTER TABLE', 'sys.ora_alter_table_switch(text, text[])');

-- Dropping a table or a constraint forgets its switched-off constraints.
CREATE FUNCTION sys.ora_forget_disabled_constraints() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM sys.ora_disabled_constraint d
     WHERE NOT EXISTS (SELECT FROM pg_class c WHERE c.oid = d.conrelid)
        OR (d.placeholder IS NOT NULL AND NOT EXISTS (SELECT FROM pg_constraint k WHERE k.oid = d.placeholder));
END
$$;
CREATE EVENT TRIGGER ora_forget_disabled_constraints ON sql_drop
    EXECUTE FUNCTION sys.ora_forget_disabled_constraints();

-- ALTER TABLE t DROP CONSTRAINT SYS_Cnnnnnnnnnn of a NOT NULL check, which PostgreSQL
-- keeps as a column flag: just before the statement runs, the column loses its flag
-- and a pass-all check of that name is put there for the statement to drop. (The
-- statement as the client sent it; a drop inside dynamic SQL finds no such check.)
CREATE FUNCTION sys.ora_drop_not_null_check() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    m text[];
    v_rel oid;
    v_name name;
    v_att record;
BEGIN
    IF current_setting('tavo.dropping_not_null', true) = 'on' THEN
        RETURN;
    END IF;
    m := regexp_match(current_query(),
                      '^\s*ALTER\s+TABLE\s+(?:ONLY\s+)?(?:IF\s+EXISTS\s+)?("?[\w$#]+"?(?:\."?[\w$#]+"?)?)\s+'
                      || 'DROP\s+CONSTRAINT\s+(?:IF\s+EXISTS\s+)?("?SYS_C\d+"?)\s*(?:CASCADE|RESTRICT)?\s*;?\s*$', 'i');
    IF m IS NULL THEN
        RETURN;
    END IF;
    v_rel := to_regclass(m[1]);
    v_name := lower(trim(both '"' from m[2]));
    IF v_rel IS NULL OR EXISTS (SELECT FROM pg_constraint WHERE conrelid = v_rel AND conname = v_name)
       OR NOT pg_has_role(sys.ora_caller(), (SELECT relowner FROM pg_class WHERE oid = v_rel), 'USAGE') THEN
        RETURN;
    END IF;
    SELECT a.attname, a.attnum INTO v_att FROM pg_attribute a
     WHERE a.attrelid = v_rel AND a.attnum > 0 AND NOT a.attisdropped AND a.attnotnull
       AND sys.ora_not_null_name(v_rel, a.attnum) = v_name;
    IF v_att.attname IS NULL THEN
        RETURN;
    END IF;
    PERFORM set_config('tavo.dropping_not_null', 'on', true);
    EXECUTE format('ALTER TABLE %s ALTER COLUMN %I DROP NOT NULL', sys.ora_qualified(v_rel), v_att.attname);
    EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I CHECK (true) NOT VALID', sys.ora_qualified(v_rel), v_name);
    PERFORM set_config('tavo.dropping_not_null', 'off', true);
END
$$;
CREATE EVENT TRIGGER ora_drop_not_null_check ON ddl_command_start WHEN TAG IN ('ALTER TABLE')
    EXECUTE FUNCTION sys.ora_drop_not_null_check();

-- ALTER TABLE t ADD CONSTRAINT name FOREIGN KEY (cols) REFERENCES parent [(cols)] over
-- rows without a parent: Oracle refuses with ORA-02298 (PostgreSQL's own check would
-- report it as a refused insert), so the rows are checked just before the statement
-- runs. (The statement as the client sent it; NOT VALID ones are not checked.)
CREATE FUNCTION sys.ora_check_new_foreign_key() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_ident constant text := '(?:"[^"]+"|[\w$#]+)';
    m text[];
    v_rel oid;
    v_ref oid;
    v_name text;
    v_cols text[];
    v_refcols text[];
    v_orphans boolean := false;
BEGIN
    m := regexp_match(current_query(),
                      '^\s*ALTER\s+TABLE\s+(?:ONLY\s+)?(?:IF\s+EXISTS\s+)?(' || v_ident || '(?:\.' || v_ident || ')?)\s+'
                      || 'ADD\s+CONSTRAINT\s+(' || v_ident || ')\s+FOREIGN\s+KEY\s*\(([^)]*)\)\s*'
                      || 'REFERENCES\s+(' || v_ident || '(?:\.' || v_ident || ')?)\s*(?:\(([^)]*)\))?([^;]*)', 'i');
    IF m IS NULL OR m[6] ~* '\mNOT\s+VALID\M' THEN
        RETURN;
    END IF;
    v_rel := to_regclass(m[1]);
    v_ref := to_regclass(m[4]);
    IF v_rel IS NULL OR v_ref IS NULL
       OR NOT pg_has_role(sys.ora_caller(), (SELECT relowner FROM pg_class WHERE oid = v_rel), 'USAGE') THEN
        RETURN;
    END IF;
    v_name := CASE WHEN m[2] LIKE '"%' THEN trim(both '"' from m[2]) ELSE lower(m[2]) END;
    v_cols := ARRAY(SELECT CASE WHEN c LIKE '"%' THEN trim(both '"' from c) ELSE lower(c) END
                      FROM unnest(string_to_array(regexp_replace(m[3], '\s', '', 'g'), ',')) c);
    IF m[5] IS NOT NULL THEN
        v_refcols := ARRAY(SELECT CASE WHEN c LIKE '"%' THEN trim(both '"' from c) ELSE lower(c) END
                             FROM unnest(string_to_array(regexp_replace(m[5], '\s', '', 'g'), ',')) c);
    ELSE
        v_refcols := ARRAY(SELECT a.attname::text FROM pg_constraint k
                             CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY u(n, o)
                             JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.n
                            WHERE k.conrelid = v_ref AND k.contype = 'p' ORDER BY u.o);
    END IF;
    IF cardinality(v_cols) = 0 OR cardinality(v_cols) <> cardinality(v_refcols) THEN
        RETURN;
    END IF;
    -- Whatever PostgreSQL itself refuses (types, missing columns) it reports itself.
    BEGIN
        EXECUTE format('SELECT EXISTS (SELECT FROM %s c WHERE %s AND NOT EXISTS (SELECT FROM %s p WHERE %s))',
                       sys.ora_qualified(v_rel),
                       (SELECT string_agg(format('c.%I IS NOT NULL', c), ' AND ') FROM unnest(v_cols) c),
                       sys.ora_qualified(v_ref),
                       (SELECT string_agg(format('p.%I = c.%I', r, c), ' AND ')
                          FROM unnest(v_refcols, v_cols) AS x(r, c)))
           INTO v_orphans;
    EXCEPTION WHEN OTHERS THEN
        RETURN;
    END;
    IF v_orphans THEN
        PERFORM sys.ora_raise('02298', format('cannot validate (%s.%s) - parent keys not found',
                              upper((SELECT nspname FROM pg_namespace WHERE oid = (SELECT relnamespace FROM pg_class WHERE oid = v_rel))),
                              upper(v_name)), '23503');
    END IF;
END
$$;
CREATE EVENT TRIGGER ora_check_new_foreign_key ON ddl_command_start WHEN TAG IN ('ALTER TABLE')
    EXECUTE FUNCTION sys.ora_check_new_foreign_key();

-- ---------------------------------------------------------------------------
-- ORA-02264 for a constraint name (token p_token) that a table of p_rel's schema has.
CREATE FUNCTION sys.ora_new_constraint_name(p_rel oid, p_token text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT FROM pg_constraint c JOIN pg_class r ON r.oid = c.conrelid
                WHERE r.relnamespace = (SELECT relnamespace FROM pg_class WHERE oid = p_rel)
                  AND c.conname = sys.ora_stored_name(p_token))
       OR EXISTS (SELECT FROM sys.ora_disabled_constraint d JOIN pg_class r ON r.oid = d.conrelid
                   WHERE r.relnamespace = (SELECT relnamespace FROM pg_class WHERE oid = p_rel)
                     AND d.conname = sys.ora_stored_name(p_token)) THEN
        PERFORM sys.ora_raise('02264', 'name already used by an existing constraint', '42710');
    END IF;
END
$$;

-- Keys and their indexes in Oracle's separate namespaces.
--
-- One key of ALTER TABLE ... ADD (or one that sys.ora_create_table adds to the table it
-- made) on table p_rel, the tokens t[p_from..p_to] of
-- [CONSTRAINT name] PRIMARY KEY | UNIQUE (cols) [USING INDEX ...] [options]: a key whose
-- columns already carry a usable index (unique, exactly those columns), or the index
-- USING INDEX names or makes, takes that index over; the index keeps its own name in the
-- dictionary and stays when the key is dropped. Otherwise the key makes its own index as
-- PostgreSQL does. False, having done nothing, for another constraint or column, or a
-- form not known here. Runs with the caller's rights.
CREATE FUNCTION sys.ora_add_key(p_rel oid, t text[], p_from integer, p_to integer) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    i integer := p_from;
    k integer;
    v_depth integer;
    v_con name;
    v_kind text;
    v_cols name[] := '{}';
    v_attnums int2[] := '{}';
    v_attnum int2;
    v_index name;
    v_create text;
    v_opts text := '';
    v_found record;
BEGIN
    IF t[i] = 'CONSTRAINT' THEN
        PERFORM sys.ora_new_constraint_name(p_rel, t[i + 1]);
        v_con := sys.ora_stored_name(t[i + 1]);
        i := i + 2;
    END IF;
    IF t[i] = 'PRIMARY' AND t[i + 1] = 'KEY' THEN
        v_kind := 'PRIMARY KEY';
        i := i + 2;
    ELSIF t[i] = 'UNIQUE' THEN
        v_kind := 'UNIQUE';
        i := i + 1;
    END IF;
    IF v_kind IS NULL OR t[i] <> '(' THEN
        RETURN false;
    END IF;
    i := i + 1;
    WHILE i <= p_to AND t[i] <> ')' LOOP
        IF t[i] <> ',' THEN
            v_cols := v_cols || sys.ora_stored_name(t[i])::name;
            SELECT attnum INTO v_attnum FROM pg_attribute
             WHERE attrelid = p_rel AND attname = sys.ora_stored_name(t[i]) AND attnum > 0 AND NOT attisdropped;
            IF v_attnum IS NULL THEN
                PERFORM sys.ora_raise('00904', format('"%s": invalid identifier', sys.ora_ident(t[i])), '42703');
            END IF;
            v_attnums := v_attnums || v_attnum;
        END IF;
        i := i + 1;
    END LOOP;
    i := i + 1;
    -- Options: USING INDEX <name> | (CREATE [UNIQUE] INDEX ...) | <attributes>,
    -- [NOT] DEFERRABLE, INITIALLY ..., ENABLE, VALIDATE, NOVALIDATE, RELY, NORELY.
    WHILE i <= p_to LOOP
        IF t[i] = 'USING' AND t[i + 1] = 'INDEX' THEN
            i := i + 2;
            IF t[i] = '(' THEN
                -- (CREATE [UNIQUE] INDEX [owner.]name ON [owner.]table (cols) [attributes])
                k := i + 1;
                IF t[k] <> 'CREATE' THEN
                    RETURN false;
                END IF;
                v_create := 'CREATE ' || CASE WHEN t[k + 1] = 'UNIQUE' THEN 'UNIQUE ' ELSE '' END || 'INDEX ';
                k := k + CASE WHEN t[k + 1] = 'UNIQUE' THEN 3 ELSE 2 END;
                IF t[k + 1] = '.' THEN
                    k := k + 2;
                END IF;
                v_index := sys.ora_stored_name(t[k]);
                v_create := v_create || format('%I ON %s (', v_index, sys.ora_qualified(p_rel));
                WHILE t[k] IS NOT NULL AND t[k] <> '(' LOOP
                    k := k + 1;
                END LOOP;
                k := k + 1;
                WHILE t[k] IS NOT NULL AND t[k] <> ')' LOOP
                    v_create := v_create || CASE WHEN t[k] = ',' THEN ', ' ELSE quote_ident(sys.ora_stored_name(t[k])) END;
                    k := k + 1;
                END LOOP;
                v_create := v_create || ')';
                v_depth := 1;
                i := i + 1;
                WHILE t[i] IS NOT NULL AND v_depth > 0 LOOP
                    v_depth := v_depth + CASE t[i] WHEN '(' THEN 1 WHEN ')' THEN -1 ELSE 0 END;
                    i := i + 1;
                END LOOP;
                EXECUTE v_create;
            ELSIF sys.ora_ident(t[i]) IS NOT NULL AND t[i] NOT IN ('TABLESPACE', 'PCTFREE', 'INITRANS', 'MAXTRANS',
                  'STORAGE', 'LOGGING', 'NOLOGGING', 'COMPUTE', 'COMPRESS', 'NOCOMPRESS', 'LOCAL', 'GLOBAL',
                  'ONLINE', 'REVERSE', 'NOREVERSE', 'NOSORT', 'SORT', 'PARALLEL', 'NOPARALLEL', 'ENABLE',
                  'DISABLE', 'VALIDATE', 'NOVALIDATE', 'DEFERRABLE', 'NOT', 'INITIALLY', 'RELY', 'NORELY') THEN
                IF t[i + 1] = '.' THEN
                    i := i + 2;
                END IF;
                v_index := sys.ora_stored_name(t[i]);
                i := i + 1;
                IF NOT EXISTS (SELECT FROM pg_index x JOIN pg_class c ON c.oid = x.indexrelid
                                WHERE x.indrelid = p_rel AND c.relname = v_index) THEN
                    PERFORM sys.ora_raise('01418', 'specified index does not exist');
                END IF;
            END IF;
        ELSIF t[i] = 'NOT' AND t[i + 1] = 'DEFERRABLE' THEN
            v_opts := v_opts || ' NOT DEFERRABLE';
            i := i + 2;
        ELSIF t[i] = 'DEFERRABLE' THEN
            v_opts := v_opts || ' DEFERRABLE';
            i := i + 1;
        ELSIF t[i] = 'INITIALLY' AND t[i + 1] IN ('DEFERRED', 'IMMEDIATE') THEN
            v_opts := v_opts || ' INITIALLY ' || t[i + 1];
            i := i + 2;
        ELSIF t[i] = '(' THEN
            -- STORAGE (...) and the like of the index's attributes
            v_depth := 1;
            i := i + 1;
            WHILE t[i] IS NOT NULL AND v_depth > 0 LOOP
                v_depth := v_depth + CASE t[i] WHEN '(' THEN 1 WHEN ')' THEN -1 ELSE 0 END;
                i := i + 1;
            END LOOP;
        ELSE
            i := i + 1;   -- index attributes, ENABLE, VALIDATE, RELY, ...
        END IF;
    END LOOP;

    -- The index to take over: the one named, else one that fits.
    SELECT c.relname, x.indisunique, x.indexrelid INTO v_found
      FROM pg_index x JOIN pg_class c ON c.oid = x.indexrelid
     WHERE x.indrelid = p_rel
       AND (c.relname = v_index
            OR (v_index IS NULL AND x.indexprs IS NULL AND x.indpred IS NULL
                AND x.indnkeyatts = cardinality(v_attnums)
                AND (SELECT array_agg(a ORDER BY a) FROM unnest(x.indkey::int2[]) a)
                    = (SELECT array_agg(a ORDER BY a) FROM unnest(v_attnums) a)
                AND NOT EXISTS (SELECT FROM unnest(x.indoption::int2[]) o WHERE o <> 0)))
       AND NOT EXISTS (SELECT FROM pg_constraint k WHERE k.conindid = x.indexrelid AND k.contype IN ('p', 'u', 'x'))
     ORDER BY x.indisunique DESC, c.relname
     LIMIT 1;
    -- A key over a non-unique index of exactly its columns: PostgreSQL's key needs a
    -- unique one, so the index is made again unique under its name (the rows are
    -- checked as the key would check them); the dictionary still calls it NONUNIQUE and
    -- it is made again as it was when the key goes.
    IF v_found.relname IS NOT NULL AND NOT v_found.indisunique
       AND (SELECT x.indnkeyatts = cardinality(v_attnums) AND x.indexprs IS NULL AND x.indpred IS NULL
                   AND (SELECT array_agg(a ORDER BY a) FROM unnest(x.indkey::int2[]) a)
                       = (SELECT array_agg(a ORDER BY a) FROM unnest(v_attnums) a)
                   AND NOT EXISTS (SELECT FROM unnest(x.indoption::int2[]) o WHERE o <> 0)
              FROM pg_index x WHERE x.indexrelid = v_found.indexrelid) THEN
        v_create := regexp_replace(pg_get_indexdef(v_found.indexrelid), '^CREATE INDEX ', 'CREATE UNIQUE INDEX ');
        EXECUTE format('DROP INDEX %s', v_found.indexrelid::regclass);
        EXECUTE v_create;
        EXECUTE format('ALTER TABLE %s ADD %s%s USING INDEX %I%s', sys.ora_qualified(p_rel),
                       CASE WHEN v_con IS NOT NULL THEN format('CONSTRAINT %I ', v_con) ELSE '' END,
                       v_kind, v_found.relname, v_opts);
        PERFORM sys.ora_note_key_index(p_rel, coalesce(v_con, v_found.relname), v_found.relname, true);
    ELSIF v_found.relname IS NOT NULL AND v_found.indisunique THEN
        EXECUTE format('ALTER TABLE %s ADD %s%s USING INDEX %I%s', sys.ora_qualified(p_rel),
                       CASE WHEN v_con IS NOT NULL THEN format('CONSTRAINT %I ', v_con) ELSE '' END,
                       v_kind, v_found.relname, v_opts);
        PERFORM sys.ora_note_key_index(p_rel, coalesce(v_con, v_found.relname), v_found.relname, false);
    ELSE
        -- (A named index that is not of the key's columns: the key makes its own.)
        EXECUTE format('ALTER TABLE %s ADD %s%s (%s)%s', sys.ora_qualified(p_rel),
                       CASE WHEN v_con IS NOT NULL THEN format('CONSTRAINT %I ', v_con) ELSE '' END,
                       v_kind, (SELECT string_agg(quote_ident(c), ', ') FROM unnest(v_cols) c), v_opts);
    END IF;
    RETURN true;
END
$$;

-- The actions of a translated ALTER TABLE t ADD a, ADD b, ...: split at the commas outside
-- brackets and quotes. The first holds the statement's head ("ALTER TABLE t ADD a"), the
-- others start with their ADD.
CREATE FUNCTION sys.ora_split_actions(p_ddl text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v_out text[] := '{}';
    v_start integer := 1;
    v_depth integer := 0;
    v_quote text;
    c text;
BEGIN
    FOR i IN 1 .. length(p_ddl) LOOP
        c := substr(p_ddl, i, 1);
        IF v_quote IS NOT NULL THEN
            IF c = v_quote THEN
                v_quote := NULL;   -- a doubled quote closes and opens again
            END IF;
        ELSIF c IN ('''', '"') THEN
            v_quote := c;
        ELSIF c = '(' THEN
            v_depth := v_depth + 1;
        ELSIF c = ')' THEN
            v_depth := v_depth - 1;
        ELSIF c = ',' AND v_depth = 0 THEN
            v_out := v_out || substr(p_ddl, v_start, i - v_start);
            v_start := i + 1;
        END IF;
    END LOOP;
    RETURN v_out || substr(p_ddl, v_start);
END
$$;

-- ALTER TABLE t ADD [(] item [, item ...] [)]: the driver sends the statement as written
-- and as translated. Each key of the list goes through sys.ora_add_key, in the list's
-- order with the other items (columns, foreign keys, checks), which run as translated.
-- A constraint name the schema has is ORA-02264 (a table or index of that name is still
-- ORA-00955). Runs with the caller's rights.
CREATE FUNCTION sys.ora_alter_table_add(p_statement text, p_ddl text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    t text[] := sys.ora_tokens(p_statement);
    n integer := cardinality(t);
    v_rel oid;
    i integer;
    k integer;
    v_depth integer := 0;
    v_items int4range[] := '{}';
    v_paren boolean;
    v_start integer;
    v_actions text[];
BEGIN
    SELECT rel, next INTO v_rel, i FROM sys.ora_table_at(t, 3);
    -- Every constraint name the statement gives is checked against the schema.
    FOR k IN i .. n - 1 LOOP
        IF t[k] = 'CONSTRAINT' AND (k = 1 OR t[k - 1] <> 'DROP') THEN
            PERFORM sys.ora_new_constraint_name(v_rel, t[k + 1]);
        END IF;
    END LOOP;
    IF t[i] <> 'ADD' THEN
        EXECUTE p_ddl;
        RETURN;
    END IF;
    -- The items: ADD item, or ADD (item, item, ...) with its bracket closed at the end.
    k := i + 1;
    IF t[k] = '(' THEN
        LOOP
            v_depth := v_depth + CASE t[k] WHEN '(' THEN 1 WHEN ')' THEN -1 ELSE 0 END;
            EXIT WHEN v_depth = 0 OR k = n;
            k := k + 1;
        END LOOP;
    END IF;
    v_paren := t[i + 1] = '(' AND k = n AND v_depth = 0;
    v_start := CASE WHEN v_paren THEN i + 2 ELSE i + 1 END;
    v_depth := 0;
    FOR k IN v_start .. n LOOP
        IF v_depth = 0 AND (t[k] = ',' OR (k = n AND v_paren)) THEN
            v_items := v_items || int4range(v_start, k);
            v_start := k + 1;
        ELSE
            v_depth := v_depth + CASE t[k] WHEN '(' THEN 1 WHEN ')' THEN -1 ELSE 0 END;
        END IF;
    END LOOP;
    IF v_start <= n THEN
        v_items := v_items || int4range(v_start, n + 1);
    END IF;
    IF cardinality(v_items) = 1 THEN
        IF NOT sys.ora_add_key(v_rel, t, lower(v_items[1]), upper(v_items[1]) - 1) THEN
            EXECUTE p_ddl;
        END IF;
        RETURN;
    END IF;
    -- Several: the translated text's actions, one for each item, in the same order.
    v_actions := sys.ora_split_actions(p_ddl);
    IF cardinality(v_actions) <> cardinality(v_items) THEN
        EXECUTE p_ddl;
        RETURN;
    END IF;
    FOR k IN 1 .. cardinality(v_items) LOOP
        CONTINUE WHEN sys.ora_add_key(v_rel, t, lower(v_items[k]), upper(v_items[k]) - 1);
        EXECUTE CASE WHEN k = 1 THEN v_actions[1] ELSE format('ALTER TABLE %s %s', sys.ora_qualified(v_rel), v_actions[k]) END;
    END LOOP;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_alter_table_add(text, text) TO PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_add_key(oid, text[], integer, integer) TO PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_split_actions(text) TO PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_new_constraint_name(oid, text) TO PUBLIC;

-- Records that the key p_conname of p_rel took over the index p_index_name.
CREATE FUNCTION sys.ora_note_key_index(p_rel oid, p_conname name, p_index_name name, p_nonunique boolean)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_may_alter_table(p_rel);
    INSERT INTO sys.ora_key_index (conoid, index_name, nonunique)
    SELECT oid, p_index_name, p_nonunique FROM pg_constraint
     WHERE conrelid = p_rel AND conname = p_conname AND contype IN ('p', 'u')
    ON CONFLICT (conoid) DO UPDATE SET index_name = EXCLUDED.index_name, nonunique = EXCLUDED.nonunique;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_note_key_index(oid, name, name, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION sys.ora_note_key_index(oid, name, name, boolean) TO PUBLIC;

-- ALTER TABLE t DROP CONSTRAINT name | PRIMARY KEY | UNIQUE (cols) [CASCADE]
-- [KEEP INDEX | DROP INDEX]: a key's index goes with it unless it existed before the
-- key (or KEEP INDEX says so); it then stays under its own name. The NOT NULL check
-- SYS_Cnnnnnnnnnn drops the column's flag. (sys.ora_ddl's rights, checked here.)
CREATE FUNCTION sys.ora_alter_table_drop(p_statement text, t text[], p_rel oid, p_pos integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n integer := cardinality(t);
    i integer := p_pos + 1;
    v_con record;
    v_name name;
    v_attnums int2[] := '{}';
    v_cascade boolean := false;
    v_keep boolean;
    v_index name;
    v_def text;
    v_att name;
BEGIN
    PERFORM sys.ora_may_alter_table(p_rel);
    IF t[i] = 'CONSTRAINT' THEN
        v_name := sys.ora_stored_name(t[i + 1]);
        SELECT oid, conname, contype, conindid INTO v_con FROM pg_constraint WHERE conrelid = p_rel AND conname = v_name;
        i := i + 2;
        IF v_con.oid IS NULL THEN
            SELECT a.attname INTO v_att FROM pg_attribute a
             WHERE a.attrelid = p_rel AND a.attnum > 0 AND NOT a.attisdropped AND a.attnotnull
               AND sys.ora_not_null_name(p_rel, a.attnum) = v_name;
            IF v_att IS NULL THEN
                PERFORM sys.ora_raise('02443', 'Cannot drop constraint  - nonexistent constraint');
            END IF;
            EXECUTE format('ALTER TABLE %s ALTER COLUMN %I DROP NOT NULL', sys.ora_qualified(p_rel), v_att);
            RETURN;
        END IF;
    ELSIF t[i] = 'PRIMARY' AND t[i + 1] = 'KEY' THEN
        SELECT oid, conname, contype, conindid INTO v_con FROM pg_constraint WHERE conrelid = p_rel AND contype = 'p';
        i := i + 2;
        IF v_con.oid IS NULL THEN
            PERFORM sys.ora_raise('02441', 'Cannot drop nonexistent primary key');
        END IF;
    ELSIF t[i] = 'UNIQUE' AND t[i + 1] = '(' THEN
        i := i + 2;
        WHILE t[i] IS NOT NULL AND t[i] <> ')' LOOP
            IF t[i] <> ',' THEN
                v_attnums := v_attnums || (SELECT attnum FROM pg_attribute
                                            WHERE attrelid = p_rel AND attname = sys.ora_stored_name(t[i]));
            END IF;
            i := i + 1;
        END LOOP;
        i := i + 1;
        SELECT oid, conname, contype, conindid INTO v_con FROM pg_constraint
         WHERE conrelid = p_rel AND contype = 'u'
           AND (SELECT array_agg(a ORDER BY a) FROM unnest(conkey) a) = (SELECT array_agg(a ORDER BY a) FROM unnest(v_attnums) a);
        IF v_con.oid IS NULL THEN
            PERFORM sys.ora_raise('02442', 'Cannot drop nonexistent unique key');
        END IF;
    ELSE
        PERFORM sys.ora_raise('01735', 'invalid ALTER TABLE option');
    END IF;
    v_keep := EXISTS (SELECT FROM sys.ora_key_index WHERE conoid = v_con.oid);
    WHILE i <= n LOOP
        IF t[i] = 'CASCADE' THEN
            v_cascade := true;
            i := i + 1;
        ELSIF t[i] IN ('KEEP', 'DROP') AND t[i + 1] = 'INDEX' THEN
            v_keep := t[i] = 'KEEP';
            i := i + 2;
        ELSIF t[i] = 'ONLINE' THEN
            i := i + 1;
        ELSE
            PERFORM sys.ora_raise('01735', 'invalid ALTER TABLE option');
        END IF;
    END LOOP;
    IF v_con.contype IN ('p', 'u') AND v_keep THEN
        v_index := coalesce((SELECT index_name FROM sys.ora_key_index WHERE conoid = v_con.oid), v_con.conname);
        v_def := pg_get_indexdef(v_con.conindid);
        IF EXISTS (SELECT FROM sys.ora_key_index WHERE conoid = v_con.oid AND nonunique) THEN
            v_def := regexp_replace(v_def, '^CREATE UNIQUE INDEX ', 'CREATE INDEX ');
        END IF;
    END IF;
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I%s', sys.ora_qualified(p_rel), v_con.conname,
                   CASE WHEN v_cascade THEN ' CASCADE' ELSE '' END);
    DELETE FROM sys.ora_key_index WHERE conoid = v_con.oid;
    IF v_def IS NOT NULL THEN
        EXECUTE regexp_replace(v_def, '^(CREATE (UNIQUE )?INDEX )\S+( ON )', '\1' || quote_ident(v_index) || '\3');
    END IF;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_alter_table_drop(text, text[], oid, integer) FROM PUBLIC;
INSERT INTO sys.ora_alter_table_handler (option, handler) VALUES ('DROP', 'sys.ora_alter_table_drop(text, text[], oid, integer)');

CREATE FUNCTION sys.ora_forget_key_indexes() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM sys.ora_key_index k WHERE NOT EXISTS (SELECT FROM pg_constraint c WHERE c.oid = k.conoid);
END
$$;
CREATE EVENT TRIGGER ora_forget_key_indexes ON sql_drop EXECUTE FUNCTION sys.ora_forget_key_indexes();

-- Constraint names are one namespace per schema in Oracle (per table in PostgreSQL):
-- a CREATE or ALTER TABLE whose new constraint takes a name another table of the
-- schema already uses fails with ORA-02264, and so is undone.
CREATE FUNCTION sys.ora_check_constraint_names() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF EXISTS (
        SELECT FROM pg_event_trigger_ddl_commands() cmd
          JOIN pg_constraint c ON c.conrelid = cmd.objid AND cmd.classid = 'pg_class'::regclass
          JOIN pg_class r ON r.oid = c.conrelid
         WHERE c.xmin::text = pg_current_xact_id()::text
           AND c.contype IN ('p', 'u', 'f', 'c')
           AND EXISTS (SELECT FROM sys.ora_user_schemas() s WHERE s.nspoid = r.relnamespace)
           AND EXISTS (SELECT FROM pg_constraint o JOIN pg_class orl ON orl.oid = o.conrelid
                        WHERE o.conname = c.conname AND o.conrelid <> c.conrelid
                          AND orl.relnamespace = r.relnamespace)) THEN
        RAISE EXCEPTION 'ORA-02264: name already used by an existing constraint' USING ERRCODE = '42710';
    END IF;
END
$$;
CREATE EVENT TRIGGER ora_check_constraint_names ON ddl_command_end WHEN TAG IN ('CREATE TABLE', 'ALTER TABLE')
    EXECUTE FUNCTION sys.ora_check_constraint_names();

-- ALTER INDEX [owner.]name REBUILD [ONLINE | TABLESPACE x | NOLOGGING | PARALLEL n | ...]:
-- PostgreSQL's REINDEX; the physical options have no counterpart here. The index's own
-- schema or ALTER ANY INDEX, as in Oracle.
CREATE FUNCTION sys.ora_alter_index(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_owner name;
    v_name text;
    v_next integer;
    v_index regclass;
BEGIN
    IF t[4] = '.' THEN
        v_owner := lower(sys.ora_ident(t[3]));
        v_name := sys.ora_ident(t[5]);
        v_next := 6;
    ELSE
        v_owner := sys.ora_caller();
        v_name := sys.ora_ident(t[3]);
        v_next := 4;
    END IF;
    IF v_name = upper(v_name) THEN
        v_name := lower(v_name);
    END IF;
    v_index := to_regclass(format('%I.%I', v_owner, v_name));
    IF v_index IS NULL OR (SELECT relkind FROM pg_class WHERE oid = v_index) NOT IN ('i', 'I') THEN
        PERFORM sys.ora_raise('01418', 'specified index does not exist');
    END IF;
    IF sys.ora_caller() <> v_owner AND NOT sys.ora_has_priv('ALTER ANY INDEX') THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    IF t[v_next] IS DISTINCT FROM 'REBUILD' THEN
        PERFORM sys.ora_raise('02243', 'invalid ALTER INDEX or ALTER MATERIALIZED VIEW option');
    END IF;
    EXECUTE format('REINDEX INDEX %s', v_index);
END
$$;
INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES ('ALTER INDEX', 'sys.ora_alter_index(text, text[])');
