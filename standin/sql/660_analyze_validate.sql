-- ANALYZE TABLE [owner.]table VALIDATE STRUCTURE [CASCADE] on PostgreSQL's amcheck.
-- One handler takes every ANALYZE TABLE statement and dispatches on the word after the table:
-- VALIDATE here, the statistics forms to sys.ora_analyze. The table's heap is checked with
-- verify_heapam (a damaged tuple: ORA-01498); with CASCADE every B-tree index of the table is
-- checked against its rows with bt_index_check(heapallindexed) (a row its index does not hold,
-- e.g. after an IMMUTABLE function of an expression index changed: ORA-01499).
--
-- Oracle also writes the ROWIDs of the rows it found into the caller's INVALID_ROWS. An emulated
-- DDL statement is one PostgreSQL statement, so rows written before the error would go with it;
-- the ROWIDs are named in the error's detail instead.
SET search_path = sys, oracle, public, pg_catalog;

CREATE SCHEMA IF NOT EXISTS amck;
CREATE EXTENSION IF NOT EXISTS amcheck SCHEMA amck;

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
        BEGIN
            PERFORM amck.bt_index_check(v_index.indexrelid::regclass, true);
        EXCEPTION WHEN OTHERS THEN
            v_match := regexp_match(SQLERRM, 'heap tuple \((\d+),(\d+)\)');
            RAISE EXCEPTION USING MESSAGE = 'ORA-01499: table/index cross reference failure - see trace file',
                DETAIL = 'ROWID ' || coalesce(format('(%s,%s)', v_match[1], v_match[2]), ''), ERRCODE = 'XX002';
        END;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_analyze_validate(oid, boolean) FROM PUBLIC;

-- ANALYZE TABLE [owner.]table VALIDATE STRUCTURE [CASCADE] | the statistics forms.
CREATE FUNCTION sys.ora_analyze_table(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    i integer := 4;
    v_owner text;
    v_table text;
    v_rel pg_class;
    v_rel_oid oid;
    v_cascade boolean := false;
BEGIN
    IF t[2] IS DISTINCT FROM 'TABLE' THEN
        PERFORM sys.ora_raise('01490', 'invalid ANALYZE command');
    END IF;
    IF t[4] = '.' THEN
        i := 6;
    END IF;
    IF t[i] IS DISTINCT FROM 'VALIDATE' THEN
        PERFORM sys.ora_analyze(p_statement, t);
        RETURN;
    END IF;
    IF i = 6 THEN
        v_owner := sys.ora_ident(t[3]);
        v_table := sys.ora_ident(t[5]);
    ELSE
        v_owner := upper(sys.ora_caller());
        v_table := sys.ora_ident(t[3]);
    END IF;
    IF v_owner IS NULL OR v_table IS NULL THEN
        PERFORM sys.ora_raise('00903', 'invalid table name');
    END IF;
    IF t[i + 1] IS DISTINCT FROM 'STRUCTURE' THEN
        PERFORM sys.ora_raise('01490', 'invalid ANALYZE command');
    END IF;
    i := i + 2;
    IF t[i] = 'CASCADE' THEN
        v_cascade := true;
        i := i + 1;
    END IF;
    IF i <= cardinality(t) THEN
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
    PERFORM sys.ora_analyze_validate(v_rel_oid, v_cascade);
END
$$;
REVOKE ALL ON FUNCTION sys.ora_analyze_table(text, text[]) FROM PUBLIC;

UPDATE sys.ora_ddl_handler SET handler = 'sys.ora_analyze_table(text, text[])' WHERE keywords = 'ANALYZE';
