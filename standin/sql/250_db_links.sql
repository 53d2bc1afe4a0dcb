-- Database links: CREATE [PUBLIC] DATABASE LINK name CONNECT TO user IDENTIFIED BY
-- password USING 'alias' and DROP [PUBLIC] DATABASE LINK name, through sys.ora_ddl.
--
-- A link reaches another database of this stand-in instance through postgres_fdw:
--   * a foreign server per link, with the user mapping of the link's owner (PUBLIC
--     for a public link) holding the remote user and password. The user mapping
--     is the only place the password is kept: PostgreSQL shows it to superusers
--     and to the mapped role alone, and no dictionary view shows it;
--   * the remote tables and views as foreign tables in local schemas named
--     lnk$<link>$<remote schema> (owner.table@link) and lnk$<link> (table@link: the
--     remote user's own objects and the remote dictionary views), which the
--     driver's translator names in place of object@link (<link> is the link's name
--     without its domain). Queries and DML run
--     remotely as the link's user, so the remote rights and a wrong password
--     (at first use) come back as Oracle's would.
-- The foreign tables are read from the remote catalog when the link is made
-- (sys.ora_link_refresh reads them again after remote DDL). The catalog is read
-- by the role ora_link_reader, which may log on and read catalogs only; its
-- password is derived from the instance superuser's own and known to nobody
-- else, so a link made with a wrong password still knows the remote objects and
-- fails at first use, as Oracle's does.
-- Link names (without domain) are unique in a database here (Oracle allows one
-- private link name per owner): the local schemas are named after the link alone.
-- Each local schema carries the comment "DATABASE LINK <name>".
SET search_path = sys, oracle, public, pg_catalog;

CREATE EXTENSION IF NOT EXISTS postgres_fdw;

-- The stand-in's own login roles (the links' catalog reader, the writer of INVALID_ROWS) log on
-- back to the instance with a password derived from the instance superuser's: nothing to store.
CREATE FUNCTION sys.ora_service_password(p_role text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
RETURN encode(sha256(convert_to(coalesce((SELECT rolpassword FROM pg_authid WHERE oid = 10), '')
                                || ':' || p_role, 'UTF8')), 'hex');
REVOKE ALL ON FUNCTION sys.ora_service_password(text) FROM PUBLIC;
-- One of those roles, made once for the whole cluster.
CREATE PROCEDURE sys.ora_service_role(p_role text)
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = p_role) THEN
        EXECUTE format('CREATE ROLE %I LOGIN NOINHERIT PASSWORD %L', p_role, sys.ora_service_password(p_role));
    END IF;
END
$$;
REVOKE ALL ON PROCEDURE sys.ora_service_role(text) FROM PUBLIC;

-- The catalog reader.
CALL sys.ora_service_role('ora_link_reader');

-- Remote catalogs (schema list) of each link, for the superuser only.
CREATE SCHEMA ora_link_meta;
REVOKE ALL ON SCHEMA ora_link_meta FROM PUBLIC;

-- The link's remote database: USING 'alias' names a database of this instance by
-- its alias (the database name, as the instance's tnsnames.ora maps it), a
-- connect descriptor with SERVICE_NAME (or SID), or host:port/service.
CREATE FUNCTION sys.ora_link_database(p_using text) RETURNS name
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v text := btrim(p_using);
    v_db name;
BEGIN
    IF v ~* 'SERVICE_NAME\s*=' THEN
        v := substring(v FROM '(?i)SERVICE_NAME\s*=\s*([^)\s]+)');
    ELSIF v ~* '\(\s*SID\s*=' THEN
        v := substring(v FROM '(?i)\(\s*SID\s*=\s*([^)\s]+)');
    ELSIF v LIKE '%/%' THEN
        v := substring(v FROM '/([^/:]+)$');
    END IF;
    SELECT datname INTO v_db FROM pg_database WHERE lower(datname) = lower(v) AND datallowconn AND NOT datistemplate;
    IF v_db IS NULL THEN
        -- ALIAS.DOMAIN: the alias without its domain.
        SELECT datname INTO v_db FROM pg_database
         WHERE lower(datname) = lower(split_part(v, '.', 1)) AND datallowconn AND NOT datistemplate;
    END IF;
    IF v_db IS NULL THEN
        PERFORM sys.ora_raise('12154', 'TNS:could not resolve the connect identifier specified');
    END IF;
    RETURN v_db;
END
$$;

-- Name of a link from its tokens at p_pos (name[.domain...]); *next the token after.
CREATE FUNCTION sys.ora_link_name_at(t text[], p_pos integer, OUT name text, OUT next integer)
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    name := sys.ora_ident(t[p_pos]);
    next := p_pos + 1;
    WHILE t[next] = '.' AND sys.ora_ident(t[next + 1]) IS NOT NULL LOOP
        name := name || '.' || sys.ora_ident(t[next + 1]);
        next := next + 2;
    END LOOP;
    IF name IS NULL OR name = '' THEN
        PERFORM sys.ora_raise('01729', 'database link name expected');
    END IF;
    name := upper(name);
END
$$;

CREATE FUNCTION sys.ora_link_server(p_link text) RETURNS name
LANGUAGE sql IMMUTABLE
RETURN ('ora_link$' || lower(p_link))::name;

-- The local schema of a link's objects of a remote owner (NULL: the link user's own).
CREATE FUNCTION sys.ora_link_schema(p_link text, p_owner text) RETURNS name
LANGUAGE sql IMMUTABLE
RETURN ('lnk$' || lower(split_part(p_link, '.', 1)) || coalesce('$' || lower(p_owner), ''))::name;

