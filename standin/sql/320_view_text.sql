-- ALL_VIEWS.TEXT of a view as its author wrote it. PostgreSQL keeps a view's query
-- only as it rewrote it (pg_get_viewdef); the translator hands CREATE [OR REPLACE]
-- VIEW to sys.ora_create_view with the Oracle text beside the translated DDL, so the
-- client's statement and EXECUTE IMMEDIATE keep the text alike. FORCE views keep
-- theirs in sys.ora_unit (300_stored_units.sql), which comes first.
SET search_path = sys, oracle, public, pg_catalog;

CREATE TABLE sys.ora_view_source (
    view oid PRIMARY KEY,  -- pg_class of the view: the text follows renames and leaves with the view
    text text NOT NULL     -- the query after AS, as written
);
COMMENT ON TABLE sys.ora_view_source IS 'Text of views as written in Oracle syntax (ALL_VIEWS.TEXT): PostgreSQL keeps only its rewritten form';

-- The query of CREATE VIEW ... AS query [WITH READ ONLY | WITH CHECK OPTION]: Oracle
-- keeps the WITH clause as a constraint of the view, not in its text.
CREATE FUNCTION sys.ora_view_query(p_statement text) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, pg_temp
RETURN regexp_replace(substring(rtrim(p_statement, E' \t\r\n;/') FROM '(?is)\mas\M\s*(.*)$'),
                      '(?is)\s+with\s+(read\s+only|check\s+option)(\s+constraint\s+\S+)?$', '');

-- Runs the translated DDL with the caller's rights (the view is the caller's, as
-- any DDL of theirs); the event trigger below records the text of the view made.
CREATE FUNCTION sys.ora_create_view(p_statement text, p_ddl text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_catalog.set_config('tavo.view_statement', p_statement, true);
    EXECUTE p_ddl;
    PERFORM pg_catalog.set_config('tavo.view_statement', '', true);
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_create_view(text, text) TO PUBLIC;

-- A view made or replaced by other means than sys.ora_create_view (PostgreSQL's own
-- CREATE VIEW) loses a text it no longer matches.
CREATE FUNCTION sys.ora_view_keep_text() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_text text := sys.ora_view_query(current_setting('tavo.view_statement', true));
    d record;
BEGIN
    FOR d IN SELECT objid FROM pg_event_trigger_ddl_commands()
              WHERE classid = 'pg_class'::regclass AND object_type = 'view' LOOP
        DELETE FROM sys.ora_view_source WHERE view = d.objid;
        IF v_text IS NOT NULL THEN
            INSERT INTO sys.ora_view_source (view, text) VALUES (d.objid, v_text);
        END IF;
    END LOOP;
END
$$;
CREATE EVENT TRIGGER ora_view_keep_text ON ddl_command_end WHEN TAG IN ('CREATE VIEW')
    EXECUTE FUNCTION sys.ora_view_keep_text();

-- Any drop of a view (DROP VIEW, DROP TABLE ... CASCADE, DROP USER ... CASCADE).
CREATE FUNCTION sys.ora_view_forget_text() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM sys.ora_view_source s USING pg_event_trigger_dropped_objects() d
     WHERE d.object_type = 'view' AND s.view = d.objid;
END
$$;
CREATE EVENT TRIGGER ora_view_forget_text ON sql_drop EXECUTE FUNCTION sys.ora_view_forget_text();

CREATE OR REPLACE VIEW sys.dba_views AS
SELECT s.owner, upper(c.relname)::varchar(30) AS view_name,
       length(coalesce(cv.text, vs.text, sys.ora_view_text(c.oid)))::bigint AS text_length,
       coalesce(cv.text, vs.text, sys.ora_view_text(c.oid)) AS text,
       NULL::bigint AS type_text_length, NULL::varchar(4000) AS type_text,
       NULL::bigint AS oid_text_length, NULL::varchar(4000) AS oid_text,
       NULL::varchar(30) AS view_type_owner, NULL::varchar(30) AS view_type, NULL::varchar(30) AS superview_name,
       (pg_has_role(c.relowner, 'USAGE') OR has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE')) AS accessible
  FROM pg_class c
  JOIN sys.ora_user_schemas() s ON s.nspoid = c.relnamespace
  LEFT JOIN LATERAL (SELECT sys.ora_view_query(u.source) AS text FROM sys.ora_unit u
                      WHERE u.type = 'VIEW' AND u.name = upper(c.relname)
                        AND u.owner = (SELECT nspname FROM pg_namespace WHERE oid = c.relnamespace)) cv ON true
  LEFT JOIN sys.ora_view_source vs ON vs.view = c.oid
 WHERE c.relkind = 'v';
