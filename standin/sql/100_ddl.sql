-- Emulation of Oracle DDL that PostgreSQL has no direct form for, or that must
-- follow Oracle's rules: users, roles, system privileges, SYSDBA, ALTER SYSTEM,
-- rollback segments. Entry point: sys.ora_ddl(text) with the Oracle statement;
-- the driver and EXECUTE IMMEDIATE inside blocks both call it, so a statement
-- behaves the same from either. Errors are raised as "ORA-nnnnn: ..." messages.
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.ora_raise(p_code text, p_message text, p_state text DEFAULT 'P0001') RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = 'ORA-' || p_code || ': ' || p_message, ERRCODE = p_state;
END
$$;

-- Splits an Oracle statement into tokens: "quoted" and bare identifiers,
-- 'strings', numbers and single punctuation characters. Bare words are upper
-- case (as Oracle folds them); quoted identifiers keep their text.
CREATE FUNCTION sys.ora_tokens(p_text text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v_out text[] := '{}';
    m text[];
BEGIN
    FOR m IN SELECT regexp_matches(p_text,
                 '("(?:[^"]|"")*"|''(?:[^'']|'''')*''|[A-Za-z_][A-Za-z0-9_$#]*|[0-9]+(?:\.[0-9]+)?|--[^\n]*|/\*.*?\*/|[^\s])',
                 'g') LOOP
        CONTINUE WHEN m[1] LIKE '--%' OR m[1] LIKE '/*%';
        IF m[1] ~ '^[A-Za-z_]' THEN
            v_out := v_out || upper(m[1]);
        ELSE
            v_out := v_out || m[1];
        END IF;
    END LOOP;
    -- A trailing ";" or "/" ends the statement.
    WHILE cardinality(v_out) > 0 AND v_out[cardinality(v_out)] IN (';', '/') LOOP
        v_out := v_out[1:cardinality(v_out) - 1];
    END LOOP;
    RETURN v_out;
END
$$;

-- The Oracle name of an identifier token: bare words as they are (upper case),
-- quoted ones without quotes.
CREATE FUNCTION sys.ora_ident(p_token text) RETURNS text
LANGUAGE sql IMMUTABLE
RETURN CASE WHEN p_token LIKE '"%"' THEN replace(substr(p_token, 2, length(p_token) - 2), '""', '"')
            WHEN p_token ~ '^[A-Z_][A-Z0-9_$#]*$' THEN p_token END;

-- Role name of an Oracle user or role (PostgreSQL folds to lower case).
CREATE FUNCTION sys.ora_role_of(p_token text) RETURNS name
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v text := sys.ora_ident(p_token);
BEGIN
    IF v IS NULL OR v = '' THEN
        PERFORM sys.ora_raise('01935', 'missing user or role name');
    END IF;
    RETURN lower(v)::name;
END
$$;

-- Password token of IDENTIFIED BY: bare word or quoted; upper-cased (Oracle 10g
-- passwords are case-insensitive and the driver sends them upper-cased).
CREATE FUNCTION sys.ora_password(p_token text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF p_token IS NULL OR (p_token !~ '^[A-Z_][A-Z0-9_$#]*$' AND p_token NOT LIKE '"%"') OR p_token = '""' THEN
        PERFORM sys.ora_raise('00988', 'missing or invalid password(s)');
    END IF;
    RETURN upper(sys.ora_ident(p_token));
END
$$;

CREATE FUNCTION sys.ora_require(p_privilege text) RETURNS void
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF NOT sys.ora_has_priv(p_privilege) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
END
$$;

CREATE FUNCTION sys.ora_expect(p_tokens text[], p_pos integer, p_word text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF p_tokens[p_pos] IS DISTINCT FROM p_word THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
END
$$;

-- CREATE USER / ALTER USER options after the user name.
CREATE FUNCTION sys.ora_user_options(p_role name, t text[], p_pos integer, p_create boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    i integer := p_pos;
    n integer := cardinality(t);
    v_self boolean := p_role = sys.ora_caller();
    v_password_only boolean := true;
BEGIN
    -- The named tablespaces first, as Oracle checks them (sys.ora_check_user_tablespaces).
    PERFORM sys.ora_check_user_tablespaces(t, p_pos);
    WHILE i <= n LOOP
        IF t[i] = 'IDENTIFIED' THEN
            IF t[i + 1] = 'BY' THEN
                -- A new password also ends an expiry (PASSWORD EXPIRE).
                EXECUTE format('ALTER ROLE %I PASSWORD %L VALID UNTIL %L', p_role, sys.ora_password(t[i + 2]), 'infinity');
                i := i + 3;
                -- ALTER USER x IDENTIFIED BY new REPLACE old
                IF t[i] = 'REPLACE' THEN
                    i := i + 2;
                END IF;
            ELSIF t[i + 1] = 'EXTERNALLY' OR t[i + 1] = 'GLOBALLY' THEN
                PERFORM sys.ora_raise('00922', 'missing or invalid option');
            ELSE
                PERFORM sys.ora_raise('00988', 'missing or invalid password(s)');
            END IF;
        ELSIF t[i] IN ('DEFAULT', 'TEMPORARY') AND t[i + 1] = 'TABLESPACE' THEN
            v_password_only := false;
            IF sys.ora_ident(t[i + 2]) IS NULL THEN
                PERFORM sys.ora_raise('02216', 'tablespace name expected');
            END IF;
            EXECUTE format('ALTER ROLE %I SET %s = %L', p_role,
                           CASE t[i] WHEN 'DEFAULT' THEN 'tavo.default_tablespace' ELSE 'tavo.temporary_tablespace' END,
                           sys.ora_ident(t[i + 2]));
            i := i + 3;
        ELSIF t[i] = 'DEFAULT' AND t[i + 1] = 'ROLE' THEN
            -- Every granted role is a default role here: accept the list.
            v_password_only := false;
            i := i + 2;
            WHILE i <= n AND t[i] NOT IN ('IDENTIFIED', 'DEFAULT', 'TEMPORARY', 'QUOTA', 'PROFILE', 'ACCOUNT', 'PASSWORD') LOOP
                i := i + 1;
            END LOOP;
        ELSIF t[i] = 'QUOTA' THEN
            -- QUOTA n[K|M] | UNLIMITED ON ts: space is not limited on the stand-in.
            v_password_only := false;
            i := i + 1;
            WHILE i <= n AND t[i] <> 'ON' LOOP
                i := i + 1;
            END LOOP;
            i := i + 2;
        ELSIF t[i] = 'PROFILE' AND sys.ora_ident(t[i + 1]) IS NOT NULL THEN
            -- Profiles limit nothing on the stand-in; the name is kept for DBA_USERS.
            v_password_only := false;
            EXECUTE format('ALTER ROLE %I SET tavo.profile = %L', p_role, sys.ora_ident(t[i + 1]));
            i := i + 2;
        ELSIF t[i] = 'ACCOUNT' AND t[i + 1] IN ('LOCK', 'UNLOCK') THEN
            -- A locked account cannot log on (sys.ora_sync_login takes LOGIN away).
            v_password_only := false;
            IF t[i + 1] = 'LOCK' THEN
                EXECUTE format('ALTER ROLE %I SET tavo.lock_date = %L', p_role,
                               to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'));
            ELSE
                EXECUTE format('ALTER ROLE %I RESET tavo.lock_date', p_role);
            END IF;
            i := i + 2;
        ELSIF t[i] = 'PASSWORD' AND t[i + 1] = 'EXPIRE' THEN
            -- The password stops working until a new one is set.
            v_password_only := false;
            EXECUTE format('ALTER ROLE %I VALID UNTIL %L', p_role, '2000-01-01 00:00:00+00');
            i := i + 2;
        ELSE
            PERFORM sys.ora_raise('00922', 'missing or invalid option');
        END IF;
    END LOOP;
    IF NOT p_create AND NOT (v_self AND v_password_only) THEN
        PERFORM sys.ora_require('ALTER USER');
    END IF;
END
$$;

-- A name in a GRANT/REVOKE list: a system privilege (several words), SYSDBA,
-- SYSOPER, ALL PRIVILEGES or a role. Returns the kind and the role granted.
CREATE FUNCTION sys.ora_grantable(p_words text[], OUT kind text, OUT role name, OUT label text)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_text text := array_to_string(p_words, ' ');
BEGIN
    IF v_text IN ('SYSDBA', 'SYSOPER') THEN
        kind := 'SYSDBA'; role := 'ora_sysdba'; label := v_text;
    ELSIF EXISTS (SELECT FROM sys.system_privilege_map WHERE name = v_text) THEN
        kind := 'PRIV'; role := sys.ora_priv_role(v_text); label := v_text;
    ELSIF cardinality(p_words) = 1 AND sys.ora_is_role(lower(sys.ora_ident(p_words[1]))::name) THEN
        kind := 'ROLE'; role := lower(sys.ora_ident(p_words[1]))::name; label := sys.ora_ident(p_words[1]);
    ELSIF cardinality(p_words) = 1 AND sys.ora_ident(p_words[1]) IS NOT NULL THEN
        PERFORM sys.ora_raise('01919', format('role ''%s'' does not exist', sys.ora_ident(p_words[1])));
    ELSE
        PERFORM sys.ora_raise('00990', 'missing or invalid privilege');
    END IF;
END
$$;

-- GRANT ... TO ... [WITH ADMIN OPTION] and REVOKE ... FROM ... of roles and
-- system privileges.
CREATE FUNCTION sys.ora_grant_revoke(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_grant boolean := t[1] = 'GRANT';
    v_sep text := CASE WHEN t[1] = 'GRANT' THEN 'TO' ELSE 'FROM' END;
    v_sep_pos integer := array_position(t, CASE WHEN t[1] = 'GRANT' THEN 'TO' ELSE 'FROM' END);
    v_items text[][];
    v_words text[] := '{}';
    v_grantees name[] := '{}';
    v_admin boolean := false;
    v_end integer;
    g record;
    v_grantee name;
    i integer;
    v_caller name := sys.ora_caller();
BEGIN
    IF array_position(t, 'ON') IS NOT NULL AND (v_sep_pos IS NULL OR array_position(t, 'ON') < v_sep_pos) THEN
        PERFORM sys.ora_object_grant(t);
        RETURN;
    END IF;
    IF v_sep_pos IS NULL OR v_sep_pos = 2 THEN
        PERFORM sys.ora_raise('00990', 'missing or invalid privilege');
    END IF;
    v_end := cardinality(t);
    IF v_grant AND v_end >= 3 AND t[v_end - 2] = 'WITH' AND t[v_end - 1] = 'ADMIN' AND t[v_end] = 'OPTION' THEN
        v_admin := true;
        v_end := v_end - 3;
    END IF;
    -- Grantees.
    i := v_sep_pos + 1;
    WHILE i <= v_end LOOP
        IF t[i] = 'PUBLIC' THEN
            PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
        END IF;
        v_grantee := sys.ora_role_of(t[i]);
        IF NOT (sys.ora_is_user(v_grantee) OR sys.ora_is_role(v_grantee)) THEN
            PERFORM sys.ora_raise('01917', format('user or role ''%s'' does not exist', sys.ora_ident(t[i])));
        END IF;
        v_grantees := v_grantees || v_grantee;
        i := i + 1;
        IF i <= v_end THEN
            IF t[i] <> ',' THEN
                PERFORM sys.ora_raise('00922', 'missing or invalid option');
            END IF;
            i := i + 1;
        END IF;
    END LOOP;
    IF cardinality(v_grantees) = 0 THEN
        PERFORM sys.ora_raise('00987', 'missing or invalid username(s)');
    END IF;
    -- What is granted: comma-separated groups of words.
    FOR i IN 2 .. v_sep_pos LOOP
        IF i = v_sep_pos OR t[i] = ',' THEN
            IF cardinality(v_words) = 0 THEN
                PERFORM sys.ora_raise('00990', 'missing or invalid privilege');
            END IF;
            IF v_words = ARRAY['ALL', 'PRIVILEGES'] THEN
                FOR g IN SELECT 'PRIV' AS kind, sys.ora_priv_role(name) AS role, name AS label
                           FROM sys.system_privilege_map WHERE name NOT IN ('SYSDBA', 'SYSOPER') LOOP
                    PERFORM sys.ora_grant_one(v_grant, g.kind, g.role, g.label, v_grantees, v_admin, v_caller, true);
                END LOOP;
            ELSE
                SELECT * INTO g FROM sys.ora_grantable(v_words);
                PERFORM sys.ora_grant_one(v_grant, g.kind, g.role, g.label, v_grantees, v_admin, v_caller, false);
            END IF;
            v_words := '{}';
        ELSE
            v_words := v_words || t[i];
        END IF;
    END LOOP;
    PERFORM sys.ora_sync_login(v_grantees);
END
$$;

CREATE FUNCTION sys.ora_grant_one(p_grant boolean, p_kind text, p_role name, p_label text, p_grantees name[],
                                  p_admin boolean, p_caller name, p_quiet boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_grantee name;
    v_may boolean;
BEGIN
    -- The grantor needs the ANY privilege or the admin option of what it grants.
    IF p_kind = 'SYSDBA' THEN
        v_may := sys.ora_is_superuser(p_caller);
    ELSE
        v_may := sys.ora_is_superuser(p_caller)
            OR sys.ora_has_priv(CASE p_kind WHEN 'ROLE' THEN 'GRANT ANY ROLE' ELSE 'GRANT ANY PRIVILEGE' END, p_caller)
            OR EXISTS (SELECT FROM pg_auth_members m
                        WHERE m.roleid = (SELECT oid FROM pg_roles WHERE rolname = p_role)
                          AND m.member = (SELECT oid FROM pg_roles WHERE rolname = p_caller) AND m.admin_option);
    END IF;
    IF NOT v_may THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    FOREACH v_grantee IN ARRAY p_grantees LOOP
        IF p_kind = 'ROLE' AND v_grantee = p_role THEN
            PERFORM sys.ora_raise('01934', 'circular role grant detected');
        END IF;
        IF p_grant THEN
            IF p_kind = 'ROLE' AND pg_has_role(p_role, v_grantee, 'MEMBER') THEN
                PERFORM sys.ora_raise('01934', 'circular role grant detected');
            END IF;
            EXECUTE format('GRANT %I TO %I%s', p_role, v_grantee, CASE WHEN p_admin THEN ' WITH ADMIN OPTION' ELSE '' END);
        ELSE
            IF NOT EXISTS (SELECT FROM pg_auth_members m
                            WHERE m.roleid = (SELECT oid FROM pg_roles WHERE rolname = p_role)
                              AND m.member = (SELECT oid FROM pg_roles WHERE rolname = v_grantee)) THEN
                CONTINUE WHEN p_quiet;
                IF p_kind = 'ROLE' THEN
                    PERFORM sys.ora_raise('01951', format('ROLE ''%s'' not granted to ''%s''', p_label, upper(v_grantee)));
                ELSE
                    PERFORM sys.ora_raise('01952', format('system privileges not granted to ''%s''', upper(v_grantee)));
                END IF;
            END IF;
            EXECUTE format('REVOKE %I FROM %I', p_role, v_grantee);
        END IF;
    END LOOP;
