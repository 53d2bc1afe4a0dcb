-- DBMS_REPAIR on really damaged tables.
--
-- A damaged data page is one PostgreSQL cannot read ("invalid page in block n",
-- SQLSTATE XX001, ORA-01578 through the driver). The package works on the heap's
-- pages as Oracle's works on its blocks:
--   * ADMIN_TABLES makes, purges or drops the repair table and the orphan key table
--     in the caller's schema, with Oracle's columns;
--   * CHECK_OBJECT reads the table page by page (a TID range scan reads that page
--     alone), records each page that cannot be read in the repair table and returns
--     their number;
--   * FIX_CORRUPT_BLOCKS marks the recorded pages of the table as corrupt and returns
--     how many it marked now (0 when nothing was checked or all were marked before);
--   * SKIP_CORRUPT_BLOCKS makes later scans pass the damaged pages: the table is
--     rewritten in place with damaged pages read as empty (zero_damaged_pages), so
--     their rows are lost, as with Oracle's skipped blocks, and every other row
--     keeps its values (their ROWIDs change, as after a table move). A column used
--     by a view cannot be rewritten so: the call then fails with the server's error;
--   * REBUILD_FREELISTS does nothing: the heap keeps no free lists (its free space
--     map is rebuilt by VACUUM).
-- As in Oracle, only SYS (and SYSDBA sessions) may execute the package; the
-- constants are public.
SET search_path = sys, oracle, public, pg_catalog;

CREATE SCHEMA dbms_repair;
GRANT USAGE ON SCHEMA dbms_repair TO PUBLIC;

CREATE FUNCTION dbms_repair.table_object() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 1;
CREATE FUNCTION dbms_repair.index_object() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 2;
CREATE FUNCTION dbms_repair.cluster_object() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 4;
CREATE FUNCTION dbms_repair.repair_table() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 1;
CREATE FUNCTION dbms_repair.orphan_table() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 2;
CREATE FUNCTION dbms_repair.create_action() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 1;
CREATE FUNCTION dbms_repair.purge_action() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 2;
CREATE FUNCTION dbms_repair.drop_action() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 3;
CREATE FUNCTION dbms_repair.skip_flag() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 1;
CREATE FUNCTION dbms_repair.noskip_flag() RETURNS numeric IMMUTABLE LANGUAGE sql RETURN 2;

-- The heap table owner.name (Oracle's names) or ORA-00942.
CREATE FUNCTION dbms_repair.ora_repair_target(p_owner text, p_name text) RETURNS regclass
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v regclass;
BEGIN
    SELECT c.oid INTO v FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname = lower(p_owner) AND c.relname = lower(p_name) AND c.relkind = 'r';
    IF v IS NULL THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-00942: table or view does not exist', ERRCODE = '42P01';
    END IF;
    RETURN v;
END $$;

-- The calling user's schema (a SYSDBA session is SYS's).
CREATE FUNCTION dbms_repair.ora_repair_schema() RETURNS name
LANGUAGE sql STABLE SET search_path = sys, pg_catalog, pg_temp
RETURN CASE WHEN sys.ora_caller() = 'ora_sysdba' THEN 'sys' ELSE sys.ora_caller() END;

-- The caller's repair table (its name as Oracle's, in the caller's schema), or ORA-00942.
CREATE FUNCTION dbms_repair.ora_repair_table(p_name text) RETURNS regclass
LANGUAGE plpgsql STABLE SET search_path = sys, pg_catalog, pg_temp AS $$
BEGIN
    RETURN dbms_repair.ora_repair_target(dbms_repair.ora_repair_schema(), coalesce(p_name, 'REPAIR_TABLE'));
END $$;

