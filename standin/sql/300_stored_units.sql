-- Stored PL/SQL as Oracle keeps it: CREATE [OR REPLACE] PROCEDURE | FUNCTION |
-- PACKAGE [BODY] | TRIGGER | TYPE through sys.ora_ddl (so EXECUTE IMMEDIATE of
-- such a text behaves as the client's statement), ALTER ... COMPILE, DROP.
--
-- PostgreSQL has no counterpart of the source, the compile errors and the status
-- of a unit: the catalog tables below hold them (ALL_SOURCE, ALL_ERRORS, SYS.OBJ$,
-- SYS.ERROR$, the status in ALL_OBJECTS). Where the translator (sys.ora_plsql_unit
-- of the server module) handles the text, the executable PL/pgSQL form is made too
-- and checked with plpgsql_check, which finds what Oracle's compiler finds beyond
-- syntax: unknown tables, columns and routines in the unit's SQL. A unit with errors
-- is kept INVALID with its errors and reported by the notice "ORA-24344: success
-- with compilation error", which the driver hands to the caller as a warning.
SET search_path = sys, oracle, public, pg_catalog;

CREATE SCHEMA IF NOT EXISTS ora_check;
CREATE EXTENSION IF NOT EXISTS plpgsql_check SCHEMA ora_check;
REVOKE ALL ON SCHEMA ora_check FROM PUBLIC;

-- OBJ# of the units: above the object ids PostgreSQL hands out in practice, so
-- ALL_OBJECTS.OBJECT_ID stays unique.
CREATE SEQUENCE sys.ora_unit_obj START 2000000000;

CREATE TABLE sys.ora_unit (
    obj       bigint PRIMARY KEY DEFAULT nextval('sys.ora_unit_obj'),
    owner     name NOT NULL,           -- the owner's role and schema (lower case)
    name      varchar(128) NOT NULL,   -- as Oracle shows it (upper case unless quoted)
    type      varchar(19) NOT NULL CHECK (type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY',
                                                   'TRIGGER', 'TYPE', 'VIEW')),
    source    text NOT NULL,           -- from the unit keyword on (a view: its query)
    body_line integer NOT NULL DEFAULT 1, -- a trigger: the source line its body (DECLARE/BEGIN) starts on
    status    varchar(7) NOT NULL DEFAULT 'INVALID',
    UNIQUE (owner, name, type)
);
COMMENT ON TABLE sys.ora_unit IS 'Stored PL/SQL units (and FORCE views) with their Oracle source and status: no PostgreSQL counterpart (ALL_SOURCE, OBJ$)';

CREATE TABLE sys.ora_unit_error (
    obj      bigint NOT NULL REFERENCES sys.ora_unit ON DELETE CASCADE,
    sequence integer NOT NULL,
    line     integer NOT NULL,
    position integer NOT NULL,
    text     varchar(4000) NOT NULL,
    PRIMARY KEY (obj, sequence)
);
COMMENT ON TABLE sys.ora_unit_error IS 'Compile errors of stored units (ALL_ERRORS, ERROR$): no PostgreSQL counterpart';

-- Oracle's object type codes (OBJ$.TYPE#).
CREATE FUNCTION sys.ora_type_code(p_type text) RETURNS integer
LANGUAGE sql IMMUTABLE
RETURN CASE p_type WHEN 'INDEX' THEN 1 WHEN 'TABLE' THEN 2 WHEN 'VIEW' THEN 4 WHEN 'SYNONYM' THEN 5
                   WHEN 'SEQUENCE' THEN 6 WHEN 'PROCEDURE' THEN 7 WHEN 'FUNCTION' THEN 8 WHEN 'PACKAGE' THEN 9
                   WHEN 'PACKAGE BODY' THEN 11 WHEN 'TRIGGER' THEN 12 WHEN 'TYPE' THEN 13
                   WHEN 'TYPE BODY' THEN 14 WHEN 'MATERIALIZED VIEW' THEN 42 ELSE 0 END;

-- May the caller see the unit (ALL_ views)? Its owner, holders of the ANY
-- privileges and dictionary readers, and whoever may run one of its routines.
CREATE FUNCTION sys.ora_unit_accessible(p_owner name, p_name text, p_type text) RETURNS boolean
LANGUAGE sql STABLE
RETURN pg_has_role(p_owner, 'USAGE')
    OR sys.ora_has_priv('CREATE ANY PROCEDURE') OR sys.ora_has_priv('EXECUTE ANY PROCEDURE')
    OR sys.ora_can_read_dictionary()
    OR EXISTS (SELECT FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                WHERE ((p_type IN ('PACKAGE', 'PACKAGE BODY') AND n.nspname = p_owner || '$' || lower(p_name))
                       OR (p_type IN ('PROCEDURE', 'FUNCTION') AND n.nspname = p_owner AND p.proname = lower(p_name)))
                  AND has_function_privilege(p.oid, 'EXECUTE'));

-- The routines PostgreSQL holds for a unit (what is checked, owned by the owner
-- and dropped with it): a procedure or function and its hoisted local
-- subprograms (name$sub), every routine of a package body's schema, a trigger's
-- function.
CREATE FUNCTION sys.ora_unit_routines(p_owner name, p_name text, p_type text) RETURNS regprocedure[]
LANGUAGE sql STABLE
RETURN (SELECT coalesce(array_agg(p.oid::regprocedure), '{}') FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE (p_type IN ('PROCEDURE', 'FUNCTION') AND n.nspname = p_owner
                AND (p.proname = lower(p_name) OR left(p.proname, length(p_name) + 1) = lower(p_name) || '$'))
            OR (p_type = 'PACKAGE BODY' AND n.nspname = p_owner || '$' || lower(p_name))
            OR (p_type = 'TRIGGER' AND n.nspname = p_owner AND p.proname = 'trg$' || lower(p_name)));

