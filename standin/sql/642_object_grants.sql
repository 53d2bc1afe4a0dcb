-- Object grants, two additions:
-- * REVOKE from a grantee who holds no right on the object raises ORA-01927, as
--   Oracle does (PostgreSQL only warns that nothing was revoked; the rights
--   PostgreSQL lacks are checked by the object grant itself);
-- * inside a definer-rights routine owned by an ordinary user, that owner is the
--   caller the emulation checks and records as grantor (a routine such as
--   DARV.DODELIPRAVICE grants with DARV's rights whoever calls it). The compat
--   schema's own SECURITY DEFINER functions belong to a superuser and keep
--   checking the session's user.
SET search_path = sys, oracle, public, pg_catalog;

CREATE OR REPLACE FUNCTION sys.ora_caller() RETURNS name
LANGUAGE sql STABLE
RETURN CASE WHEN current_setting('role') <> 'none' THEN current_setting('role')::name
            WHEN current_user <> session_user
                 AND NOT coalesce((SELECT rolsuper FROM pg_roles WHERE rolname = current_user), true)
                 AND sys.ora_is_user(current_user) THEN current_user
            ELSE session_user END;

ALTER FUNCTION sys.ora_object_grant(text[]) RENAME TO ora_object_grant_apply;

-- Whether the grantee holds any right on the object named by an object grant's
-- tokens (the object as sys.ora_object_grant_apply resolves it).
CREATE FUNCTION sys.ora_object_right_held(t text[], p_grantee text) RETURNS boolean
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_on integer := array_position(t, 'ON');
    v_sep integer := array_position(t, 'FROM', array_position(t, 'ON'));
    v_owner name;
    v_object name;
    v_grantee oid;
BEGIN
    IF v_sep = v_on + 4 AND t[v_on + 2] = '.' THEN
        v_owner := sys.ora_role_of(t[v_on + 1]);
        v_object := lower(sys.ora_ident(t[v_on + 3]));
    ELSIF v_sep = v_on + 2 THEN
        v_owner := CASE WHEN sys.ora_caller() = 'ora_sysdba' THEN 'sys' ELSE session_user END;
        v_object := lower(sys.ora_ident(t[v_on + 1]));
    ELSE
        RETURN true;   -- the statement itself reports what is wrong
    END IF;
    v_grantee := CASE WHEN p_grantee = 'PUBLIC' THEN 0
                      ELSE (SELECT oid FROM pg_roles WHERE rolname = sys.ora_role_of(p_grantee)) END;
    IF v_grantee IS NULL THEN
        RETURN true;
    END IF;
    -- rights recorded by the compat schema only (those PostgreSQL lacks) count too
    IF EXISTS (SELECT FROM sys.ora_object_privilege x
                WHERE x.owner = upper(v_owner::text) AND x.object_name = upper(v_object::text) AND x.grantee = v_grantee) THEN
        RETURN true;
    END IF;
    RETURN EXISTS (SELECT FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                    CROSS JOIN LATERAL aclexplode(c.relacl) a
                    WHERE n.nspname = v_owner AND c.relname = v_object AND a.grantee = v_grantee)
        OR EXISTS (SELECT FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                    CROSS JOIN LATERAL aclexplode(p.proacl) a
                    WHERE ((n.nspname = v_owner AND p.proname = v_object) OR n.nspname = v_owner || '$' || v_object)
                      AND a.grantee = v_grantee AND a.privilege_type = 'EXECUTE')
        OR NOT EXISTS (SELECT FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
                        WHERE n.nspname = v_owner AND c.relname = v_object
                       UNION ALL
                       SELECT FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                        WHERE (n.nspname = v_owner AND p.proname = v_object) OR n.nspname = v_owner || '$' || v_object);
END
$$;

CREATE FUNCTION sys.ora_object_grant(t text[]) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    v_sep integer;
    i integer;
BEGIN
    IF t[1] = 'REVOKE' THEN
        v_sep := array_position(t, 'FROM', array_position(t, 'ON'));
        i := v_sep + 1;
        WHILE v_sep IS NOT NULL AND i <= cardinality(t) AND t[i] NOT IN ('CASCADE') LOOP
            IF t[i] <> ',' AND NOT sys.ora_object_right_held(t, t[i]) THEN
                PERFORM sys.ora_raise('01927', 'cannot REVOKE privileges you did not grant');
            END IF;
            i := i + 1;
        END LOOP;
    END IF;
    PERFORM sys.ora_object_grant_apply(t);
END
$$;

REVOKE ALL ON FUNCTION sys.ora_object_grant(text[]), sys.ora_object_grant_apply(text[]),
    sys.ora_object_right_held(text[], text) FROM PUBLIC;