END
$$;

-- GRANT privs ON [owner.]object TO grantees [WITH GRANT OPTION] and
-- REVOKE privs ON [owner.]object FROM grantees: PostgreSQL's own object rights.
-- A package (schema owner$pkg) is granted EXECUTE on all its routines, also
-- those made later. The grantor is the owner, one holding the right WITH GRANT
-- OPTION, or a holder of GRANT ANY OBJECT PRIVILEGE.
CREATE FUNCTION sys.ora_object_grant(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_grant boolean := t[1] = 'GRANT';
    v_on integer := array_position(t, 'ON');
    v_sep integer;
    v_end integer := cardinality(t);
    v_option boolean := false;
    v_privs text[] := '{}';
    v_pg_privs text[] := '{}';
    v_owner name;
    v_object name;
    v_schema name;
    v_kind text;
    v_oid oid;
    v_target text;
    v_grantees text[] := '{}';
    v_grantee text;
    v_caller name := sys.ora_caller();
    v_priv text;
    i integer;
BEGIN
    v_sep := array_position(t, CASE WHEN v_grant THEN 'TO' ELSE 'FROM' END, v_on);
    IF v_sep IS NULL THEN
        PERFORM sys.ora_raise('00905', 'missing keyword');
    END IF;
    IF v_grant AND v_end >= 3 AND t[v_end - 2:v_end] = ARRAY['WITH', 'GRANT', 'OPTION'] THEN
        v_option := true;
        v_end := v_end - 3;
    END IF;
    IF NOT v_grant AND v_end >= 2 AND t[v_end - 1:v_end] = ARRAY['CASCADE', 'CONSTRAINTS'] THEN
        v_end := v_end - 2;
    END IF;
    -- Privileges: words between the verb and ON, comma-separated.
    FOR i IN 2 .. v_on - 1 LOOP
        CONTINUE WHEN t[i] = ',' OR t[i] = 'PRIVILEGES';
        IF t[i] NOT IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'REFERENCES', 'EXECUTE', 'ALL') THEN
            PERFORM sys.ora_raise('00990', 'missing or invalid privilege');
        END IF;
        v_privs := v_privs || t[i];
    END LOOP;
    IF cardinality(v_privs) = 0 THEN
        PERFORM sys.ora_raise('00990', 'missing or invalid privilege');
    END IF;
    -- The object: [owner.]name; the owner defaults to the caller.
    IF v_sep = v_on + 4 AND t[v_on + 2] = '.' THEN
        v_owner := sys.ora_role_of(t[v_on + 1]);
        v_object := lower(sys.ora_ident(t[v_on + 3]));
    ELSIF v_sep = v_on + 2 THEN
        v_owner := CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE session_user END;
        v_object := lower(sys.ora_ident(t[v_on + 1]));
    ELSE
        PERFORM sys.ora_raise('00903', 'invalid table name');
    END IF;
    IF v_object IS NULL THEN
        PERFORM sys.ora_raise('00903', 'invalid table name');
    END IF;
    SELECT c.oid, CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' ELSE 'TABLE' END INTO v_oid, v_kind
      FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname = v_owner AND c.relname = v_object AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f');
    IF v_oid IS NULL THEN
        v_schema := (v_owner || '$' || v_object)::name;
        IF EXISTS (SELECT FROM pg_namespace WHERE nspname = v_schema) THEN
            v_kind := 'PACKAGE';
        ELSIF EXISTS (SELECT FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                       WHERE n.nspname = v_owner AND p.proname = v_object) THEN
            v_kind := 'ROUTINE';
        ELSE
            PERFORM sys.ora_raise('00942', 'table or view does not exist', '42P01');
        END IF;
    END IF;
    -- Oracle's privileges in PostgreSQL's words for the object's kind.
    FOREACH v_priv IN ARRAY v_privs LOOP
        IF v_kind = 'TABLE' AND v_priv IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'REFERENCES') THEN
            v_pg_privs := v_pg_privs || v_priv;
        ELSIF v_kind = 'TABLE' AND v_priv = 'ALL' THEN
            v_pg_privs := v_pg_privs || 'SELECT, INSERT, UPDATE, DELETE, REFERENCES'::text;
        ELSIF v_kind = 'SEQUENCE' AND v_priv IN ('SELECT', 'ALL') THEN
            v_pg_privs := v_pg_privs || 'USAGE, SELECT'::text;
        ELSIF v_kind IN ('PACKAGE', 'ROUTINE') AND v_priv IN ('EXECUTE', 'ALL') THEN
            v_pg_privs := v_pg_privs || 'EXECUTE'::text;
        ELSE
            PERFORM sys.ora_raise('02224', 'EXECUTE privilege not allowed for tables');
        END IF;
    END LOOP;
    -- The grantor's right.
    IF NOT (v_caller = v_owner OR sys.ora_is_superuser(v_caller) OR sys.ora_has_priv('GRANT ANY OBJECT PRIVILEGE')
            OR (v_kind IN ('TABLE', 'SEQUENCE') AND v_grant
                AND has_table_privilege(v_caller, v_oid, array_to_string(ARRAY(
                        SELECT x || ' WITH GRANT OPTION' FROM unnest(string_to_array(array_to_string(v_pg_privs, ', '), ', ')) x
                         WHERE x <> 'USAGE'), ', ')))) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    -- Grantees.
    i := v_sep + 1;
    WHILE i <= v_end LOOP
        IF t[i] = 'PUBLIC' THEN
            v_grantees := v_grantees || 'PUBLIC'::text;
        ELSE
            v_grantee := sys.ora_role_of(t[i]);
            IF NOT (sys.ora_is_user(v_grantee::name) OR sys.ora_is_role(v_grantee::name)) THEN
                PERFORM sys.ora_raise('01917', format('user or role ''%s'' does not exist', sys.ora_ident(t[i])));
            END IF;
            v_grantees := v_grantees || quote_ident(v_grantee);
        END IF;
        i := i + 1;
        IF i <= v_end THEN
            IF t[i] <> ',' THEN
                PERFORM sys.ora_raise('00922', 'missing or invalid option');
            END IF;
            i := i + 1;
        END IF;
    END LOOP;
    IF cardinality(v_grantees) = 0 THEN
        PERFORM sys.ora_raise('00987', 'missing or invalid username(s)');
    END IF;
    v_target := CASE v_kind
        WHEN 'TABLE' THEN format('TABLE %I.%I', v_owner, v_object)
        WHEN 'SEQUENCE' THEN format('SEQUENCE %I.%I', v_owner, v_object)
        -- ROUTINES: a package's procedures take the right as its functions do.
        WHEN 'PACKAGE' THEN format('ALL ROUTINES IN SCHEMA %I', v_schema)
        ELSE (SELECT string_agg('ROUTINE ' || p.oid::regprocedure::text, ', ')
                FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
               WHERE n.nspname = v_owner AND p.proname = v_object) END;
    IF v_grant THEN
        EXECUTE format('GRANT %s ON %s TO %s%s', array_to_string(v_pg_privs, ', '), v_target,
                       array_to_string(v_grantees, ', '), CASE WHEN v_option THEN ' WITH GRANT OPTION' ELSE '' END);
    ELSE
        EXECUTE format('REVOKE %s ON %s FROM %s CASCADE', array_to_string(v_pg_privs, ', '), v_target,
                       array_to_string(v_grantees, ', '));
    END IF;
    IF v_kind = 'PACKAGE' THEN
        -- Routines the package gets when it is made again keep the grant.
        EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA %I %s EXECUTE ON FUNCTIONS %s %s',
                       v_owner, v_schema, CASE WHEN v_grant THEN 'GRANT' ELSE 'REVOKE' END,
                       CASE WHEN v_grant THEN 'TO' ELSE 'FROM' END, array_to_string(v_grantees, ', '));
    END IF;