CREATE PROCEDURE dbms_repair.admin_tables(table_name text DEFAULT 'GENERIC_REPAIR_TABLE',
                                          table_type numeric DEFAULT NULL, action numeric DEFAULT NULL,
                                          tablespace text DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    v_owner name := dbms_repair.ora_repair_schema();
    v_table text := lower(table_name);
BEGIN
    IF table_type = 1 AND upper(table_name) NOT LIKE 'REPAIR\_%'
       OR table_type = 2 AND upper(table_name) NOT LIKE 'ORPHAN\_%' OR table_type NOT IN (1, 2) THEN
        RAISE EXCEPTION USING MESSAGE = 'ORA-24129: table name ' || upper(table_name) || ' does not start with '
            || CASE table_type WHEN 2 THEN 'ORPHAN_' ELSE 'REPAIR_' END || ' prefix', ERRCODE = '22023';
    END IF;
    IF action = 1 THEN
        IF to_regclass(format('%I.%I', v_owner, v_table)) IS NOT NULL THEN
            RAISE EXCEPTION USING MESSAGE = 'ORA-00955: name is already used by an existing object', ERRCODE = '42P07';
        END IF;
        IF table_type = 1 THEN
            EXECUTE format('CREATE TABLE %I.%I (object_id numeric NOT NULL, tablespace_id numeric NOT NULL, '
                'relative_file_id numeric NOT NULL, block_id numeric NOT NULL, corrupt_type numeric NOT NULL, '
                'schema_name varchar(30) NOT NULL, object_name varchar(30) NOT NULL, baseobject_name varchar(30), '
                'partition_name varchar(30), corrupt_description varchar(2000), repair_description varchar(200), '
                'marked_corrupt varchar(10) NOT NULL, check_timestamp timestamp(0) NOT NULL, '
                'fix_timestamp timestamp(0), reformat_timestamp timestamp(0))', v_owner, v_table);
        ELSE
            EXECUTE format('CREATE TABLE %I.%I (schema_name varchar(30) NOT NULL, index_name varchar(30) NOT NULL, '
                'ipart_name varchar(30), index_id numeric NOT NULL, table_name varchar(30) NOT NULL, '
                'part_name varchar(30), table_id numeric NOT NULL, keyrowid varchar(64) NOT NULL, '
                'key varchar(64) NOT NULL, dump_timestamp timestamp(0) NOT NULL)', v_owner, v_table);
        END IF;
        EXECUTE format('ALTER TABLE %I.%I OWNER TO %I', v_owner, v_table, v_owner);
    ELSIF action = 2 THEN
        EXECUTE format('DELETE FROM %s', dbms_repair.ora_repair_table(table_name));
    ELSIF action = 3 THEN
        EXECUTE format('DROP TABLE %s', dbms_repair.ora_repair_table(table_name));
    ELSE
        RAISE EXCEPTION USING MESSAGE = 'ORA-24128: partition name specified for a non-partitioned object',
            ERRCODE = '22023';
    END IF;
END $$;

CREATE PROCEDURE dbms_repair.check_object(schema_name text, object_name text, partition_name text DEFAULT NULL,
                                          object_type numeric DEFAULT 1, repair_table_name text DEFAULT 'REPAIR_TABLE',
                                          flags numeric DEFAULT NULL, relative_fno numeric DEFAULT NULL,
                                          block_start numeric DEFAULT NULL, block_end numeric DEFAULT NULL,
                                          INOUT corrupt_count numeric DEFAULT 0)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    v_rel regclass := dbms_repair.ora_repair_target(schema_name, object_name);
    v_repair regclass := dbms_repair.ora_repair_table(repair_table_name);
    v_blocks bigint := pg_relation_size(v_rel) / current_setting('block_size')::bigint;
    v_first bigint := coalesce(block_start, 0);
    v_last bigint := least(coalesce(block_end, v_blocks - 1), v_blocks - 1);
BEGIN
    corrupt_count := 0;
    EXECUTE format('DELETE FROM %s WHERE schema_name = $1 AND object_name = $2 AND marked_corrupt = ''FALSE''', v_repair)
        USING upper(schema_name), upper(object_name);
    FOR b IN v_first .. v_last LOOP
        BEGIN
            EXECUTE format('SELECT count(*) FROM %s WHERE ctid >= $1::tid AND ctid < $2::tid', v_rel)
                USING format('(%s,0)', b), format('(%s,0)', b + 1);
        EXCEPTION WHEN data_corrupted THEN
            corrupt_count := corrupt_count + 1;
            EXECUTE format('INSERT INTO %s (object_id, tablespace_id, relative_file_id, block_id, corrupt_type, '
                'schema_name, object_name, corrupt_description, repair_description, marked_corrupt, check_timestamp) '
                'SELECT $1, 0, 1, $2, 6148, $3, $4, $5, ''mark block software corrupt'', ''FALSE'', '
                'localtimestamp(0) WHERE NOT EXISTS (SELECT FROM %s WHERE schema_name = $3 AND object_name = $4 '
                'AND block_id = $2)', v_repair, v_repair)
                USING v_rel::oid::bigint, b, upper(schema_name), upper(object_name), SQLERRM;
        END;
    END LOOP;
END $$;

CREATE PROCEDURE dbms_repair.fix_corrupt_blocks(schema_name text, object_name text, partition_name text DEFAULT NULL,
                                                object_type numeric DEFAULT 1,
                                                repair_table_name text DEFAULT 'REPAIR_TABLE',
                                                flags numeric DEFAULT NULL, INOUT fix_count numeric DEFAULT 0)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    v_repair regclass := dbms_repair.ora_repair_table(repair_table_name);
BEGIN
    PERFORM dbms_repair.ora_repair_target(schema_name, object_name);
    EXECUTE format('UPDATE %s SET marked_corrupt = ''TRUE'', fix_timestamp = localtimestamp(0) '
                   'WHERE schema_name = $1 AND object_name = $2 AND marked_corrupt = ''FALSE''', v_repair)
        USING upper(schema_name), upper(object_name);
    GET DIAGNOSTICS fix_count = ROW_COUNT;
END $$;

-- The table rewritten with its damaged pages read as empty: one column is
-- "changed" to its own type through an expression the planner cannot fold, which
-- makes ALTER TABLE copy every readable row into a new file.
CREATE FUNCTION dbms_repair.ora_rewrite_skipping(p_rel regclass) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET zero_damaged_pages = on SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    a record;
BEGIN
    SELECT attname, format_type(atttypid, atttypmod) AS typ INTO a FROM pg_attribute
     WHERE attrelid = p_rel AND attnum > 0 AND NOT attisdropped ORDER BY attnum LIMIT 1;
    EXECUTE format('ALTER TABLE %s ALTER COLUMN %I TYPE %s USING CASE WHEN random() >= 0 THEN %I END',
                   p_rel, a.attname, a.typ, a.attname);
END $$;
REVOKE ALL ON FUNCTION dbms_repair.ora_rewrite_skipping(regclass) FROM PUBLIC;

CREATE PROCEDURE dbms_repair.skip_corrupt_blocks(schema_name text, object_name text, object_type numeric DEFAULT 1,
                                                 flags numeric DEFAULT 1)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    v_rel regclass := dbms_repair.ora_repair_target(schema_name, object_name);
BEGIN
    IF flags = 1 THEN
        PERFORM dbms_repair.ora_rewrite_skipping(v_rel);
    END IF;
END $$;

CREATE PROCEDURE dbms_repair.rebuild_freelists(schema_name text, object_name text, partition_name text DEFAULT NULL,
                                               object_type numeric DEFAULT 1, freelist_group numeric DEFAULT NULL)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
BEGIN
    PERFORM dbms_repair.ora_repair_target(schema_name, object_name);
END $$;

REVOKE ALL ON ALL PROCEDURES IN SCHEMA dbms_repair FROM PUBLIC;
REVOKE ALL ON FUNCTION dbms_repair.ora_repair_target(text, text), dbms_repair.ora_repair_table(text),
    dbms_repair.ora_repair_schema() FROM PUBLIC;
-- SYS holds SYSDBA (ora_sysdba) and so the right to execute.
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA dbms_repair TO ora_sysdba;
