-- SYSDATE: the statement's time in whole seconds, cut off as Oracle's clock shows them
-- (statement_timestamp()::timestamp(0) rounds, up to half a second ahead). The translator
-- writes SYSDATE as this call; being SQL, it is inlined into the statement.
CREATE OR REPLACE FUNCTION sys.ora_sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT date_trunc('second', statement_timestamp())::timestamp(0)
$$;
GRANT EXECUTE ON FUNCTION sys.ora_sysdate() TO PUBLIC;