END
$$;

CREATE FUNCTION sys.ora_create_user(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_ident(t[3]);
    v_role name := sys.ora_role_of(t[3]);
BEGIN
    PERFORM sys.ora_require('CREATE USER');
    IF t[4] IS DISTINCT FROM 'IDENTIFIED' THEN
        PERFORM sys.ora_raise('00924', 'missing BY keyword');
    END IF;
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = v_role) OR EXISTS (SELECT FROM pg_namespace WHERE nspname = v_role) THEN
        PERFORM sys.ora_raise('01920', format('user name ''%s'' conflicts with another user or role name', v_name));
    END IF;
    PERFORM sys.ora_ensure_user(v_name);
    PERFORM sys.ora_user_options(v_role, t, 4, true);
    -- A new user may not log on until granted CREATE SESSION.
    PERFORM sys.ora_sync_login(ARRAY[v_role]);
END
$$;

CREATE FUNCTION sys.ora_alter_user(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_role name := sys.ora_role_of(t[3]);
BEGIN
    IF NOT sys.ora_is_user(v_role) THEN
        IF sys.ora_has_priv('ALTER USER') THEN
            PERFORM sys.ora_raise('01918', format('user ''%s'' does not exist', sys.ora_ident(t[3])));
        END IF;
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    IF cardinality(t) < 4 THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    PERFORM sys.ora_user_options(v_role, t, 4, false);
    PERFORM sys.ora_sync_login(ARRAY[v_role]);
END
$$;

CREATE FUNCTION sys.ora_drop_user(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_ident(t[3]);
    v_role name := sys.ora_role_of(t[3]);
    v_cascade boolean := t[4] IS NOT DISTINCT FROM 'CASCADE';
BEGIN
    PERFORM sys.ora_require('DROP USER');
    IF cardinality(t) > 4 OR (cardinality(t) = 4 AND NOT v_cascade) THEN
        PERFORM sys.ora_raise('00933', 'SQL command not properly ended');
    END IF;
    IF NOT sys.ora_is_user(v_role) THEN
        PERFORM sys.ora_raise('01918', format('user ''%s'' does not exist', v_name));
    END IF;
    -- A client's log-off returns before its server process has gone; Oracle's log-off is
    -- over when it returns, so give sessions that are ending a moment before refusing.
    FOR i IN 1..50 LOOP
        PERFORM pg_stat_clear_snapshot();
        EXIT WHEN NOT EXISTS (SELECT FROM pg_stat_activity WHERE usename = v_role);
        IF i = 50 THEN
            PERFORM sys.ora_raise('01940', 'cannot drop a user that is currently connected');
        END IF;
        PERFORM pg_sleep(0.02);
    END LOOP;
    IF NOT v_cascade AND EXISTS (
        SELECT FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = v_role
        UNION ALL
        SELECT FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = v_role
        UNION ALL
        SELECT FROM pg_namespace n WHERE n.nspname LIKE v_role || '$%' AND n.nspowner = v_role::regrole) THEN
        PERFORM sys.ora_raise('01922', format('CASCADE must be specified to drop ''%s''', v_name));
    END IF;
    BEGIN
        -- The user's schema, its packages (schemas owner$pkg) and its grants here.
        EXECUTE format('DROP OWNED BY %I CASCADE', v_role);
        EXECUTE format('DROP ROLE %I', v_role);
    EXCEPTION WHEN dependent_objects_still_exist THEN
        -- Objects of the user in other databases of the cluster (other instances).
        PERFORM sys.ora_raise('01922', format('CASCADE must be specified to drop ''%s''', v_name));
    END;
END
$$;

CREATE FUNCTION sys.ora_create_role(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_ident(t[3]);
    v_role name := sys.ora_role_of(t[3]);
BEGIN
    PERFORM sys.ora_require('CREATE ROLE');
    IF cardinality(t) > 3 AND NOT (t[4:] = ARRAY['NOT', 'IDENTIFIED']) THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = v_role) THEN
        PERFORM sys.ora_raise('01921', format('role name ''%s'' conflicts with another user or role name', v_name));
    END IF;
    EXECUTE format('CREATE ROLE %I NOLOGIN', v_role);
    EXECUTE format('GRANT ora_role TO %I', v_role);
    -- Oracle gives the creator the new role WITH ADMIN OPTION.
    IF NOT sys.ora_is_superuser(sys.ora_caller()) THEN
        EXECUTE format('GRANT %I TO %I WITH ADMIN OPTION', v_role, sys.ora_caller());
    END IF;
END
$$;

CREATE FUNCTION sys.ora_drop_role(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := sys.ora_ident(t[3]);
    v_role name := sys.ora_role_of(t[3]);
    v_members name[];
BEGIN
    IF NOT sys.ora_is_role(v_role) THEN
        PERFORM sys.ora_raise('01919', format('role ''%s'' does not exist', v_name));
    END IF;
    IF NOT (sys.ora_has_priv('DROP ANY ROLE') OR EXISTS (
            SELECT FROM pg_auth_members m
             WHERE m.roleid = v_role::regrole AND m.member = sys.ora_caller()::regrole AND m.admin_option)) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    v_members := ARRAY(SELECT u.rolname FROM pg_auth_members m JOIN pg_roles u ON u.oid = m.member
                        WHERE m.roleid = v_role::regrole);
    EXECUTE format('DROP OWNED BY %I', v_role);
    EXECUTE format('DROP ROLE %I', v_role);
    PERFORM sys.ora_sync_login(v_members);
END
$$;

-- ALTER SYSTEM KILL SESSION 'sid,serial#' [IMMEDIATE]: terminates the backend
-- after checking that SID and SERIAL# name a session of this instance. A DBMS_JOB
-- run (a job worker of tavo_ora) is a session like any other and can be killed too.
CREATE FUNCTION sys.ora_kill_session(p_spec text, p_immediate boolean) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_parts text[];
    v_sid integer;
    v_serial integer;
    v_start timestamptz;
BEGIN
    PERFORM sys.ora_require('ALTER SYSTEM');
    v_parts := regexp_match(p_spec, '^''\s*([0-9]+)\s*,\s*([0-9]+)\s*''$');
    IF v_parts IS NULL THEN
        PERFORM sys.ora_raise('00026', 'missing or invalid session ID');
    END IF;
    v_sid := v_parts[1]::integer;
    v_serial := v_parts[2]::integer;
    SELECT backend_start INTO v_start FROM pg_stat_activity
     WHERE pid = v_sid AND datname = current_database()
       AND backend_type IN ('client backend', 'tavo_ora job worker');
    IF v_start IS NULL OR sys.ora_serial(v_start) <> v_serial THEN
        PERFORM sys.ora_raise('00030', 'User session ID does not exist.');
    END IF;
    IF v_sid = pg_backend_pid() THEN
        PERFORM sys.ora_raise('00027', 'cannot kill current session');
    END IF;
    -- Wait for the backend to end, so that the session is gone when the statement returns.
    IF NOT pg_terminate_backend(v_sid, CASE WHEN p_immediate THEN 10000 ELSE 5000 END) THEN
        PERFORM sys.ora_raise('00031', 'session marked for kill');
    END IF;
END
$$;

-- ALTER SYSTEM ENABLE|DISABLE RESTRICTED SESSION: the database's CONNECT right is
-- taken from PUBLIC and given to the holders of RESTRICTED SESSION (a role), so a
-- refused log-on says "permission denied for database" (ORA-01035).
CREATE FUNCTION sys.ora_restricted_session(p_enable boolean) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM sys.ora_require('ALTER SYSTEM');
    IF p_enable THEN
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO ora_priv_restricted_session', current_database());
        EXECUTE format('REVOKE CONNECT ON DATABASE %I FROM PUBLIC', current_database());
    ELSE
        EXECUTE format('GRANT CONNECT ON DATABASE %I TO PUBLIC', current_database());
    END IF;
END
$$;

-- ALTER SYSTEM SET name = value [COMMENT='...'] [SCOPE=...] [SID='...'] of an
-- Oracle parameter of the catalog.
CREATE FUNCTION sys.ora_alter_system_set(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_name text := lower(sys.ora_ident(t[4]));
    v_value text;
    v_param record;
    i integer := 6;
BEGIN
    PERFORM sys.ora_require('ALTER SYSTEM');
    SELECT * INTO v_param FROM sys.ora_parameter WHERE name = v_name;
    IF NOT FOUND THEN
        IF EXISTS (SELECT FROM pg_settings WHERE name = v_name) THEN
            PERFORM sys.ora_raise('02095', 'specified initialization parameter cannot be modified');
        END IF;
        PERFORM sys.ora_raise('02065', 'illegal option for ALTER SYSTEM');
    END IF;
    IF t[5] IS DISTINCT FROM '=' OR t[6] IS NULL THEN
        PERFORM sys.ora_raise('02065', 'illegal option for ALTER SYSTEM');
    END IF;
    v_value := CASE WHEN t[6] LIKE '''%' THEN replace(substr(t[6], 2, length(t[6]) - 2), '''''', '''') ELSE t[6] END;
    i := 7;
    WHILE i <= cardinality(t) LOOP
        IF t[i] IN ('SCOPE', 'SID', 'COMMENT') AND t[i + 1] = '=' THEN
            i := i + 3;
        ELSE
            PERFORM sys.ora_raise('02065', 'illegal option for ALTER SYSTEM');
        END IF;
    END LOOP;
    IF v_param.issys_modifiable = 'FALSE' THEN
        PERFORM sys.ora_raise('02095', 'specified initialization parameter cannot be modified');
    END IF;
    IF v_param.type = 3 AND v_value !~ '^[0-9]+[KMG]?$' THEN
        PERFORM sys.ora_raise('00096', format('invalid value %s for parameter %s, must be a number', v_value, v_name));
    END IF;
    IF v_param.type = 1 AND upper(v_value) NOT IN ('TRUE', 'FALSE') THEN
        PERFORM sys.ora_raise('00096', format('invalid value %s for parameter %s, must be from among TRUE, FALSE', v_value, v_name));
    END IF;
    UPDATE sys.ora_parameter
       SET value = CASE WHEN type = 1 THEN upper(v_value) ELSE v_value END, isdefault = 'FALSE', ismodified = 'SYSTEM_MOD'
     WHERE name = v_name;
END
$$;

-- ALTER ROLLBACK SEGMENT name ONLINE|OFFLINE.
CREATE FUNCTION sys.ora_set_rollback_segment(p_name text, p_status text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF upper(p_status) NOT IN ('ONLINE', 'OFFLINE') THEN
        PERFORM sys.ora_raise('02245', 'invalid ROLLBACK SEGMENT name');
    END IF;
    IF upper(p_name) = 'SYSTEM' AND upper(p_status) = 'OFFLINE' THEN
        PERFORM sys.ora_raise('01541', 'system tablespace cannot be brought offline; shut down if necessary');
    END IF;
    UPDATE sys.ora_rollback_segment SET status = upper(p_status) WHERE segment_name = upper(p_name);
    IF NOT FOUND THEN
        PERFORM sys.ora_raise('01534', format('rollback segment ''%s'' doesn''t exist', upper(p_name)));
    END IF;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_set_rollback_segment(text, text) FROM PUBLIC;

-- Further Oracle DDL forms are handled by functions registered here by the
-- compat schema's later files: keywords are the statement's leading words
-- (e.g. 'ANALYZE', 'ALTER TABLESPACE'); the longest match wins. A handler is
-- called as handler(statement text, tokens text[]) inside sys.ora_ddl, so with
-- its rights (it checks the caller's privileges through sys.ora_has_priv).
CREATE TABLE sys.ora_ddl_handler (
    keywords varchar(100) PRIMARY KEY CHECK (keywords = upper(keywords)),
    handler  regprocedure NOT NULL
);
COMMENT ON TABLE sys.ora_ddl_handler IS 'Handlers of emulated DDL forms by leading keywords (see sys.ora_ddl)';

-- The entry point.
CREATE FUNCTION sys.ora_ddl(p_statement text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = sys, pg_catalog, pg_temp AS $$
DECLARE
    t text[] := sys.ora_tokens(p_statement);
    n integer := cardinality(sys.ora_tokens(p_statement));
    v_handler regprocedure;
BEGIN
    IF n >= 3 AND t[1] = 'CREATE' AND t[2] = 'USER' THEN
        PERFORM sys.ora_create_user(t);
    ELSIF n >= 3 AND t[1] = 'ALTER' AND t[2] = 'USER' THEN
        PERFORM sys.ora_alter_user(t);
    ELSIF n >= 3 AND t[1] = 'DROP' AND t[2] = 'USER' THEN
        PERFORM sys.ora_drop_user(t);
    ELSIF n >= 3 AND t[1] = 'CREATE' AND t[2] = 'ROLE' THEN
        PERFORM sys.ora_create_role(t);
    ELSIF n = 3 AND t[1] = 'DROP' AND t[2] = 'ROLE' THEN
        PERFORM sys.ora_drop_role(t);
    ELSIF n >= 4 AND t[1] IN ('GRANT', 'REVOKE') THEN
        PERFORM sys.ora_grant_revoke(t);
    ELSIF n IN (5, 6) AND t[1:4] = ARRAY['ALTER', 'SYSTEM', 'KILL', 'SESSION']
          AND (n = 5 OR t[6] = 'IMMEDIATE') THEN
        PERFORM sys.ora_kill_session(t[5], n = 6);
    ELSIF n = 5 AND t[1:2] = ARRAY['ALTER', 'SYSTEM'] AND t[3] IN ('ENABLE', 'DISABLE')
          AND t[4:5] = ARRAY['RESTRICTED', 'SESSION'] THEN
        PERFORM sys.ora_restricted_session(t[3] = 'ENABLE');
    ELSIF n >= 6 AND t[1:3] = ARRAY['ALTER', 'SYSTEM', 'SET'] THEN
        PERFORM sys.ora_alter_system_set(t);
    ELSIF n = 5 AND t[1:3] = ARRAY['ALTER', 'ROLLBACK', 'SEGMENT'] AND t[5] IN ('ONLINE', 'OFFLINE') THEN
        PERFORM sys.ora_require('ALTER ROLLBACK SEGMENT');
        PERFORM sys.ora_set_rollback_segment(sys.ora_ident(t[4]), t[5]);
    ELSE
        SELECT h.handler INTO v_handler FROM sys.ora_ddl_handler h
         WHERE array_to_string(t[1:cardinality(string_to_array(h.keywords, ' '))], ' ') = h.keywords
         ORDER BY cardinality(string_to_array(h.keywords, ' ')) DESC
         LIMIT 1;
        IF v_handler IS NULL THEN
            PERFORM sys.ora_raise('00900', 'invalid SQL statement', '42601');
        END IF;
        EXECUTE format('SELECT %s($1, $2)', v_handler::oid::regproc) USING p_statement, t;
    END IF;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_ddl(text) TO PUBLIC;

-- Helpers of sys.ora_ddl run with its rights only.
REVOKE ALL ON FUNCTION sys.ora_user_options(name, text[], integer, boolean), sys.ora_grant_revoke(text[]),
    sys.ora_grant_one(boolean, text, name, text, name[], boolean, name, boolean), sys.ora_create_user(text[]),
    sys.ora_alter_user(text[]), sys.ora_drop_user(text[]), sys.ora_create_role(text[]), sys.ora_drop_role(text[]),
    sys.ora_kill_session(text, boolean), sys.ora_restricted_session(boolean), sys.ora_alter_system_set(text[]),
    sys.ora_object_grant(text[])
    FROM PUBLIC;

-- SYS.DBMS_SYSTEM (package OWNER.PKG = schema owner$pkg).
CREATE SCHEMA "sys$dbms_system";
-- SQL trace: SET_SQL_TRACE_IN_SESSION also switches the target backend's trace writer in
-- tavo_ora (the trace file <instance>_ora_<spid>.trc in user_dump_dest). The switch takes
-- effect at the target's next statement, as Oracle's does, not at the caller's commit; the
-- row in sys.ora_sql_trace (V$SESSION.SQL_TRACE) is still the caller's transaction's.
CREATE FUNCTION "sys$dbms_system".set_sql_trace_in_session(sid numeric, "serial#" numeric, sql_trace boolean)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_start timestamptz;
BEGIN
    PERFORM pg_stat_clear_snapshot();
    SELECT backend_start INTO v_start FROM pg_stat_activity
     WHERE pid = sid AND datname = current_database() AND backend_type = 'client backend';
    IF v_start IS NULL OR sys.ora_serial(v_start) <> "serial#" THEN
        PERFORM sys.ora_raise('00030', 'User session ID does not exist.');
    END IF;
    -- Forget sessions that are gone, leaving rows another caller still holds.
    DELETE FROM sys.ora_sql_trace t
     WHERE (t.pid, t.backend_start) IN (
           SELECT o.pid, o.backend_start FROM sys.ora_sql_trace o
            WHERE NOT EXISTS (SELECT FROM pg_stat_activity a WHERE a.pid = o.pid AND a.backend_start = o.backend_start)
              FOR UPDATE SKIP LOCKED);
    INSERT INTO sys.ora_sql_trace (pid, backend_start, sql_trace)
    VALUES (sid::integer, v_start, coalesce(sql_trace, false))
    ON CONFLICT (pid, backend_start) DO UPDATE SET sql_trace = EXCLUDED.sql_trace;
    -- The writer is part of the server module; without it the switch is the row alone.
    IF to_regprocedure('sys.ora_trace_switch(integer, integer, integer, boolean, text, text)') IS NOT NULL THEN
        PERFORM sys.ora_trace_switch(sid::integer, sid::integer, "serial#"::integer, coalesce(sql_trace, false),
                                     (SELECT value FROM sys."v$parameter" WHERE name = 'user_dump_dest'),
                                     current_database());
    END IF;
END
$$;
-- Oracle grants DBMS_SYSTEM to nobody but SYS; DBA here, as the monitor runs as a DBA.
REVOKE ALL ON FUNCTION "sys$dbms_system".set_sql_trace_in_session(numeric, numeric, boolean) FROM PUBLIC;
GRANT USAGE ON SCHEMA "sys$dbms_system" TO dba;
GRANT EXECUTE ON FUNCTION "sys$dbms_system".set_sql_trace_in_session(numeric, numeric, boolean) TO dba;

-- The schema of package OWNER.PKG ("owner$pkg", owned by the owner, open to all
-- as Oracle has no right on a schema as such). Users hold no CREATE right on the
-- database, so package schemas are made here; returns the schema name.
CREATE FUNCTION sys.ora_package_schema(p_owner text, p_package text) RETURNS name
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_owner name := lower(p_owner);
    v_schema name := lower(p_owner) || '$' || lower(p_package);
BEGIN
    IF NOT sys.ora_is_user(v_owner) THEN
        PERFORM sys.ora_raise('01918', format('user ''%s'' does not exist', upper(p_owner)));
    END IF;
    IF NOT (sys.ora_caller() = v_owner OR sys.ora_has_priv('CREATE ANY PROCEDURE')) THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    IF NOT EXISTS (SELECT FROM pg_namespace WHERE nspname = v_schema) THEN
        EXECUTE format('CREATE SCHEMA %I AUTHORIZATION %I', v_schema, v_owner);
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', v_schema);
    END IF;
    RETURN v_schema;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_package_schema(text, text) TO PUBLIC;