-- An error PostgreSQL or plpgsql_check reports about the translated unit, in the
-- words Oracle's compiler uses for it.
CREATE FUNCTION sys.ora_unit_error_text(p_state text, p_message text) RETURNS text
LANGUAGE sql IMMUTABLE
RETURN CASE
    WHEN p_message ~ '^(ORA|PLS)-[0-9]{5}' THEN p_message
    WHEN p_state = '42703' THEN 'PL/SQL: ORA-00904: "'
                                || upper(coalesce(substring(p_message FROM 'has no field "([^"]+)"'),
                                                  substring(p_message FROM '"([^"]+)"'), '?'))
                                || '": invalid identifier'
    WHEN p_state = '42P01' THEN 'PL/SQL: ORA-00942: table or view does not exist'
    WHEN p_state = '42883' THEN 'PLS-00201: identifier '''
                                || upper(coalesce(substring(p_message FROM '(?:function|procedure) ([^(]+)\('), '?'))
                                || ''' must be declared'
    -- an assignment to a name the unit does not declare
    WHEN p_message ~ '^"[^"]+" is not a known variable' THEN 'PLS-00201: identifier '''
                                || upper(substring(p_message FROM '^"([^"]+)"')) || ''' must be declared'
    WHEN p_state = '42601' THEN 'PLS-00103: Encountered the symbol "'
                                || upper(coalesce(substring(p_message FROM 'at or near "(.*)"'), ';')) || '"'
    ELSE 'PLS-00999: ' || p_message END;

CREATE FUNCTION sys.ora_unit_add_error(p_obj bigint, p_line integer, p_position integer, p_text text) RETURNS void
LANGUAGE sql
BEGIN ATOMIC
    INSERT INTO sys.ora_unit_error (obj, sequence, line, position, text)
    SELECT p_obj, coalesce(max(sequence), 0) + 1, greatest(p_line, 1), greatest(p_position, 1), left(p_text, 4000)
      FROM sys.ora_unit_error WHERE obj = p_obj;
END;

-- Offset (1-based) of a trigger's body, its DECLARE or BEGIN, in its source.
CREATE FUNCTION sys.ora_trigger_body_start(p_source text) RETURNS integer
LANGUAGE sql IMMUTABLE
RETURN nullif(regexp_instr(p_source, '\m(declare|begin)\M', 1, 1, 0, 'i'), 0);

-- The parts of CREATE [OR REPLACE] <unit>: owner, name, type, the source from the
-- unit keyword on (line ends LF, no trailing "/"), and for a trigger the source
-- line its body begins on.
CREATE FUNCTION sys.ora_unit_parse(p_statement text, t text[],
                                   OUT owner name, OUT name text, OUT type text, OUT source text,
                                   OUT body_line integer)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    i integer := 2;
    v_prefix text := substring(p_statement FROM '(?i)^\s*(?:/\*.*?\*/\s*)*create\s+(?:or\s+replace\s+)?(?:(?:no)?editionable\s+)?');
BEGIN
    IF t[2] = 'OR' AND t[3] = 'REPLACE' THEN
        i := 4;
    END IF;
    IF t[i] IN ('EDITIONABLE', 'NONEDITIONABLE') THEN
        i := i + 1;
    END IF;
    type := t[i];
    IF type IN ('PACKAGE') AND t[i + 1] = 'BODY' THEN
        type := type || ' BODY';
        i := i + 1;
    END IF;
    IF type NOT IN ('PROCEDURE', 'FUNCTION', 'PACKAGE', 'PACKAGE BODY', 'TRIGGER', 'TYPE') OR v_prefix IS NULL THEN
        PERFORM sys.ora_raise('00900', 'invalid SQL statement', '42601');
    END IF;
    IF t[i + 2] = '.' THEN
        owner := lower(sys.ora_ident(t[i + 1]));
        name := sys.ora_ident(t[i + 3]);
    ELSE
        owner := CASE WHEN sys.ora_caller() = 'ora_sysdba' THEN 'sys' ELSE sys.ora_caller() END;
        name := sys.ora_ident(t[i + 1]);
    END IF;
    IF name IS NULL OR owner IS NULL THEN
        PERFORM sys.ora_raise('00901', 'invalid CREATE command');
    END IF;
    source := replace(substr(p_statement, length(v_prefix) + 1), E'\r\n', E'\n');
    source := regexp_replace(source, '\n\s*/\s*$', '');
    source := rtrim(source, E' \t\n\r');
    -- The client's statement comes without the ";" that ends the unit's last END.
    IF right(source, 1) <> ';' THEN
        source := source || ';';
    END IF;
    body_line := 1;
    IF type = 'TRIGGER' THEN
        body_line := 1 + length(left(source, coalesce(sys.ora_trigger_body_start(source), 1) - 1))
                       - length(replace(left(source, coalesce(sys.ora_trigger_body_start(source), 1) - 1), E'\n', ''));
    END IF;
END
$$;

-- The unit's heading (up to IS/AS, a trigger's up to its DECLARE/BEGIN) holds no
-- statement break: the heading goes into the PostgreSQL DDL outside the body's
-- quotes, and that DDL runs with the emulation's rights.
CREATE FUNCTION sys.ora_unit_heading_ok(p_type text, p_source text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    tok text;
BEGIN
    FOREACH tok IN ARRAY sys.ora_tokens(p_source) LOOP
        IF tok = ';' THEN
            RETURN false;
        END IF;
        EXIT WHEN p_type = 'TRIGGER' AND tok IN ('DECLARE', 'BEGIN');
        EXIT WHEN p_type NOT IN ('TRIGGER', 'TYPE', 'VIEW') AND tok IN ('IS', 'AS');
    END LOOP;
    RETURN true;
END
$$;

-- Oracle's right for DDL on another user's unit.
CREATE FUNCTION sys.ora_unit_require(p_owner name, p_type text, p_action text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT sys.ora_is_user(p_owner) THEN
        PERFORM sys.ora_raise('01918', format('user ''%s'' does not exist', upper(p_owner)));
    END IF;
    IF sys.ora_caller() <> p_owner
       AND NOT sys.ora_has_priv(p_action || ' ANY ' || CASE WHEN p_type = 'TRIGGER' THEN 'TRIGGER'
                                                            WHEN p_type = 'TYPE' THEN 'TYPE'
                                                            -- Oracle has no ALTER ANY VIEW: a view is altered
                                                            -- with ALTER ANY TABLE.
                                                            WHEN p_type = 'VIEW' THEN
                                                                CASE WHEN p_action = 'ALTER' THEN 'TABLE' ELSE 'VIEW' END
                                                            ELSE 'PROCEDURE' END) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
END
$$;

-- Removes what PostgreSQL holds for a unit (not the catalog row).
CREATE FUNCTION sys.ora_unit_drop_pg(p_owner name, p_name text, p_type text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    f regprocedure;
    r record;
BEGIN
    IF p_type = 'PACKAGE' THEN
        EXECUTE format('DROP SCHEMA IF EXISTS %I CASCADE', p_owner || '$' || lower(p_name));
        RETURN;
    END IF;
    IF p_type = 'TRIGGER' THEN
        FOR r IN SELECT tg.tgname, tg.tgrelid FROM pg_trigger tg JOIN pg_class c ON c.oid = tg.tgrelid
                  WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = p_owner)
                    AND tg.tgname = lower(p_name) AND NOT tg.tgisinternal LOOP
            EXECUTE format('DROP TRIGGER %I ON %s', r.tgname, r.tgrelid::regclass);
        END LOOP;
    END IF;
    IF p_type = 'TYPE' THEN
        EXECUTE format('DROP TYPE IF EXISTS %I.%I', p_owner, lower(p_name));
        RETURN;
    END IF;
    FOREACH f IN ARRAY sys.ora_unit_routines(p_owner, p_name, p_type) LOOP
        EXECUTE format('DROP ROUTINE %s', f);
    END LOOP;
END
$$;

-- An invalid trigger refuses the statements that fire it, as Oracle's does. Its
-- trigger is made from the header with an empty body when the body itself could
-- not be translated.
CREATE FUNCTION sys.ora_unit_refuse_trigger(p_owner name, p_name text, p_source text) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_fn text := format('%I.%I', p_owner, 'trg$' || lower(p_name));
BEGIN
    IF to_regprocedure(v_fn || '()') IS NULL THEN
        IF NOT sys.ora_unit_heading_ok('TRIGGER', p_source) THEN
            RETURN;
        END IF;
        BEGIN
            EXECUTE sys.ora_plsql_unit('CREATE OR REPLACE '
                                       || left(p_source, coalesce(sys.ora_trigger_body_start(p_source), length(p_source) + 1) - 1)
                                       || E'\nBEGIN NULL; END;');
        EXCEPTION WHEN OTHERS THEN
            RETURN; -- not even the header: nothing fires
        END;
    END IF;
    EXECUTE format('CREATE OR REPLACE FUNCTION %s() RETURNS trigger LANGUAGE plpgsql AS %L', v_fn,
                   format('BEGIN RAISE EXCEPTION %L; END',
                          format('ORA-04098: trigger ''%s.%s'' is invalid and failed re-validation', upper(p_owner), p_name)));
    EXECUTE format('ALTER FUNCTION %s() OWNER TO %I', v_fn, p_owner);
END
$$;

-- TYPE name AS OBJECT (attribute type, ...): a composite type of the owner's schema.
CREATE FUNCTION sys.ora_unit_type_ddl(p_owner name, p_name text, p_source text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    v_attrs text := substring(p_source FROM '(?is)^type\s+\S+\s+(?:as|is)\s+object\s*(\(.*\))\s*;?\s*$');
    v_ddl text;
BEGIN
    IF v_attrs IS NULL THEN
        PERFORM sys.ora_raise('06550', E'line 1, column 1:\nPLS-00999: implementation restriction (may be temporary) only object types are made');
    END IF;
    v_ddl := sys.ora_translate(format('CREATE TABLE %I.%I %s', p_owner, lower(p_name), v_attrs));
    RETURN regexp_replace(v_ddl, '^\s*CREATE TABLE\s+(\S+)\s*', 'CREATE TYPE \1 AS ', 'i');
END
$$;

-- Compiles a unit from its stored source: the PostgreSQL form is made again, its
-- errors recorded, its status and LAST_DDL_TIME set. True when it is valid.
-- Line numbers: the translator keeps the lines of the text, so PL/pgSQL's line N
-- is line N of "CREATE OR REPLACE " + source, i.e. of the source; a trigger's
-- errors count from its body, as Oracle counts them.
-- p_keep_switch: ALTER ... COMPILE keeps a disabled trigger disabled; CREATE OR
-- REPLACE makes it anew, enabled.
CREATE FUNCTION sys.ora_unit_compile(p_obj bigint, p_keep_switch boolean DEFAULT false) RETURNS boolean
LANGUAGE plpgsql SET check_function_bodies = off SET client_min_messages = warning
    SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    u sys.ora_unit;
    c_prefix constant integer := length('CREATE OR REPLACE ');
    v_shift integer;
    v_ddl text;
    v_state text;
    v_context text;
    v_valid boolean;
    v_disabled boolean;
    v_now timestamptz := clock_timestamp();
    v_line integer;
    v_col integer;
    v_text text;
    v_head text;
    v_before text;
    v_name text;
    m text[];
    f regprocedure;
    r record;
BEGIN
    SELECT * INTO u FROM sys.ora_unit WHERE obj = p_obj FOR UPDATE;
    PERFORM set_config('tavo.unit_ddl', 'on', true);
    DELETE FROM sys.ora_unit_error WHERE obj = p_obj;
    -- Unqualified names of the unit are the owner's, as in Oracle.
    PERFORM set_config('search_path', format('%I, sys, oracle, public, pg_catalog', u.owner), true);
    v_shift := CASE WHEN u.type = 'TRIGGER' THEN u.body_line - 1 ELSE 0 END;
    v_disabled := p_keep_switch AND u.type = 'TRIGGER' AND EXISTS (
        SELECT FROM pg_trigger tg JOIN pg_class c ON c.oid = tg.tgrelid
         WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = u.owner)
           AND tg.tgname = lower(u.name) AND tg.tgenabled = 'D');
    IF u.type <> 'PACKAGE' THEN
        PERFORM sys.ora_unit_drop_pg(u.owner, u.name, u.type);
    END IF;

    IF NOT sys.ora_unit_heading_ok(u.type, u.source) THEN
        PERFORM sys.ora_unit_add_error(p_obj, 1, 1, 'PLS-00103: Encountered the symbol ";"');
    ELSIF u.type = 'PACKAGE BODY'
       AND NOT EXISTS (SELECT FROM sys.ora_unit s WHERE s.owner = u.owner AND s.name = u.name AND s.type = 'PACKAGE')
       AND NOT EXISTS (SELECT FROM pg_namespace WHERE nspname = u.owner || '$' || lower(u.name)) THEN
        PERFORM sys.ora_unit_add_error(p_obj, 1, 14,
            format('PLS-00201: identifier ''%s'' must be declared', u.name));
    ELSE
        BEGIN
            IF u.type = 'TYPE' THEN
                v_ddl := sys.ora_unit_type_ddl(u.owner, u.name, u.source);
            ELSE
                v_ddl := sys.ora_plsql_unit('CREATE OR REPLACE ' || u.source);
            END IF;
        EXCEPTION WHEN OTHERS THEN
            m := regexp_match(SQLERRM, '^ORA-06550: line (\d+), column (\d+):\s*(.*)$', 's');
            -- An error of a trigger's header, which is SQL, refuses the statement as Oracle does.
            IF m IS NULL AND u.type = 'TRIGGER' AND SQLERRM ~ '^ORA-\d{5}: ' THEN
                RAISE;
            END IF;
            IF m IS NULL THEN
                PERFORM sys.ora_unit_add_error(p_obj, 1, 1, SQLERRM);
            ELSE
                PERFORM sys.ora_unit_add_error(p_obj, m[1]::integer - v_shift,
                                               m[2]::integer - CASE WHEN m[1] = '1' THEN c_prefix ELSE 0 END, m[3]);
            END IF;
        END;
    END IF;

    IF v_ddl IS NOT NULL THEN
        BEGIN
            EXECUTE v_ddl;
        EXCEPTION WHEN OTHERS THEN
            GET STACKED DIAGNOSTICS v_state = RETURNED_SQLSTATE;
            -- A trigger on a table that is not there is refused outright, as Oracle does.
            IF u.type = 'TRIGGER' AND v_state = '42P01' THEN
                RAISE;
            END IF;
            PERFORM sys.ora_unit_add_error(p_obj, 1, 1, sys.ora_unit_error_text(v_state, SQLERRM));
            v_ddl := NULL;
        END;
    END IF;

    IF v_ddl IS NOT NULL THEN
        IF u.type = 'PACKAGE' THEN
            EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', u.owner || '$' || lower(u.name));
        END IF;
        IF u.type = 'TYPE' THEN
            EXECUTE format('ALTER TYPE %I.%I OWNER TO %I', u.owner, lower(u.name), u.owner);
        END IF;
        FOREACH f IN ARRAY sys.ora_unit_routines(u.owner, u.name, u.type) LOOP
            EXECUTE format('ALTER ROUTINE %s OWNER TO %I', f, u.owner);
            -- Beyond syntax: the SQL of the unit against the catalog (tables, columns, routines).
            BEGIN
                FOR r IN SELECT * FROM ora_check.plpgsql_check_function_tb(
                                 f, coalesce((SELECT tgrelid FROM pg_trigger WHERE tgfoid = f LIMIT 1), 0),
                                 fatal_errors => false, other_warnings => false, extra_warnings => false)
                          WHERE level = 'error' LOOP
                    v_line := coalesce(r.lineno, 1);
                    v_text := split_part('CREATE OR REPLACE ' || u.source, E'\n', v_line);
                    v_col := length(v_text) - length(ltrim(v_text)) + 1;
                    IF r.query IS NOT NULL AND r.position IS NOT NULL THEN
                        -- position is within the statement's query: find where it starts on its line.
                        v_head := split_part(ltrim(r.query), ' ', 1);
                        IF v_head <> '' AND strpos(lower(v_text), lower(v_head)) > 0 THEN
                            v_col := strpos(lower(v_text), lower(v_head)) - (length(r.query) - length(ltrim(r.query)));
                        END IF;
                        v_before := left(r.query, r.position - 1);
                        IF strpos(v_before, E'\n') > 0 THEN
                            v_line := v_line + length(v_before) - length(replace(v_before, E'\n', ''));
                            v_col := strpos(reverse(v_before), E'\n');
                        ELSE
                            v_col := v_col + r.position - 1;
                        END IF;
                    END IF;
                    IF v_line = 1 THEN
                        v_col := v_col - c_prefix;
                    END IF;
                    -- A name a PL/SQL expression (not a SQL statement) does not find is no column:
                    -- Oracle's PLS-00201.
                    v_name := substring(r.message FROM '^column "([^"]+)" does not exist$');
                    PERFORM sys.ora_unit_add_error(p_obj, v_line - v_shift, v_col,
                        CASE WHEN r.sqlstate = '42703' AND v_name IS NOT NULL AND r.query IS NOT NULL
                                  AND r.query !~* '^\s*(select|insert|update|delete|with|merge|lock|call|values)\M'
                             THEN format('PLS-00201: identifier ''%s'' must be declared', upper(v_name))
                             ELSE sys.ora_unit_error_text(r.sqlstate, r.message) END);
                END LOOP;
            EXCEPTION WHEN OTHERS THEN
                -- The PL/pgSQL itself did not compile: PostgreSQL names the line in the context.
                GET STACKED DIAGNOSTICS v_state = RETURNED_SQLSTATE, v_context = PG_EXCEPTION_CONTEXT;
                v_line := coalesce(substring(v_context FROM 'line (\d+)')::integer, 1);
                v_col := 1;
                -- A name the unit does not declare: placed at the name, as Oracle places it.
                v_name := substring(SQLERRM FROM '^"([^"]+)" is not a known variable');
                IF v_name IS NOT NULL THEN
                    v_text := split_part('CREATE OR REPLACE ' || u.source, E'\n', v_line);
                    v_col := greatest(regexp_instr(v_text, '\m' || regexp_replace(v_name, '([^A-Za-z0-9_])', '\\\1', 'g') || '\M',
                                                   1, 1, 0, 'i'), 1);
                    IF v_line = 1 THEN
                        v_col := v_col - c_prefix;
                    END IF;
                END IF;
                PERFORM sys.ora_unit_add_error(p_obj, v_line - v_shift, v_col, sys.ora_unit_error_text(v_state, SQLERRM));
            END;
        END LOOP;
    END IF;

    v_valid := NOT EXISTS (SELECT FROM sys.ora_unit_error WHERE obj = p_obj);
    IF NOT v_valid THEN
        -- What does not compile does not run: calls of it fail, its trigger refuses.
        IF u.type = 'TRIGGER' THEN
            PERFORM sys.ora_unit_refuse_trigger(u.owner, u.name, u.source);
        ELSIF u.type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE BODY') THEN
            PERFORM sys.ora_unit_drop_pg(u.owner, u.name, u.type);
        END IF;
    END IF;
    IF v_disabled THEN
        FOR r IN SELECT tg.tgname, tg.tgrelid FROM pg_trigger tg JOIN pg_class c ON c.oid = tg.tgrelid
                  WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = u.owner)
                    AND tg.tgname = lower(u.name) LOOP
            EXECUTE format('ALTER TABLE %s DISABLE TRIGGER %I', r.tgrelid::regclass, r.tgname);
        END LOOP;
    END IF;
    UPDATE sys.ora_unit SET status = CASE WHEN v_valid THEN 'VALID' ELSE 'INVALID' END WHERE obj = p_obj;
    INSERT INTO sys.ora_object_time AS t (classid, objid, created, last_ddl_time)
    VALUES ('sys.ora_unit'::regclass, p_obj::oid, v_now, v_now)
    ON CONFLICT (classid, objid) DO UPDATE SET last_ddl_time = v_now;
    PERFORM set_config('tavo.unit_ddl', 'off', true);
    RETURN v_valid;
END
$$;

-- Units whose source names the given one become INVALID (they compile again on
-- ALTER ... COMPILE). A package body's dependants depend on its specification
-- only, as in Oracle. Dependencies are found by name in the source: PostgreSQL
-- records none between PL/pgSQL routines.
CREATE FUNCTION sys.ora_unit_invalidate_dependants(p_owner name, p_name text, p_type text) RETURNS void
LANGUAGE sql
BEGIN ATOMIC
    UPDATE sys.ora_unit d SET status = 'INVALID'
     WHERE p_type <> 'PACKAGE BODY'
       AND d.status = 'VALID'
       AND NOT (d.owner = p_owner AND d.name = p_name AND d.type = p_type)
       AND d.source ~* ('\m' || regexp_replace(p_name, '([^A-Za-z0-9_])', '\\\1', 'g') || '\M');
END;

-- CREATE [OR REPLACE] PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER | TYPE.
CREATE FUNCTION sys.ora_create_unit(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    p record;
    v_obj bigint;
    v_old text;
BEGIN
    p := sys.ora_unit_parse(p_statement, t);
    PERFORM sys.ora_unit_require(p.owner, p.type, 'CREATE');
    SELECT obj, source INTO v_obj, v_old FROM sys.ora_unit WHERE owner = p.owner AND name = p.name AND type = p.type;
    IF t[2] <> 'OR' AND (v_obj IS NOT NULL OR (p.type IN ('PROCEDURE', 'FUNCTION') AND EXISTS (
            SELECT FROM pg_proc f WHERE f.pronamespace = (SELECT oid FROM pg_namespace WHERE nspname = p.owner)
                                    AND f.proname = lower(p.name)))) THEN
        PERFORM sys.ora_raise('00955', 'name is already used by an existing object', '42723');
    END IF;
    IF v_obj IS NULL THEN
        INSERT INTO sys.ora_unit (owner, name, type, source, body_line)
        VALUES (p.owner, p.name, p.type, p.source, p.body_line) RETURNING obj INTO v_obj;
    ELSE
        UPDATE sys.ora_unit SET source = p.source, body_line = p.body_line WHERE obj = v_obj;
    END IF;
    IF NOT sys.ora_unit_compile(v_obj) THEN
        RAISE NOTICE 'ORA-24344: success with compilation error';
    END IF;
    IF v_old IS DISTINCT FROM p.source THEN
        PERFORM sys.ora_unit_invalidate_dependants(p.owner, p.name, p.type);
    END IF;
END
$$;

-- [owner.]name at t[i]: (owner, name); the owner defaults to the caller.
CREATE FUNCTION sys.ora_unit_name_at(t text[], i integer, OUT owner name, OUT name text, OUT next integer)
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF t[i + 1] = '.' THEN
        owner := lower(sys.ora_ident(t[i]));
        name := sys.ora_ident(t[i + 2]);
        next := i + 3;
    ELSE
        owner := CASE WHEN sys.ora_caller() = 'ora_sysdba' THEN 'sys' ELSE sys.ora_caller() END;
        name := sys.ora_ident(t[i]);
        next := i + 1;
    END IF;
    IF name IS NULL OR owner IS NULL THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
END
$$;

-- Does PostgreSQL hold the object though the catalog does not (made by the
-- fixtures or by plain DDL)?
CREATE FUNCTION sys.ora_unit_in_pg(p_owner name, p_name text, p_type text) RETURNS boolean
LANGUAGE sql STABLE
RETURN CASE p_type
    WHEN 'PACKAGE' THEN EXISTS (SELECT FROM pg_namespace WHERE nspname = p_owner || '$' || lower(p_name))
    WHEN 'PACKAGE BODY' THEN EXISTS (SELECT FROM pg_namespace WHERE nspname = p_owner || '$' || lower(p_name))
    WHEN 'VIEW' THEN to_regclass(format('%I.%I', p_owner, lower(p_name))) IS NOT NULL
    WHEN 'TYPE' THEN to_regtype(format('%I.%I', p_owner, lower(p_name))) IS NOT NULL
    WHEN 'TRIGGER' THEN EXISTS (SELECT FROM pg_trigger tg JOIN pg_class c ON c.oid = tg.tgrelid
                                 WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = p_owner)
                                   AND tg.tgname = lower(p_name) AND NOT tg.tgisinternal)
    ELSE cardinality(sys.ora_unit_routines(p_owner, p_name, p_type)) > 0 END;

-- ALTER PROCEDURE | FUNCTION | PACKAGE | TRIGGER | VIEW | TYPE [owner.]name COMPILE
-- [PACKAGE | SPECIFICATION | BODY] [DEBUG] [REUSE SETTINGS]; ALTER TRIGGER ...
-- ENABLE | DISABLE goes on to the trigger switch.
CREATE FUNCTION sys.ora_alter_unit(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n record;
    v_kind text := t[2];
    v_part text;
    v_types text[];
    v_found boolean := false;
    v_invalid boolean := false;
    u record;
BEGIN
    n := sys.ora_unit_name_at(t, 3);
    IF t[n.next] IS DISTINCT FROM 'COMPILE' THEN
        IF v_kind = 'TRIGGER' THEN
            PERFORM sys.ora_alter_trigger_switch(p_statement, t);
            RETURN;
        END IF;
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    v_part := t[n.next + 1];
    IF v_kind = 'PACKAGE' THEN
        v_types := CASE v_part WHEN 'BODY' THEN ARRAY['PACKAGE BODY'] WHEN 'SPECIFICATION' THEN ARRAY['PACKAGE']
                               ELSE ARRAY['PACKAGE', 'PACKAGE BODY'] END;
    ELSE
        v_types := ARRAY[v_kind];
    END IF;
    PERFORM sys.ora_unit_require(n.owner, v_kind, 'ALTER');
    FOR u IN SELECT obj, type FROM sys.ora_unit
              WHERE owner = n.owner AND name = n.name AND type = ANY (v_types)
              ORDER BY array_position(v_types, type) LOOP
        v_found := true;
        IF u.type = 'VIEW' THEN
            IF NOT sys.ora_view_compile(u.obj) THEN
                v_invalid := true;
            END IF;
        ELSIF NOT sys.ora_unit_compile(u.obj, true) THEN
            v_invalid := true;
        END IF;
    END LOOP;
    IF NOT v_found THEN
        IF NOT sys.ora_unit_in_pg(n.owner, n.name, v_types[1]) THEN
            IF v_kind = 'TRIGGER' THEN
                PERFORM sys.ora_raise('04080', format('trigger ''%s'' does not exist', n.name));
            END IF;
            PERFORM sys.ora_raise('04043', format('object %s does not exist', n.name));
        END IF;
        -- Made outside the catalog: PostgreSQL has it compiled already.
        RETURN;
    END IF;
    IF v_invalid THEN
        RAISE NOTICE 'ORA-24344: success with compilation error';
    END IF;
END
$$;

-- DROP PROCEDURE | FUNCTION | PACKAGE [BODY] | TRIGGER | TYPE [owner.]name.
CREATE FUNCTION sys.ora_drop_unit(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n record;
    v_type text := t[2];
    v_types text[];
    u record;
BEGIN
    IF v_type = 'PACKAGE' AND t[3] = 'BODY' THEN
        v_type := 'PACKAGE BODY';
        n := sys.ora_unit_name_at(t, 4);
    ELSE
        n := sys.ora_unit_name_at(t, 3);
    END IF;
    IF t[n.next] IS NOT NULL AND NOT (v_type = 'TYPE' AND t[n.next] IN ('FORCE', 'VALIDATE')) THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended', '42601');
    END IF;
    v_types := CASE v_type WHEN 'PACKAGE' THEN ARRAY['PACKAGE', 'PACKAGE BODY'] ELSE ARRAY[v_type] END;
    PERFORM sys.ora_unit_require(n.owner, v_type, 'DROP');
    IF NOT EXISTS (SELECT FROM sys.ora_unit WHERE owner = n.owner AND name = n.name AND type = v_type)
       AND NOT sys.ora_unit_in_pg(n.owner, n.name, v_type) THEN
        IF v_type = 'TRIGGER' THEN
            PERFORM sys.ora_raise('04080', format('trigger ''%s'' does not exist', n.name));
        END IF;
        PERFORM sys.ora_raise('04043', format('object %s does not exist', n.name));
    END IF;
    PERFORM set_config('tavo.unit_ddl', 'on', true);
    PERFORM sys.ora_unit_drop_pg(n.owner, n.name, v_type);
    FOR u IN DELETE FROM sys.ora_unit WHERE owner = n.owner AND name = n.name AND type = ANY (v_types) RETURNING obj LOOP
        DELETE FROM sys.ora_object_time WHERE classid = 'sys.ora_unit'::regclass AND objid = u.obj::oid;
    END LOOP;
    PERFORM sys.ora_unit_invalidate_dependants(n.owner, n.name, v_type);
    PERFORM set_config('tavo.unit_ddl', 'off', true);
END
$$;

-- Triggers go with their table, units with their owner (DROP USER ... CASCADE);
-- units naming a dropped table or view become INVALID.
CREATE FUNCTION sys.ora_unit_forget_dropped() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    r record;
BEGIN
    IF current_setting('tavo.unit_ddl', true) = 'on' THEN
        RETURN;
    END IF;
    FOR r IN SELECT d.schema_name, d.object_name FROM pg_event_trigger_dropped_objects() d
              WHERE d.original AND d.object_type IN ('table', 'view') LOOP
        PERFORM sys.ora_unit_invalidate_dependants(r.schema_name, upper(r.object_name), 'TABLE');
    END LOOP;
    DELETE FROM sys.ora_unit u
     USING pg_event_trigger_dropped_objects() d
     WHERE (d.object_type = 'trigger' AND u.type = 'TRIGGER'
            AND u.name = upper(split_part(d.object_identity, ' on ', 1))
            AND u.owner = split_part(split_part(d.object_identity, ' on ', 2), '.', 1))
        OR (d.object_type = 'schema' AND u.owner = d.object_name);
END
$$;
CREATE EVENT TRIGGER ora_unit_drops ON sql_drop EXECUTE FUNCTION sys.ora_unit_forget_dropped();

-- A changed table or a replaced view: the units naming it become INVALID, as in Oracle.
CREATE FUNCTION sys.ora_unit_table_changed() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    r record;
BEGIN
    IF current_setting('tavo.unit_ddl', true) = 'on' THEN
        RETURN;
    END IF;
    -- Switching triggers and constraints changes no table's shape.
    IF TG_TAG = 'ALTER TABLE'
       AND current_query() ~* '\m(enable|disable)\M|\m(add|drop)\s+constraint\M|\madd\s+(primary|unique|foreign|check)\M' THEN
        RETURN;
    END IF;
    FOR r IN SELECT DISTINCT n.nspname, c.relname FROM pg_event_trigger_ddl_commands() d
               JOIN pg_class c ON c.oid = d.objid JOIN pg_namespace n ON n.oid = c.relnamespace
              WHERE d.classid = 'pg_class'::regclass AND c.relkind IN ('r', 'p', 'v') LOOP
        PERFORM sys.ora_unit_invalidate_dependants(r.nspname, upper(r.relname), 'TABLE');
    END LOOP;
END
$$;
CREATE EVENT TRIGGER ora_unit_table_changes ON ddl_command_end WHEN TAG IN ('ALTER TABLE', 'CREATE VIEW')
    EXECUTE FUNCTION sys.ora_unit_table_changed();

-- CREATE [OR REPLACE] FORCE VIEW: made when its query compiles, else kept INVALID
-- with its errors (a plain CREATE VIEW is PostgreSQL's own and raises). The view's
-- text (from the VIEW keyword on) stays in the catalog for ALTER VIEW ... COMPILE.
-- What an INVALID view stands on in PostgreSQL: a view of the name that refuses to
-- be read, as Oracle's does (ORA-04063), and that DROP VIEW removes.
CREATE FUNCTION sys.ora_view_has_errors(p_view text) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = format('ORA-04063: view "%s" has errors', p_view), ERRCODE = 'P0001';
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_view_has_errors(text) TO PUBLIC;

CREATE FUNCTION sys.ora_view_compile(p_obj bigint) RETURNS boolean
LANGUAGE plpgsql SET client_min_messages = warning SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    u sys.ora_unit;
    v_view text;
    v_valid boolean := true;
    v_state text;
    v_now timestamptz := clock_timestamp();
BEGIN
    SELECT * INTO u FROM sys.ora_unit WHERE obj = p_obj FOR UPDATE;
    v_view := format('%I.%I', u.owner, lower(u.name));
    PERFORM set_config('tavo.unit_ddl', 'on', true);
    DELETE FROM sys.ora_unit_error WHERE obj = p_obj;
    PERFORM set_config('search_path', format('%I, sys, oracle, public, pg_catalog', u.owner), true);
    -- The stand-in of an invalid view gives way (it has other columns).
    IF to_regclass(v_view) IS NOT NULL AND pg_get_viewdef(to_regclass(v_view)) LIKE '%ora_view_has_errors%' THEN
        EXECUTE format('DROP VIEW %s', v_view);
    END IF;
    BEGIN
        EXECUTE sys.ora_translate('CREATE OR REPLACE ' || u.source);
    EXCEPTION WHEN OTHERS THEN
        GET STACKED DIAGNOSTICS v_state = RETURNED_SQLSTATE;
        PERFORM sys.ora_unit_add_error(p_obj, 0, 0,
            CASE v_state WHEN '42P01' THEN 'ORA-00942: table or view does not exist'
                         WHEN '42703' THEN 'ORA-00904: "' || upper(coalesce(substring(SQLERRM FROM '"([^"]+)"'), '?')) || '": invalid identifier'
                         ELSE sys.ora_sqlerrm(v_state, SQLERRM) END);
        v_valid := false;
    END;
    IF NOT v_valid AND to_regclass(v_view) IS NULL THEN
        EXECUTE format('CREATE VIEW %s AS SELECT NULL::varchar AS dummy WHERE sys.ora_view_has_errors(%L)',
                       v_view, upper(u.owner) || '.' || u.name);
    END IF;
    IF to_regclass(v_view) IS NOT NULL THEN
        EXECUTE format('ALTER VIEW %s OWNER TO %I', v_view, u.owner);
    END IF;
    UPDATE sys.ora_unit SET status = CASE WHEN v_valid THEN 'VALID' ELSE 'INVALID' END WHERE obj = p_obj;
    INSERT INTO sys.ora_object_time AS t (classid, objid, created, last_ddl_time)
    VALUES ('sys.ora_unit'::regclass, p_obj::oid, v_now, v_now)
    ON CONFLICT (classid, objid) DO UPDATE SET last_ddl_time = v_now;
    PERFORM set_config('tavo.unit_ddl', 'off', true);
    RETURN v_valid;
END
$$;

CREATE FUNCTION sys.ora_create_force_view(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    i integer := CASE WHEN t[2] = 'OR' THEN 5 ELSE 3 END; -- the VIEW keyword
    n record;
    v_source text;
    v_obj bigint;
    v_old text;
BEGIN
    IF t[i] IS DISTINCT FROM 'VIEW' THEN
        PERFORM sys.ora_raise('00900', 'invalid SQL statement', '42601');
    END IF;
    n := sys.ora_unit_name_at(t, i + 1);
    PERFORM sys.ora_unit_require(n.owner, 'VIEW', 'CREATE');
    v_source := rtrim(substring(p_statement FROM '(?i)\mforce\s+(view\M.*)$'), E' \t\r\n;/');
    IF NOT sys.ora_unit_heading_ok('VIEW', v_source) THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended', '42601');
    END IF;
    SELECT obj, source INTO v_obj, v_old FROM sys.ora_unit WHERE owner = n.owner AND name = n.name AND type = 'VIEW';
    IF t[2] <> 'OR' AND (v_obj IS NOT NULL OR sys.ora_unit_in_pg(n.owner, n.name, 'VIEW')) THEN
        PERFORM sys.ora_raise('00955', 'name is already used by an existing object', '42P07');
    END IF;
    IF v_obj IS NULL THEN
        INSERT INTO sys.ora_unit (owner, name, type, source) VALUES (n.owner, n.name, 'VIEW', v_source)
        RETURNING obj INTO v_obj;
    ELSE
        UPDATE sys.ora_unit SET source = v_source WHERE obj = v_obj;
    END IF;
    IF NOT sys.ora_view_compile(v_obj) THEN
        RAISE NOTICE 'ORA-24344: success with compilation error';
    END IF;
    IF v_old IS DISTINCT FROM v_source THEN
        PERFORM sys.ora_unit_invalidate_dependants(n.owner, n.name, 'VIEW');
    END IF;
END
$$;

-- A FORCE view dropped by DROP VIEW, or replaced by a plain CREATE VIEW, leaves
-- the catalog.
CREATE FUNCTION sys.ora_view_forget_dropped() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF current_setting('tavo.unit_ddl', true) = 'on' THEN
        RETURN;
    END IF;
    DELETE FROM sys.ora_unit u USING pg_event_trigger_dropped_objects() d
     WHERE d.object_type = 'view' AND d.original AND u.type = 'VIEW'
       AND u.owner = d.schema_name AND u.name = upper(d.object_name);
END
$$;
CREATE EVENT TRIGGER ora_view_drops ON sql_drop WHEN TAG IN ('DROP VIEW') EXECUTE FUNCTION sys.ora_view_forget_dropped();

-- CREATE OR REPLACE VIEW over an invalid view: the stand-in that refuses reading
-- has other columns, so it goes first (PostgreSQL would refuse the replacement).
-- The statement is the one sys.ora_create_view runs where there is one (the
-- session's query is then the call of it, or a block's EXECUTE IMMEDIATE).
CREATE FUNCTION sys.ora_view_replace_invalid() RETURNS event_trigger
-- No search path of its own (the caller's statement is read as the caller wrote
-- it): everything is named with its schema.
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    v_statement text := pg_catalog.current_setting('tavo.view_statement', true);
    v_name text;
    v_view pg_catalog.regclass;
BEGIN
    IF v_statement IS NULL OR v_statement OPERATOR(pg_catalog.=) '' THEN
        v_statement := pg_catalog.current_query();
    END IF;
    v_name := pg_catalog.substring(v_statement,
        '(?i)^\s*create\s+or\s+replace\s+(?:(?:no)?force\s+)?view\s+((?:"[^"]+"|[^\s(".]+)(?:\.(?:"[^"]+"|[^\s(".]+))?)');
    IF v_name IS NULL OR pg_catalog.current_setting('tavo.unit_ddl', true) OPERATOR(pg_catalog.=) 'on' THEN
        RETURN;
    END IF;
    BEGIN
        -- "$user" of the search path would be this function's owner here: an
        -- unqualified name is the session user's.
        IF pg_catalog.strpos(v_name, '.') OPERATOR(pg_catalog.=) 0 THEN
            v_name := pg_catalog.quote_ident(session_user) OPERATOR(pg_catalog.||) '.' OPERATOR(pg_catalog.||) v_name;
        END IF;
        v_view := pg_catalog.to_regclass(v_name);
    EXCEPTION WHEN OTHERS THEN
        RETURN;
    END;
    IF v_view IS NOT NULL
       AND pg_catalog.strpos(pg_catalog.pg_get_viewdef(v_view), 'ora_view_has_errors') OPERATOR(pg_catalog.>) 0 THEN
        EXECUTE pg_catalog.format('DROP VIEW %s', v_view);
    END IF;
END
$$;
CREATE EVENT TRIGGER ora_view_replaces_invalid ON ddl_command_start WHEN TAG IN ('CREATE VIEW')
    EXECUTE FUNCTION sys.ora_view_replace_invalid();

CREATE FUNCTION sys.ora_view_forget_replaced() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF current_setting('tavo.unit_ddl', true) = 'on' THEN
        RETURN;
    END IF;
    DELETE FROM sys.ora_unit u USING pg_event_trigger_ddl_commands() d
      JOIN pg_class c ON c.oid = d.objid JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE d.object_type = 'view' AND u.type = 'VIEW' AND u.owner = n.nspname AND u.name = upper(c.relname);
END
$$;
CREATE EVENT TRIGGER ora_view_replaces ON ddl_command_end WHEN TAG IN ('CREATE VIEW')
    EXECUTE FUNCTION sys.ora_view_forget_replaced();

INSERT INTO sys.ora_ddl_handler (keywords, handler)
SELECT k, 'sys.ora_create_unit(text, text[])'
  FROM unnest(ARRAY['PROCEDURE', 'FUNCTION', 'PACKAGE', 'TRIGGER', 'TYPE']) w,
       unnest(ARRAY['CREATE ' || w, 'CREATE OR REPLACE ' || w, 'CREATE EDITIONABLE ' || w,
                    'CREATE OR REPLACE EDITIONABLE ' || w, 'CREATE NONEDITIONABLE ' || w,
                    'CREATE OR REPLACE NONEDITIONABLE ' || w]) k;
INSERT INTO sys.ora_ddl_handler (keywords, handler)
SELECT 'ALTER ' || w, 'sys.ora_alter_unit(text, text[])'
  FROM unnest(ARRAY['PROCEDURE', 'FUNCTION', 'PACKAGE', 'VIEW', 'TYPE']) w;
UPDATE sys.ora_ddl_handler SET handler = 'sys.ora_alter_unit(text, text[])' WHERE keywords = 'ALTER TRIGGER';
INSERT INTO sys.ora_ddl_handler (keywords, handler)
SELECT 'DROP ' || w, 'sys.ora_drop_unit(text, text[])'
  FROM unnest(ARRAY['PROCEDURE', 'FUNCTION', 'PACKAGE', 'TRIGGER', 'TYPE']) w;
INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES
    ('CREATE FORCE VIEW', 'sys.ora_create_force_view(text, text[])'),
    ('CREATE OR REPLACE FORCE VIEW', 'sys.ora_create_force_view(text, text[])');

-- The handlers run inside sys.ora_ddl, with its rights.
REVOKE ALL ON FUNCTION sys.ora_unit_add_error(bigint, integer, integer, text),
    sys.ora_unit_parse(text, text[]), sys.ora_unit_require(name, text, text), sys.ora_unit_drop_pg(name, text, text),
    sys.ora_unit_refuse_trigger(name, text, text), sys.ora_unit_type_ddl(name, text, text), sys.ora_unit_compile(bigint, boolean),
    sys.ora_unit_invalidate_dependants(name, text, text), sys.ora_create_unit(text, text[]),
    sys.ora_unit_name_at(text[], integer), sys.ora_alter_unit(text, text[]), sys.ora_drop_unit(text, text[]),
    sys.ora_view_compile(bigint), sys.ora_create_force_view(text, text[])
    FROM PUBLIC;

-- Dictionary views ---------------------------------------------------------------

-- The catalog's units take the place of their PostgreSQL forms.
CREATE OR REPLACE VIEW sys.ora_objects AS
SELECT o.owner, o.object_name, o.object_id, o.object_type, o.classid, o.objid, o.nspoid, o.temporary,
       o.accessible, o.status
  FROM sys.ora_pg_objects o
 WHERE NOT EXISTS (SELECT FROM sys.ora_unit u
                    WHERE upper(u.owner) = o.owner
                      AND ((u.name = o.object_name AND (u.type = o.object_type
                                                        OR (u.type = 'PACKAGE' AND o.object_type = 'PACKAGE BODY')))
                           -- hoisted local subprograms of a procedure or function
                           OR (u.type IN ('PROCEDURE', 'FUNCTION') AND o.object_type IN ('PROCEDURE', 'FUNCTION')
                               AND left(o.object_name, length(u.name) + 1) = u.name || '$')))
UNION ALL
SELECT upper(u.owner::text)::varchar(30), u.name, u.obj, u.type, 'sys.ora_unit'::regclass::oid, u.obj::oid, n.oid, false,
       sys.ora_unit_accessible(u.owner, u.name, u.type), u.status
  FROM sys.ora_unit u JOIN pg_namespace n ON n.nspname = u.owner;

CREATE VIEW sys.dba_source AS
SELECT upper(u.owner::text)::varchar(30) AS owner, u.name::varchar(30) AS name, u.type::varchar(12) AS type,
       l.line::bigint AS line, l.text::varchar(4000) AS text,
       sys.ora_unit_accessible(u.owner, u.name, u.type) AS accessible
  FROM sys.ora_unit u
 CROSS JOIN LATERAL unnest(string_to_array(u.source, E'\n')) WITH ORDINALITY AS l(text, line)
 WHERE u.type <> 'VIEW';
COMMENT ON VIEW sys.dba_source IS 'Source lines of stored units from the catalog sys.ora_unit (PostgreSQL keeps no PL/SQL source); a line''s text has no line end';

CREATE VIEW sys.all_source AS
SELECT owner, name, type, line, text FROM sys.dba_source WHERE accessible;

CREATE VIEW sys.user_source AS
SELECT name, type, line, text FROM sys.dba_source WHERE owner = upper(session_user);

CREATE VIEW sys.dba_errors AS
SELECT upper(u.owner::text)::varchar(30) AS owner, u.name::varchar(30) AS name, u.type::varchar(12) AS type,
       e.sequence::bigint AS sequence, e.line::bigint AS line, e.position::bigint AS position,
       e.text::varchar(4000) AS text, 'ERROR'::varchar(9) AS attribute,
       coalesce(substring(e.text FROM '(?:ORA|PLS)-([0-9]{5})')::bigint, 0) AS message_number,
       sys.ora_unit_accessible(u.owner, u.name, u.type) AS accessible
  FROM sys.ora_unit_error e JOIN sys.ora_unit u ON u.obj = e.obj;
COMMENT ON VIEW sys.dba_errors IS 'Compile errors of stored units from the catalog sys.ora_unit_error';

CREATE VIEW sys.all_errors AS
SELECT owner, name, type, sequence, line, position, text, attribute, message_number
  FROM sys.dba_errors WHERE accessible;

CREATE VIEW sys.user_errors AS
SELECT name, type, sequence, line, position, text, attribute, message_number
  FROM sys.dba_errors WHERE owner = upper(session_user);

-- SYS.OBJ$ and SYS.ERROR$ as older tools read them: OWNER# is the owner's user id
-- (userenv('SCHEMAID')), STATUS 1 valid and 5 compiled with errors.
CREATE VIEW sys.obj$ AS
SELECT o.object_id AS "obj#", o.data_object_id AS "dataobj#", sys.ora_user_id(r.oid) AS "owner#",
       o.object_name::varchar(30) AS name, 1::bigint AS namespace, NULL::varchar(30) AS subname,
       sys.ora_type_code(o.object_type)::bigint AS "type#", o.created AS ctime, o.last_ddl_time AS mtime,
       o.last_ddl_time AS stime, (CASE WHEN o.status = 'VALID' THEN 1 ELSE 5 END)::bigint AS status
  FROM sys.dba_objects o JOIN pg_roles r ON r.rolname = lower(o.owner);

CREATE VIEW sys.error$ AS
SELECT e.obj AS "obj#", e.sequence::bigint AS "sequence#", e.line::bigint AS line, e.position::bigint AS "position#",
       length(e.text)::bigint AS textlength, e.text::varchar(4000) AS text, 0::bigint AS property,
       coalesce(substring(e.text FROM '(?:ORA|PLS)-([0-9]{5})')::bigint, 0) AS "error#"
  FROM sys.ora_unit_error e;

GRANT SELECT ON sys.all_source, sys.user_source, sys.all_errors, sys.user_errors TO PUBLIC;
GRANT SELECT ON sys.dba_source, sys.dba_errors, sys.obj$, sys.error$ TO select_catalog_role, ora_priv_select_any_dictionary;

-- TRIGGER_BODY: the PL/SQL body as written (from its DECLARE or BEGIN) where the
-- catalog has the trigger's source. Read through ALL_SOURCE: the function runs with the
-- caller's rights, and a user without dictionary rights reads its own source there only.
CREATE OR REPLACE FUNCTION sys.ora_trigger_body(p_trigger oid) RETURNS text
LANGUAGE sql STABLE
RETURN coalesce(
    (SELECT substr(s.source, coalesce(sys.ora_trigger_body_start(s.source), 1))
       FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace
      CROSS JOIN LATERAL (SELECT string_agg(a.text, E'\n' ORDER BY a.line) AS source FROM sys.all_source a
                           WHERE a.owner = upper(n.nspname) AND a.name = upper(t.tgname) AND a.type = 'TRIGGER') s
      WHERE t.oid = p_trigger AND s.source IS NOT NULL),
    (SELECT p.prosrc FROM pg_trigger t JOIN pg_proc p ON p.oid = t.tgfoid WHERE t.oid = p_trigger));

-- ALL_VIEWS: a FORCE view's text as written (also while it is invalid).
CREATE OR REPLACE VIEW sys.dba_views AS
SELECT s.owner, upper(c.relname)::varchar(30) AS view_name,
       length(coalesce(cv.text, sys.ora_view_text(c.oid)))::bigint AS text_length,
       coalesce(cv.text, sys.ora_view_text(c.oid)) AS text,
       NULL::bigint AS type_text_length, NULL::varchar(4000) AS type_text,
       NULL::bigint AS oid_text_length, NULL::varchar(4000) AS oid_text,
       NULL::varchar(30) AS view_type_owner, NULL::varchar(30) AS view_type, NULL::varchar(30) AS superview_name,
       (pg_has_role(c.relowner, 'USAGE') OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE')) AS accessible
  FROM pg_class c
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
  LEFT JOIN LATERAL (SELECT substring(u.source FROM '(?is)\mas\M\s*(.*)$') AS text FROM sys.ora_unit u
                      WHERE u.type = 'VIEW' AND u.name = upper(c.relname)
                        AND u.owner = (SELECT nspname FROM pg_namespace WHERE oid = c.relnamespace)) cv ON true
 WHERE c.relkind = 'v';
