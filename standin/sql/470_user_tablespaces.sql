-- CREATE USER and ALTER USER name tablespaces of the catalog, as Oracle checks them: an unknown
-- one is ORA-00959, a temporary one as the default ORA-12910, a permanent one as the temporary
-- ORA-12911 (Oracle 10g).
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.ora_check_user_tablespaces(t text[], p_pos integer) RETURNS void
LANGUAGE plpgsql STABLE AS $$
DECLARE
    i integer;
    v_name text;
    v_contents text;
BEGIN
    FOR i IN p_pos .. cardinality(t) - 2 LOOP
        CONTINUE WHEN t[i] NOT IN ('DEFAULT', 'TEMPORARY') OR t[i + 1] IS DISTINCT FROM 'TABLESPACE';
        v_name := sys.ora_ident(t[i + 2]);
        CONTINUE WHEN v_name IS NULL;
        SELECT contents INTO v_contents FROM sys.ora_tablespace WHERE tablespace_name = v_name;
        IF NOT FOUND THEN
            PERFORM sys.ora_raise('00959', format('tablespace ''%s'' does not exist', v_name));
        ELSIF t[i] = 'DEFAULT' AND v_contents = 'TEMPORARY' THEN
            PERFORM sys.ora_raise('12910', 'cannot specify temporary tablespace as default tablespace');
        ELSIF t[i] = 'TEMPORARY' AND v_contents = 'PERMANENT' THEN
            PERFORM sys.ora_raise('12911', 'permanent tablespace cannot be temporary tablespace');
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_check_user_tablespaces(text[], integer) FROM PUBLIC;
