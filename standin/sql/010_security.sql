-- Users, roles and system privileges.
--
-- PostgreSQL roles are cluster-wide, so all Oracle security state lives in roles
-- as well, never in per-database tables that a clone would fork:
--   * an Oracle user is a role that is a member of the marker role ora_user
--     (LOGIN exactly when it holds CREATE SESSION), with a schema of its name;
--   * an Oracle role is a NOLOGIN role that is a member of ora_role;
--   * a system privilege is the NOLOGIN role ora_priv_<name>; granting it is a
--     membership (WITH ADMIN OPTION kept by PostgreSQL);
--   * SYSDBA is membership of ora_sysdba (a superuser role the driver SETs);
--   * user attributes Oracle keeps and PostgreSQL does not (tablespaces,
--     creation time) are role settings tavo.* (pg_db_role_setting).
SET search_path = sys, oracle, public, pg_catalog;

-- The system privileges the stand-in knows (Oracle's names).
CREATE TABLE sys.system_privilege_map (
    privilege   integer PRIMARY KEY,
    name        varchar(40) NOT NULL UNIQUE,
    property    integer NOT NULL DEFAULT 0
);
COMMENT ON TABLE sys.system_privilege_map IS
    'System privileges; each is the cluster role ora_priv_<name with _ for blanks>';
INSERT INTO sys.system_privilege_map (privilege, name) VALUES
 (-3,'ALTER SYSTEM'),(-4,'AUDIT SYSTEM'),(-5,'CREATE SESSION'),(-6,'ALTER SESSION'),(-7,'RESTRICTED SESSION'),
 (-10,'CREATE TABLESPACE'),(-11,'ALTER TABLESPACE'),(-12,'MANAGE TABLESPACE'),(-13,'DROP TABLESPACE'),
 (-15,'UNLIMITED TABLESPACE'),(-20,'CREATE USER'),(-21,'BECOME USER'),(-22,'ALTER USER'),(-23,'DROP USER'),
 (-30,'CREATE ROLLBACK SEGMENT'),(-31,'ALTER ROLLBACK SEGMENT'),(-32,'DROP ROLLBACK SEGMENT'),
 (-40,'CREATE TABLE'),(-41,'CREATE ANY TABLE'),(-42,'ALTER ANY TABLE'),(-43,'BACKUP ANY TABLE'),
 (-44,'DROP ANY TABLE'),(-45,'LOCK ANY TABLE'),(-46,'COMMENT ANY TABLE'),(-47,'SELECT ANY TABLE'),
 (-48,'INSERT ANY TABLE'),(-49,'UPDATE ANY TABLE'),(-50,'DELETE ANY TABLE'),(-60,'CREATE CLUSTER'),
 (-71,'CREATE ANY INDEX'),(-72,'ALTER ANY INDEX'),(-73,'DROP ANY INDEX'),(-80,'CREATE SYNONYM'),
 (-81,'CREATE ANY SYNONYM'),(-82,'DROP ANY SYNONYM'),(-85,'CREATE PUBLIC SYNONYM'),(-86,'DROP PUBLIC SYNONYM'),
 (-90,'CREATE VIEW'),(-91,'CREATE ANY VIEW'),(-92,'DROP ANY VIEW'),(-105,'CREATE SEQUENCE'),
 (-106,'CREATE ANY SEQUENCE'),(-107,'ALTER ANY SEQUENCE'),(-108,'DROP ANY SEQUENCE'),(-109,'SELECT ANY SEQUENCE'),
 (-115,'CREATE DATABASE LINK'),(-120,'CREATE PUBLIC DATABASE LINK'),(-121,'DROP PUBLIC DATABASE LINK'),
 (-125,'CREATE ROLE'),(-126,'DROP ANY ROLE'),(-127,'GRANT ANY ROLE'),(-128,'ALTER ANY ROLE'),
 (-135,'ALTER DATABASE'),(-140,'CREATE PROCEDURE'),(-141,'CREATE ANY PROCEDURE'),(-142,'ALTER ANY PROCEDURE'),
 (-143,'DROP ANY PROCEDURE'),(-144,'EXECUTE ANY PROCEDURE'),(-151,'CREATE TRIGGER'),(-152,'CREATE ANY TRIGGER'),
 (-153,'ALTER ANY TRIGGER'),(-154,'DROP ANY TRIGGER'),(-160,'CREATE PROFILE'),(-161,'ALTER PROFILE'),
 (-162,'DROP PROFILE'),(-165,'ANALYZE ANY'),(-167,'GRANT ANY PRIVILEGE'),(-172,'CREATE SNAPSHOT'),
 (-180,'CREATE TYPE'),(-188,'CREATE OPERATOR'),(-189,'CREATE INDEXTYPE'),(-200,'CREATE JOB'),
 (-215,'SELECT ANY DICTIONARY'),(-244,'GRANT ANY OBJECT PRIVILEGE'),(-260,'SYSDBA'),(-261,'SYSOPER');

CREATE FUNCTION sys.ora_priv_role(p_privilege text) RETURNS name
LANGUAGE sql IMMUTABLE STRICT
RETURN ('ora_priv_' || replace(lower(p_privilege), ' ', '_'))::name;

-- Marker roles, SYSDBA, privilege roles and Oracle's predefined roles. Roles are
-- cluster-wide: every database build re-runs this, so it only adds what is missing.
DO $$
DECLARE
    v_name text;
BEGIN
    FOREACH v_name IN ARRAY ARRAY['ora_user', 'ora_role'] LOOP
        IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = v_name) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', v_name);
        END IF;
    END LOOP;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ora_sysdba') THEN
        CREATE ROLE ora_sysdba SUPERUSER NOLOGIN;
    END IF;
    FOR v_name IN SELECT sys.ora_priv_role(name) FROM sys.system_privilege_map
                  WHERE name NOT IN ('SYSDBA', 'SYSOPER') LOOP
        IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = v_name) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', v_name);
        END IF;
    END LOOP;
    FOREACH v_name IN ARRAY ARRAY['connect', 'resource', 'dba', 'select_catalog_role',
                                  'execute_catalog_role', 'exp_full_database', 'imp_full_database'] LOOP
        IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = v_name) THEN
            EXECUTE format('CREATE ROLE %I NOLOGIN', v_name);
        END IF;
        EXECUTE format('GRANT ora_role TO %I', v_name);
    END LOOP;
