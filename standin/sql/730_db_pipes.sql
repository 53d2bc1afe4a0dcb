-- orafce's pipes as Oracle shows and removes them.
--
-- V$DB_PIPES over orafce's list of pipes (they live in the cluster's shared
-- memory, so every database shows the pipes of all of them). orafce keeps a
-- private pipe's owner by role name: OWNERID is that user's USER_ID (as in
-- ALL_USERS), and once the owner is dropped an id above every role oid, so
-- that no user has it; a public pipe has none. PIPE_SIZE is the pipe's
-- limit where it has one, else what it holds.
CREATE VIEW sys."v$db_pipes" AS
SELECT (CASE WHEN p.private THEN coalesce((SELECT sys.ora_user_id(r.oid) FROM pg_roles r WHERE r.rolname = p.owner),
                                          4294967296 + (hashtext(p.owner)::bigint & 2147483647))
        END)::numeric                                                        AS ownerid,
       p.name::varchar(1000)                                                 AS name,
       (CASE WHEN p.private THEN 'PRIVATE' ELSE 'PUBLIC' END)::varchar(7)    AS type,
       coalesce(p."limit", p.size)::numeric                                  AS pipe_size
  FROM dbms_pipe.db_pipes p;
COMMENT ON VIEW sys."v$db_pipes" IS 'orafce''s pipes of the whole cluster; OWNERID of a dropped owner is an id no user has';
GRANT SELECT ON sys."v$db_pipes" TO select_catalog_role, ora_priv_select_any_dictionary;

-- DBMS_PIPE.REMOVE_PIPE as Oracle has it: a function returning its status (0), where
-- orafce's procedure returns nothing (a block assigning it to a number got an empty value).
-- The translator calls this for DBMS_PIPE.REMOVE_PIPE, as sys.ora_create_pipe for CREATE_PIPE.
CREATE FUNCTION sys.ora_remove_pipe(pipename text) RETURNS integer
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM dbms_pipe.remove_pipe(pipename);
    RETURN 0;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_remove_pipe(text) TO PUBLIC;

-- RECEIVE_MESSAGE's timeout is an INTEGER in Oracle, so a fraction (0.1) is rounded to
-- whole seconds; orafce's takes only an integer.
CREATE FUNCTION dbms_pipe.receive_message(pipename text, timeout numeric) RETURNS integer
LANGUAGE sql VOLATILE RETURN dbms_pipe.receive_message(pipename, round(timeout)::integer);
GRANT EXECUTE ON FUNCTION dbms_pipe.receive_message(text, numeric) TO PUBLIC;

-- DBMS_PIPE.UNPACK_MESSAGE into a variable whose type the translator does not know (%TYPE, a
-- bind): the next item whatever its type, as text for the assignment to convert (a DATE packed
-- as a timestamp in the session's time zone, RAW as bytea's text).
CREATE FUNCTION sys.ora_unpack_message() RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RETURN CASE dbms_pipe.next_item_type()
               WHEN 9 THEN dbms_pipe.unpack_message_number()::text
               WHEN 12 THEN dbms_pipe.unpack_message_date()::timestamp(0)::text
               WHEN 13 THEN dbms_pipe.unpack_message_timestamp()::timestamp::text
               WHEN 23 THEN dbms_pipe.unpack_message_bytea()::text
               ELSE dbms_pipe.unpack_message_text() END;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_unpack_message() TO PUBLIC;
