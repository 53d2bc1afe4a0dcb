-- Triggers as Oracle shows and switches them: DBA_/ALL_/USER_TRIGGERS over
-- pg_trigger (the checking triggers of foreign keys are PostgreSQL's own and not
-- listed), and ALTER TRIGGER [owner.]name ENABLE | DISABLE | COMPILE through
-- sys.ora_ddl. A disabled trigger is a disabled PostgreSQL trigger: it does not fire.
SET search_path = sys, oracle, public, pg_catalog;

-- The body Oracle shows (TRIGGER_BODY): here the source of the trigger's
-- function. A later file that keeps the PL/SQL source of triggers replaces this
-- function (same signature) to show that instead.
CREATE FUNCTION sys.ora_trigger_body(p_trigger oid) RETURNS text
LANGUAGE sql STABLE
RETURN (SELECT p.prosrc FROM pg_trigger t JOIN pg_proc p ON p.oid = t.tgfoid WHERE t.oid = p_trigger);

-- tgtype bits: 1 row, 2 before, 4 insert, 8 delete, 16 update, 32 truncate, 64 instead of.
CREATE VIEW sys.dba_triggers AS
SELECT s.owner, upper(t.tgname)::varchar(30) AS trigger_name,
       (CASE WHEN t.tgtype & 64 <> 0 THEN 'INSTEAD OF'
             ELSE (CASE WHEN t.tgtype & 2 <> 0 THEN 'BEFORE' ELSE 'AFTER' END)
                  || (CASE WHEN t.tgtype & 1 <> 0 THEN ' EACH ROW' ELSE ' STATEMENT' END) END)::varchar(16) AS trigger_type,
       ev.events::varchar(227) AS triggering_event,
       s.owner AS table_owner,
       (CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END)::varchar(16) AS base_object_type,
       upper(c.relname)::varchar(30) AS table_name,
       NULL::varchar(4000) AS column_name,
       'REFERENCING NEW AS NEW OLD AS OLD'::varchar(128) AS referencing_names,
       (CASE WHEN t.tgqual IS NOT NULL
             THEN sys.ora_condition_text(substring(pg_get_triggerdef(t.oid) FROM ' WHEN (\(.*\)) EXECUTE ')) END)::varchar(4000) AS when_clause,
       (CASE WHEN t.tgenabled = 'D' THEN 'DISABLED' ELSE 'ENABLED' END)::varchar(8) AS status,
       (s.owner || '.' || upper(t.tgname) || chr(10)
        || (CASE WHEN t.tgtype & 64 <> 0 THEN 'INSTEAD OF' WHEN t.tgtype & 2 <> 0 THEN 'BEFORE' ELSE 'AFTER' END)
        || ' ' || ev.events || ' ON ' || s.owner || '.' || upper(c.relname) || chr(10)
        || (CASE WHEN t.tgtype & 1 <> 0 THEN 'FOR EACH ROW' || chr(10) ELSE '' END))::varchar(4000) AS description,
       'PL/SQL'::varchar(11) AS action_type,
       sys.ora_trigger_body(t.oid) AS trigger_body,
       (pg_has_role(c.relowner, 'USAGE') OR has_table_privilege(c.oid, 'TRIGGER')) AS accessible
  FROM pg_trigger t
  JOIN pg_class c ON c.oid = t.tgrelid
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
 CROSS JOIN LATERAL (SELECT array_to_string(ARRAY[CASE WHEN t.tgtype & 4 <> 0 THEN 'INSERT' END,
                                                  CASE WHEN t.tgtype & 16 <> 0 THEN 'UPDATE' END,
                                                  CASE WHEN t.tgtype & 8 <> 0 THEN 'DELETE' END,
                                                  CASE WHEN t.tgtype & 32 <> 0 THEN 'TRUNCATE' END], ' OR ') AS events) ev
 WHERE NOT t.tgisinternal;

CREATE VIEW sys.all_triggers AS
SELECT owner, trigger_name, trigger_type, triggering_event, table_owner, base_object_type, table_name,
       column_name, referencing_names, when_clause, status, description, action_type, trigger_body
  FROM sys.dba_triggers WHERE accessible;

CREATE VIEW sys.user_triggers AS
SELECT trigger_name, trigger_type, triggering_event, table_owner, base_object_type, table_name,
       column_name, referencing_names, when_clause, status, description, action_type, trigger_body
  FROM sys.dba_triggers WHERE owner = upper(session_user);

GRANT SELECT ON sys.all_triggers, sys.user_triggers TO PUBLIC;
GRANT SELECT ON sys.dba_triggers TO select_catalog_role, ora_priv_select_any_dictionary;

-- ALTER TRIGGER [owner.]name ENABLE | DISABLE | COMPILE. The owner defaults to
-- the caller (SYS for SYSDBA). Switching another user's trigger needs ALTER ANY
-- TRIGGER, as in Oracle. Oracle's trigger names are unique in a schema,
-- PostgreSQL's in a table: every trigger of the name in the schema is switched.
-- COMPILE checks that the trigger exists (its function is compiled already).
CREATE FUNCTION sys.ora_alter_trigger_switch(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n integer := cardinality(t);
    v_owner name;
    v_name text;
    v_action text := t[n];
    v_found boolean := false;
    r record;
BEGIN
    IF n = 6 AND t[4] = '.' THEN
        v_owner := sys.ora_stored_name(t[3]);
        v_name := sys.ora_stored_name(t[5]);
    ELSIF n = 4 THEN
        v_owner := CASE WHEN sys.ora_caller() = 'ora_sysdba' THEN 'sys' ELSE session_user END;
        v_name := sys.ora_stored_name(t[3]);
    ELSE
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    IF v_name IS NULL OR v_owner IS NULL OR v_action NOT IN ('ENABLE', 'DISABLE', 'COMPILE') THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    FOR r IN SELECT c.oid AS rel, c.relowner, tg.tgname
               FROM pg_trigger tg
               JOIN pg_class c ON c.oid = tg.tgrelid
               JOIN pg_namespace ns ON ns.oid = c.relnamespace
              WHERE ns.nspname = v_owner AND tg.tgname = v_name AND NOT tg.tgisinternal LOOP
        v_found := true;
        IF NOT (pg_has_role(sys.ora_caller(), r.relowner, 'USAGE') OR sys.ora_has_priv('ALTER ANY TRIGGER')) THEN
            PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
        END IF;
        IF v_action <> 'COMPILE' THEN
            EXECUTE format('ALTER TABLE %s %s TRIGGER %I', sys.ora_qualified(r.rel), v_action, r.tgname);
        END IF;
    END LOOP;
    IF NOT v_found THEN
        PERFORM sys.ora_raise('04080', format('trigger ''%s'' does not exist', upper(v_name)));
    END IF;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_alter_trigger_switch(text, text[]) FROM PUBLIC;

INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES ('ALTER TRIGGER', 'sys.ora_alter_trigger_switch(text, text[])');
