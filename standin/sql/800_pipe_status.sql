-- DBMS_PIPE.REMOVE_PIPE as Oracle has it: a function returning its status (0), where
-- orafce's procedure returns nothing (a block assigning it to a number got an empty value).
-- The translator calls this for DBMS_PIPE.REMOVE_PIPE, as sys.ora_create_pipe for CREATE_PIPE.
CREATE OR REPLACE FUNCTION sys.ora_remove_pipe(pipename text) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbms_pipe.remove_pipe(pipename);
    RETURN 0;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_remove_pipe(text) TO PUBLIC;