END
$$;

-- Oracle 10g's grants of the predefined roles.
DO $$
DECLARE
    v_priv text;
BEGIN
    GRANT ora_priv_create_session TO connect;
    FOREACH v_priv IN ARRAY ARRAY['CREATE CLUSTER', 'CREATE INDEXTYPE', 'CREATE OPERATOR', 'CREATE PROCEDURE',
                                  'CREATE SEQUENCE', 'CREATE TABLE', 'CREATE TRIGGER', 'CREATE TYPE'] LOOP
        EXECUTE format('GRANT %I TO resource', sys.ora_priv_role(v_priv));
    END LOOP;
    FOR v_priv IN SELECT name FROM sys.system_privilege_map WHERE name NOT IN ('SYSDBA', 'SYSOPER') LOOP
        EXECUTE format('GRANT %I TO dba WITH ADMIN OPTION', sys.ora_priv_role(v_priv));
    END LOOP;
    GRANT select_catalog_role, execute_catalog_role, exp_full_database, imp_full_database TO dba WITH ADMIN OPTION;
    -- Oracle's DBA reads and writes every table.
    GRANT pg_read_all_data, pg_write_all_data TO dba;
    -- The dictionary readers see every setting (V$PARAMETER).
    GRANT pg_read_all_settings TO select_catalog_role, ora_priv_select_any_dictionary;
END
$$;

CREATE FUNCTION sys.ora_is_user(p_role name) RETURNS boolean
LANGUAGE sql STABLE
RETURN EXISTS (SELECT FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member
               WHERE r.rolname = p_role AND m.roleid = (SELECT oid FROM pg_roles WHERE rolname = 'ora_user'));

-- The Oracle name of the calling user. Inside a SECURITY DEFINER function
-- current_user is the owner; the caller is the role SET by the session
-- (AS SYSDBA sets ora_sysdba) or else the logged-on user. Inside a definer-rights
-- routine owned by an ordinary user, that owner is the caller (a routine such as
-- DARV.DODELIPRAVICE grants with DARV's rights whoever calls it); the compat schema's
-- own SECURITY DEFINER functions belong to a superuser and keep the session's user.
CREATE FUNCTION sys.ora_caller() RETURNS name
LANGUAGE sql STABLE
RETURN CASE WHEN current_setting('role') <> 'none' THEN current_setting('role')::name
            WHEN current_user <> session_user
                 AND NOT coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = current_user), true)
                 AND sys.ora_is_user(current_user) THEN current_user
            ELSE session_user END;

CREATE FUNCTION sys.ora_is_superuser(p_role name) RETURNS boolean
LANGUAGE sql STABLE
RETURN coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = p_role), false);

-- Does p_role hold the system privilege (directly or through roles)?
CREATE FUNCTION sys.ora_has_priv(p_privilege text, p_role name DEFAULT sys.ora_caller()) RETURNS boolean
LANGUAGE sql STABLE
RETURN sys.ora_is_superuser(p_role)
    OR (EXISTS (SELECT FROM pg_roles WHERE rolname = p_role)
        AND EXISTS (SELECT FROM pg_roles WHERE rolname = sys.ora_priv_role(p_privilege))
        AND pg_has_role(p_role, sys.ora_priv_role(p_privilege), 'MEMBER'));