-- Drops the local schemas of a link (their foreign tables with them).
CREATE FUNCTION sys.ora_link_drop_schemas(p_link text) RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning AS $$
DECLARE
    v_schema name;
BEGIN
    FOR v_schema IN SELECT nspname FROM pg_namespace
                     WHERE obj_description(oid, 'pg_namespace') = 'DATABASE LINK ' || p_link LOOP
        EXECUTE format('DROP SCHEMA %I CASCADE', v_schema);
    END LOOP;
END
$$;

-- Makes a local schema of a link.
CREATE FUNCTION sys.ora_link_make_schema(p_link text, p_schema name) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('CREATE SCHEMA %I', p_schema);
    EXECUTE format('COMMENT ON SCHEMA %I IS %L', p_schema, 'DATABASE LINK ' || p_link);
END
$$;

-- The remote objects of a link, read again: every schema of a remote Oracle
-- user (and SYS) into lnk$<link>$<schema>, the link user's own objects and then the
-- remote SYS views into lnk$<link>. Rights: the link's owner (PUBLIC for a public link).
CREATE FUNCTION sys.ora_link_import(p_link text) RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning AS $$
DECLARE
    l sys.ora_db_link;
    v_server name := sys.ora_link_server(p_link);
    v_meta text := format('ora_link_meta.%I', v_server);
    v_grantee text;
    v_remote name;
    v_schema text;
    v_own text[];
    v_schemas text[];
    v_own_schema name;
BEGIN
    SELECT * INTO l FROM sys.ora_db_link WHERE db_link = p_link;
    v_grantee := CASE WHEN l.owner = 'PUBLIC' THEN 'PUBLIC' ELSE quote_ident(lower(l.owner)) END;
    v_remote := lower(l.username);
    -- Drop what an earlier import made.
    PERFORM sys.ora_link_drop_schemas(p_link);
    EXECUTE format('SELECT array_agg(nspname::text) FROM %s', v_meta) INTO v_schemas;
    v_schemas := ARRAY(SELECT s FROM unnest(v_schemas) s WHERE s = 'sys' OR sys.ora_is_user(s::name) ORDER BY s);
    FOREACH v_schema IN ARRAY v_schemas LOOP
        PERFORM sys.ora_link_make_schema(p_link, sys.ora_link_schema(p_link, v_schema));
        EXECUTE format('IMPORT FOREIGN SCHEMA %I FROM SERVER %I INTO %I', v_schema, v_server,
                       sys.ora_link_schema(p_link, v_schema));
    END LOOP;
    v_own_schema := sys.ora_link_schema(p_link, NULL);
    PERFORM sys.ora_link_make_schema(p_link, v_own_schema);
    IF v_remote::text = ANY (v_schemas) THEN
        EXECUTE format('IMPORT FOREIGN SCHEMA %I FROM SERVER %I INTO %I', v_remote, v_server, v_own_schema);
    END IF;
    v_own := ARRAY(SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                    WHERE n.nspname = v_own_schema);
    IF 'sys' = ANY (v_schemas) THEN
        IF cardinality(v_own) = 0 THEN
            EXECUTE format('IMPORT FOREIGN SCHEMA sys FROM SERVER %I INTO %I', v_server, v_own_schema);
        ELSE
            EXECUTE format('IMPORT FOREIGN SCHEMA sys EXCEPT (%s) FROM SERVER %I INTO %I',
                           (SELECT string_agg(quote_ident(o), ', ') FROM unnest(v_own) o), v_server, v_own_schema);
        END IF;
    END IF;
    FOR v_schema IN SELECT nspname FROM pg_namespace
                     WHERE obj_description(oid, 'pg_namespace') = 'DATABASE LINK ' || p_link LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO %s', v_schema, v_grantee);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO %s', v_schema, v_grantee);
        IF l.owner = 'SYS' THEN
            EXECUTE format('GRANT USAGE ON SCHEMA %I TO ora_sysdba', v_schema);
        END IF;
    END LOOP;
