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
