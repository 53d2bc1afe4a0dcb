-- The catalog's generation: every session's DDL counts it up. A client that keeps
-- statements parsed on the server (prepared) checks it before it runs one, because the
-- server re-parses a prepared statement when an object it uses changes, but not when a
-- new object comes in front of one on the search path (a user's own view named like a
-- dictionary view), after which the same text means something else.
CREATE SEQUENCE sys.ora_ddl_generation;
GRANT SELECT ON SEQUENCE sys.ora_ddl_generation TO PUBLIC;

CREATE FUNCTION sys.ora_count_ddl() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM nextval('sys.ora_ddl_generation');
END $$;

CREATE EVENT TRIGGER ora_ddl_generation ON ddl_command_end EXECUTE FUNCTION sys.ora_count_ddl();

-- EXECUTE IMMEDIATE of a text known only when it runs: translated here, and when the text is
-- DDL the client is told with a notice (SQLSTATE 01TDL), so that it commits as Oracle does
-- (a block's literal DDL is known before it runs and committed around the block already).
CREATE FUNCTION sys.ora_dynamic_sql(p_text text) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF p_text ~* '^\s*(create|drop|grant|revoke|truncate|rename|comment|analyze|audit|noaudit|alter\s+(?!session\y|system\y))\y' THEN
        RAISE NOTICE USING MESSAGE = 'DDL through EXECUTE IMMEDIATE: committed when the block ends', ERRCODE = '01TDL';
    END IF;
    RETURN sys.ora_translate(p_text);
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_dynamic_sql(text) TO PUBLIC;
