-- Triggers as Oracle shows and switches them: the views DBA_/ALL_/USER_TRIGGERS
-- over pg_trigger, and ALTER TRIGGER [owner.]name ENABLE | DISABLE through
-- sys.ora_ddl (registered as a handler). A disabled trigger is a real disabled
-- PostgreSQL trigger, so it does not fire.
--
-- Both pieces yield to a fuller version made by an earlier file of this range:
-- the views are created only when absent and the handler only when no other
-- is registered for ALTER TRIGGER.
SET search_path = sys, oracle, public, pg_catalog;

DO $do$
BEGIN
    IF to_regclass('sys.dba_triggers') IS NOT NULL THEN
        RETURN;
    END IF;
    -- tgtype bits: 1 row, 2 before, 4 insert, 8 delete, 16 update, 32 truncate, 64 instead of.
    EXECUTE $v$
    CREATE VIEW sys.dba_triggers AS
    SELECT s.owner, upper(t.tgname)::varchar(30) AS trigger_name,
           ((CASE WHEN t.tgtype & 64 <> 0 THEN 'INSTEAD OF' WHEN t.tgtype & 2 <> 0 THEN 'BEFORE' ELSE 'AFTER' END)
            || (CASE WHEN t.tgtype & 1 <> 0 THEN ' EACH ROW' ELSE ' STATEMENT' END))::varchar(16) AS trigger_type,
           array_to_string(ARRAY[CASE WHEN t.tgtype & 4 <> 0 THEN 'INSERT' END,
                                 CASE WHEN t.tgtype & 16 <> 0 THEN 'UPDATE' END,
                                 CASE WHEN t.tgtype & 8 <> 0 THEN 'DELETE' END], ' OR ')::varchar(227) AS triggering_event,
           s.owner AS table_owner,
           (CASE c.relkind WHEN 'v' THEN 'VIEW' ELSE 'TABLE' END)::varchar(16) AS base_object_type,
           upper(c.relname)::varchar(30) AS table_name,
           NULL::varchar(4000) AS column_name,
           'REFERENCING NEW AS NEW OLD AS OLD'::varchar(128) AS referencing_names,
           NULL::varchar(4000) AS when_clause,
           (CASE WHEN t.tgenabled = 'D' THEN 'DISABLED' ELSE 'ENABLED' END)::varchar(8) AS status,
           NULL::varchar(4000) AS description,
           'PL/SQL'::varchar(11) AS action_type,
           NULL::text AS trigger_body,
           pg_has_role(c.relowner, 'USAGE') AS accessible
      FROM pg_trigger t
      JOIN pg_class c ON c.oid = t.tgrelid
      JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
     WHERE NOT t.tgisinternal
    $v$;
    EXECUTE $v$
    CREATE VIEW sys.all_triggers AS
    SELECT owner, trigger_name, trigger_type, triggering_event, table_owner, base_object_type, table_name,
           column_name, referencing_names, when_clause, status, description, action_type, trigger_body
      FROM sys.dba_triggers WHERE accessible
    $v$;
    EXECUTE $v$
    CREATE VIEW sys.user_triggers AS
    SELECT trigger_name, trigger_type, triggering_event, table_owner, base_object_type, table_name,
           column_name, referencing_names, when_clause, status, description, action_type, trigger_body
      FROM sys.dba_triggers WHERE owner = upper(session_user)
    $v$;
    GRANT SELECT ON sys.all_triggers, sys.user_triggers TO PUBLIC;
    GRANT SELECT ON sys.dba_triggers TO select_catalog_role, ora_priv_select_any_dictionary;
END
$do$;

-- ALTER TRIGGER [owner.]name ENABLE | DISABLE (COMPILE is accepted and does
-- nothing: the stand-in keeps no trigger source to recompile). The owner
-- defaults to the caller; switching another user's trigger needs ALTER ANY
-- TRIGGER, as in Oracle.
CREATE FUNCTION sys.ora_alter_trigger(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n integer := cardinality(t);
    v_caller name := sys.ora_caller();
    v_owner name;
    v_name text;
    v_action text := t[n];
    v_found boolean := false;
    r record;
BEGIN
    IF n = 6 AND t[4] = '.' THEN
        v_owner := sys.ora_role_of(t[3]);
        v_name := sys.ora_ident(t[5]);
    ELSIF n = 4 THEN
        v_owner := CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE session_user END;
        v_name := sys.ora_ident(t[3]);
    ELSE
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    IF v_name IS NULL OR v_action NOT IN ('ENABLE', 'DISABLE', 'COMPILE') THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    IF v_owner <> v_caller AND NOT sys.ora_has_priv('ALTER ANY TRIGGER') THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    FOR r IN SELECT n.nspname, c.relname, t.tgname
               FROM pg_trigger t
               JOIN pg_class c ON c.oid = t.tgrelid
               JOIN pg_namespace n ON n.oid = c.relnamespace
              WHERE n.nspname = v_owner AND t.tgname = lower(v_name) AND NOT t.tgisinternal LOOP
        v_found := true;
        IF v_action <> 'COMPILE' THEN
            EXECUTE format('ALTER TABLE %I.%I %s TRIGGER %I', r.nspname, r.relname, v_action, r.tgname);
        END IF;
    END LOOP;
    IF NOT v_found THEN
        PERFORM sys.ora_raise('04080', format('trigger ''%s'' does not exist', upper(v_name)));
    END IF;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_alter_trigger(text, text[]) FROM PUBLIC;

INSERT INTO sys.ora_ddl_handler (keywords, handler)
VALUES ('ALTER TRIGGER', 'sys.ora_alter_trigger(text, text[])')
ON CONFLICT (keywords) DO NOTHING;