END
$$;

-- CREATE [SHARED] [PUBLIC] DATABASE LINK name CONNECT TO user IDENTIFIED BY password USING 'alias'
CREATE FUNCTION sys.ora_create_db_link(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    n integer := cardinality(t);
    i integer := 2;
    v_public boolean := false;
    v_link text;
    v_owner text;
    v_user text;
    v_password text;
    v_using text;
    v_db name;
    v_server name;
    v_caller name := sys.ora_caller();
    v_role text;
BEGIN
    IF t[i] = 'SHARED' THEN
        i := i + 1;
    END IF;
    IF t[i] = 'PUBLIC' THEN
        v_public := true;
        i := i + 1;
    END IF;
    PERFORM sys.ora_expect(t, i, 'DATABASE');
    PERFORM sys.ora_expect(t, i + 1, 'LINK');
    SELECT name, next INTO v_link, i FROM sys.ora_link_name_at(t, i + 2);
    IF t[i] IS DISTINCT FROM 'CONNECT' OR t[i + 1] IS DISTINCT FROM 'TO' OR t[i + 3] IS DISTINCT FROM 'IDENTIFIED'
       OR t[i + 4] IS DISTINCT FROM 'BY' THEN
        -- A link without its own user (CONNECT TO CURRENT_USER) would need the
        -- session's password, which the server never has.
        PERFORM sys.ora_raise('00905', 'missing keyword');
    END IF;
    v_user := sys.ora_ident(t[i + 2]);
    IF v_user IS NULL OR v_user = 'CURRENT_USER' THEN
        PERFORM sys.ora_raise('00987', 'missing or invalid username(s)');
    END IF;
    v_password := sys.ora_password(t[i + 5]);
    i := i + 6;
    IF t[i] IS DISTINCT FROM 'USING' OR t[i + 1] NOT LIKE '''%''' OR n <> i + 1 THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended');
    END IF;
    v_using := replace(substr(t[i + 1], 2, length(t[i + 1]) - 2), '''''', '''');

    IF v_public THEN
        PERFORM sys.ora_require('CREATE PUBLIC DATABASE LINK');
        v_owner := 'PUBLIC';
    ELSE
        PERFORM sys.ora_require('CREATE DATABASE LINK');
        v_owner := upper(CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE v_caller END);
    END IF;
    IF EXISTS (SELECT FROM sys.ora_db_link WHERE split_part(db_link, '.', 1) = split_part(v_link, '.', 1)) THEN
        PERFORM sys.ora_raise('02011', 'duplicate database link name');
    END IF;
    v_db := sys.ora_link_database(v_using);
    v_server := sys.ora_link_server(v_link);

    INSERT INTO sys.ora_db_link (owner, db_link, username, host) VALUES (v_owner, v_link, upper(v_user), v_using);
    EXECUTE format('CREATE SERVER %I FOREIGN DATA WRAPPER postgres_fdw OPTIONS (host %L, port %L, dbname %L, '
                   'application_name %L, keep_connections ''on'')',
                   v_server, split_part(current_setting('unix_socket_directories'), ',', 1),
                   current_setting('port'), v_db, 'ORACLE@' || v_link);
    -- The catalog reader (used by this function, which runs as the superuser).
    EXECUTE format('CREATE USER MAPPING FOR CURRENT_USER SERVER %I OPTIONS (user %L, password %L)',
                   v_server, 'ora_link_reader', sys.ora_service_password('ora_link_reader'));
    -- The link's own user.
    FOREACH v_role IN ARRAY CASE WHEN v_public THEN ARRAY['PUBLIC']
                                 WHEN v_owner = 'SYS' THEN ARRAY['sys', 'ora_sysdba']
                                 ELSE ARRAY[quote_ident(lower(v_owner))] END LOOP
        EXECUTE format('CREATE USER MAPPING FOR %s SERVER %I OPTIONS (user %L, password %L)',
                       v_role, v_server, lower(v_user), v_password);
    END LOOP;
    EXECUTE format('CREATE FOREIGN TABLE ora_link_meta.%I (nspname name) SERVER %I '
                   'OPTIONS (schema_name ''pg_catalog'', table_name ''pg_namespace'')', v_server, v_server);
    PERFORM sys.ora_link_import(v_link);
END
$$;

-- DROP [PUBLIC] DATABASE LINK name: the own private link, or a public one with
-- DROP PUBLIC DATABASE LINK.
CREATE FUNCTION sys.ora_drop_db_link(p_statement text, t text[]) RETURNS void
LANGUAGE plpgsql SET client_min_messages = warning AS $$
DECLARE
    i integer := 2;
    v_public boolean := false;
    v_link text;
    v_owner text;
    v_caller name := sys.ora_caller();
BEGIN
    IF t[i] = 'PUBLIC' THEN
        v_public := true;
        i := i + 1;
    END IF;
    PERFORM sys.ora_expect(t, i, 'DATABASE');
    PERFORM sys.ora_expect(t, i + 1, 'LINK');
    SELECT name, next INTO v_link, i FROM sys.ora_link_name_at(t, i + 2);
    IF i <= cardinality(t) THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended');
    END IF;
    IF v_public THEN
        v_owner := 'PUBLIC';
    ELSE
        v_owner := upper(CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE v_caller END);
    END IF;
    IF NOT EXISTS (SELECT FROM sys.ora_db_link WHERE owner = v_owner AND db_link = v_link) THEN
        PERFORM sys.ora_raise('02024', 'database link not found');
    END IF;
    IF v_public THEN
        PERFORM sys.ora_require('DROP PUBLIC DATABASE LINK');
    END IF;
    PERFORM sys.ora_link_drop_schemas(v_link);
    -- The server with its user mappings (the password goes with them) and meta table.
    EXECUTE format('DROP SERVER %I CASCADE', sys.ora_link_server(v_link));
    DELETE FROM sys.ora_db_link WHERE owner = v_owner AND db_link = v_link;
END
$$;

-- Reads a link's remote objects again (after tables were made or changed there):
-- for the link's owner, or anyone for a public link.
CREATE FUNCTION sys.ora_link_refresh(p_link text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    v_owner text;
    v_caller name := sys.ora_caller();
BEGIN
    SELECT owner INTO v_owner FROM sys.ora_db_link WHERE db_link = upper(p_link);
    IF v_owner IS NULL THEN
        PERFORM sys.ora_raise('02019', 'connection description for remote database not found');
    END IF;
    IF v_owner <> 'PUBLIC' AND v_owner <> upper(CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE v_caller END)
       AND NOT sys.ora_is_superuser(v_caller) THEN
        PERFORM sys.ora_raise('02019', 'connection description for remote database not found');
    END IF;
    PERFORM sys.ora_link_import(upper(p_link));
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_link_refresh(text) TO PUBLIC;

REVOKE ALL ON FUNCTION sys.ora_link_import(text), sys.ora_link_drop_schemas(text), sys.ora_link_make_schema(text, name), sys.ora_create_db_link(text, text[]),
    sys.ora_drop_db_link(text, text[]) FROM PUBLIC;

INSERT INTO sys.ora_ddl_handler (keywords, handler) VALUES
    ('CREATE DATABASE LINK', 'sys.ora_create_db_link(text, text[])'),
    ('CREATE PUBLIC DATABASE LINK', 'sys.ora_create_db_link(text, text[])'),
    ('CREATE SHARED', 'sys.ora_create_db_link(text, text[])'),
    ('DROP DATABASE LINK', 'sys.ora_drop_db_link(text, text[])'),
    ('DROP PUBLIC DATABASE LINK', 'sys.ora_drop_db_link(text, text[])');