-- May the caller read the dynamic performance views (V$ views over other sessions)?
-- Oracle grants them to SELECT_CATALOG_ROLE (so to DBA) and SELECT ANY DICTIONARY.
CREATE FUNCTION sys.ora_can_read_dictionary(p_role name DEFAULT sys.ora_caller()) RETURNS boolean
LANGUAGE sql STABLE
RETURN sys.ora_has_priv('SELECT ANY DICTIONARY', p_role)
    OR pg_has_role(p_role, 'select_catalog_role', 'MEMBER');

CREATE FUNCTION sys.ora_is_role(p_role name) RETURNS boolean
LANGUAGE sql STABLE
RETURN EXISTS (SELECT FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member
               WHERE r.rolname = p_role AND m.roleid = (SELECT oid FROM pg_roles WHERE rolname = 'ora_role'));

-- A tavo.* role setting (cluster-wide, all databases).
CREATE FUNCTION sys.ora_role_setting(p_role oid, p_key text) RETURNS text
LANGUAGE sql STABLE
RETURN (SELECT substr(c, length(p_key) + 2)
          FROM pg_db_role_setting s, unnest(s.setconfig) c
         WHERE s.setrole = p_role AND s.setdatabase = 0 AND c LIKE p_key || '=%'
         LIMIT 1);

-- LOGIN follows CREATE SESSION (granted directly or through a role; never for a
-- locked account) for the
-- Oracle users among p_roles and their members (all users when NULL), so that
-- a user without it is refused at log-on (ORA-01045). Only roles whose state
-- differs are altered: sessions of other databases changing other users never
-- touch the same catalog row.
CREATE FUNCTION sys.ora_sync_login(p_roles name[] DEFAULT NULL) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT u.rolname, u.rolcanlogin,
                    pg_has_role(u.oid, 'ora_priv_create_session', 'MEMBER')
                    AND sys.ora_role_setting(u.oid, 'tavo.lock_date') IS NULL AS may
               FROM pg_roles u JOIN pg_auth_members m ON m.member = u.oid
              WHERE m.roleid = (SELECT oid FROM pg_roles WHERE rolname = 'ora_user') AND NOT u.rolsuper
                AND (p_roles IS NULL
                     OR EXISTS (SELECT FROM unnest(p_roles) g(name) JOIN pg_roles gr ON gr.rolname = g.name
                                 WHERE pg_has_role(u.oid, gr.oid, 'MEMBER'))) LOOP
        IF r.may AND NOT r.rolcanlogin THEN
            EXECUTE format('ALTER ROLE %I LOGIN', r.rolname);
        ELSIF NOT r.may AND r.rolcanlogin THEN
            EXECUTE format('ALTER ROLE %I NOLOGIN', r.rolname);
        END IF;
    END LOOP;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_sync_login(name[]) FROM PUBLIC;

-- Makes an Oracle user (role, marker, schema in this database); keeps what exists.
-- The password is stored upper-cased: Oracle 10g passwords are case-insensitive.
CREATE FUNCTION sys.ora_ensure_user(p_name text, p_password text DEFAULT NULL,
                                    p_default_ts text DEFAULT 'USERS', p_temp_ts text DEFAULT 'TEMP')
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_role name := lower(p_name);
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = v_role) THEN
        EXECUTE format('CREATE ROLE %I NOLOGIN', v_role);
        EXECUTE format('ALTER ROLE %I SET tavo.created = %L', v_role,
                       to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'));
        EXECUTE format('ALTER ROLE %I SET tavo.default_tablespace = %L', v_role, upper(p_default_ts));
        EXECUTE format('ALTER ROLE %I SET tavo.temporary_tablespace = %L', v_role, upper(p_temp_ts));
    END IF;
    EXECUTE format('GRANT ora_user TO %I', v_role);
    IF p_password IS NOT NULL THEN
        EXECUTE format('ALTER ROLE %I PASSWORD %L', v_role, upper(p_password));
    END IF;
    IF NOT EXISTS (SELECT FROM pg_namespace WHERE nspname = v_role) THEN
        EXECUTE format('CREATE SCHEMA %I AUTHORIZATION %I', v_role, v_role);
    END IF;
    -- Oracle has no right on a schema as such: object grants alone decide. Its
    -- routines are the owner's until granted (PostgreSQL would open them to all).
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO PUBLIC', v_role);
    EXECUTE format('ALTER DEFAULT PRIVILEGES FOR ROLE %I REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC', v_role);
END
$$;
REVOKE ALL ON FUNCTION sys.ora_ensure_user(text, text, text, text) FROM PUBLIC;
