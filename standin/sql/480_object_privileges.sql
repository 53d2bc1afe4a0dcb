-- Object privileges: DBA_TAB_PRIVS over PostgreSQL's ACLs and a catalog of the privileges
-- PostgreSQL has no right for (ALTER and INDEX on tables, ALTER on sequences, and Oracle 10g's
-- DEBUG, FLASHBACK, ON COMMIT REFRESH and QUERY REWRITE), which are recorded only. GRANT/REVOKE
-- of object privileges take Oracle's ALL for the kind of object and put the recorded-only
-- privileges into the catalog; the rest goes on to the compat schema's object grant as before.
SET search_path = sys, oracle, public, pg_catalog;

CREATE TABLE sys.ora_object_privilege (
    classid     oid NOT NULL,          -- pg_class, pg_proc or pg_namespace (a package's schema)
    objid       oid NOT NULL,
    owner       varchar(30) NOT NULL,
    object_name varchar(30) NOT NULL,
    grantee     oid NOT NULL,          -- a role; 0 for PUBLIC
    grantor     oid NOT NULL,
    privilege   varchar(40) NOT NULL,
    grantable   boolean NOT NULL DEFAULT false,
    PRIMARY KEY (classid, objid, grantee, privilege)
);
COMMENT ON TABLE sys.ora_object_privilege IS
    'Object privileges PostgreSQL has no right for (recorded only): ALTER, INDEX, DEBUG, FLASHBACK, ON COMMIT REFRESH, QUERY REWRITE';

-- Rows go with their object; a dropped grantee or grantor no longer resolves in the view.
CREATE FUNCTION sys.ora_object_privilege_forget() RETURNS event_trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    DELETE FROM sys.ora_object_privilege p
     USING pg_event_trigger_dropped_objects() d
     WHERE p.classid = d.classid AND p.objid = d.objid;
END
$$;
CREATE EVENT TRIGGER ora_object_privilege_drops ON sql_drop EXECUTE FUNCTION sys.ora_object_privilege_forget();

CREATE VIEW sys.dba_tab_privs AS
WITH named AS (
    SELECT r.oid, upper(r.rolname)::varchar(30) AS name FROM pg_roles r
     WHERE sys.ora_is_user(r.rolname) OR sys.ora_is_role(r.rolname)
    UNION ALL
    SELECT 0::oid, 'PUBLIC'::varchar(30)
)
-- Tables, views and sequences (a sequence's SELECT; USAGE is part of it).
SELECT g.name AS grantee, s.owner, upper(c.relname)::varchar(30) AS table_name, o.name AS grantor,
       a.privilege_type::varchar(40) AS privilege, (CASE WHEN a.is_grantable THEN 'YES' ELSE 'NO' END)::varchar(3) AS grantable,
       'NO'::varchar(3) AS hierarchy
  FROM pg_class c
  JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
 CROSS JOIN LATERAL aclexplode(c.relacl) a
  JOIN named g ON g.oid = a.grantee
  JOIN named o ON o.oid = a.grantor
 WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') AND a.grantee <> c.relowner
   AND (a.privilege_type IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'REFERENCES') AND c.relkind <> 'S'
        OR a.privilege_type = 'SELECT' AND c.relkind = 'S')
UNION ALL
-- Standalone procedures and functions (not a unit's hoisted parts). Every role may run a routine
-- unless told otherwise, so PUBLIC's right is no grant here.
SELECT g.name, s.owner, upper(p.proname)::varchar(30), o.name, 'EXECUTE'::varchar(40),
       (CASE WHEN a.is_grantable THEN 'YES' ELSE 'NO' END)::varchar(3), 'NO'::varchar(3)
  FROM pg_proc p
  JOIN sys.ora_schemas s ON s.nspoid = p.pronamespace AND s.package IS NULL
 CROSS JOIN LATERAL aclexplode(p.proacl) a
  JOIN named g ON g.oid = a.grantee AND a.grantee <> 0
  JOIN named o ON o.oid = a.grantor
 WHERE a.grantee <> p.proowner AND strpos(p.proname, '$') = 0
UNION ALL
-- Packages: one EXECUTE row per package and grantee.
SELECT DISTINCT ON (s.nspoid, a.grantee) g.name, s.owner, s.package, o.name, 'EXECUTE'::varchar(40),
       (CASE WHEN a.is_grantable THEN 'YES' ELSE 'NO' END)::varchar(3), 'NO'::varchar(3)
  FROM sys.ora_schemas s
  JOIN pg_proc p ON p.pronamespace = s.nspoid
 CROSS JOIN LATERAL aclexplode(p.proacl) a
  JOIN named g ON g.oid = a.grantee AND a.grantee <> 0
  JOIN named o ON o.oid = a.grantor
 WHERE s.package IS NOT NULL AND a.grantee <> p.proowner
UNION ALL
-- The recorded-only privileges.
SELECT g.name, x.owner, x.object_name, o.name, x.privilege,
       (CASE WHEN x.grantable THEN 'YES' ELSE 'NO' END)::varchar(3), 'NO'::varchar(3)
  FROM sys.ora_object_privilege x
  JOIN named g ON g.oid = x.grantee
  JOIN named o ON o.oid = x.grantor;
COMMENT ON VIEW sys.dba_tab_privs IS
    'Object privileges from the ACLs of tables, views, sequences and routines, and the recorded-only ones of sys.ora_object_privilege';
GRANT SELECT ON sys.dba_tab_privs TO select_catalog_role, ora_priv_select_any_dictionary;

-- GRANT/REVOKE privileges ON [owner.]object TO|FROM grantees: the kind's ALL, the privileges the
-- kind cannot take, and the recorded-only privileges; the others go on to the object grant of
-- the compat schema, now sys.ora_object_grant_pg. REVOKE from a grantee who holds no right on
-- the object raises ORA-01927, as Oracle does (PostgreSQL only warns that nothing was revoked).
ALTER FUNCTION sys.ora_object_grant(text[]) RENAME TO ora_object_grant_pg;

-- Whether the grantee holds any right on the object named by an object grant's
-- tokens (the object as sys.ora_object_grant resolves it).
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
    v_grant boolean := t[1] = 'GRANT';
    v_on integer;
    v_sep integer;
    v_end integer := cardinality(t);
    v_option boolean := false;
    v_words text[] := '{}';
    v_privs text[] := '{}';
    v_all boolean := false;
    v_pg text[] := '{}';
    v_recorded text[] := '{}';
    v_owner name;
    v_object name;
    v_kind text;
    v_classid oid;
    v_objid oid;
    v_caller name := sys.ora_caller();
    v_grantees oid[] := '{}';
    v_role name;
    v_priv text;
    v_valid text[];
    v_set text[];
    v_tokens text[];
    i integer;
    n integer;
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
    -- The privileges up to the ON of the object ("ON COMMIT REFRESH" is a privilege).
    i := 2;
    LOOP
        IF i > v_end THEN
            PERFORM sys.ora_raise('00969', 'missing ON keyword');
        END IF;
        EXIT WHEN t[i] = 'ON' AND NOT (t[i + 1] = 'COMMIT' AND t[i + 2] = 'REFRESH');
        IF t[i] = ',' THEN
            IF cardinality(v_words) = 0 THEN
                PERFORM sys.ora_raise('00990', 'missing or invalid privilege');
            END IF;
            v_privs := v_privs || array_to_string(v_words, ' ');
            v_words := '{}';
        ELSE
            v_words := v_words || t[i];
        END IF;
        i := i + 1;
    END LOOP;
    IF cardinality(v_words) > 0 THEN
        v_privs := v_privs || array_to_string(v_words, ' ');
    END IF;
    v_on := i;
    v_sep := array_position(t, CASE WHEN v_grant THEN 'TO' ELSE 'FROM' END, v_on);
    IF cardinality(v_privs) = 0 OR v_sep IS NULL THEN
        -- What the object grant reports for these.
        PERFORM sys.ora_object_grant_pg(t);
        RETURN;
    END IF;
    -- The object and its kind.
    IF v_sep = v_on + 4 AND t[v_on + 2] = '.' THEN
        v_owner := lower(sys.ora_ident(t[v_on + 1]));
        v_object := lower(sys.ora_ident(t[v_on + 3]));
    ELSIF v_sep = v_on + 2 THEN
        v_owner := CASE WHEN v_caller = 'ora_sysdba' THEN 'sys' ELSE session_user END;
        v_object := lower(sys.ora_ident(t[v_on + 1]));
    END IF;
    SELECT 'pg_class'::regclass::oid, c.oid,
           CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' WHEN c.relkind IN ('v', 'm') THEN 'VIEW' ELSE 'TABLE' END
      INTO v_classid, v_objid, v_kind
      FROM pg_class c JOIN pg_namespace ns ON ns.oid = c.relnamespace
     WHERE ns.nspname = v_owner AND c.relname = v_object AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f');
    IF v_objid IS NULL THEN
        SELECT 'pg_namespace'::regclass::oid, ns.oid, 'PACKAGE' INTO v_classid, v_objid, v_kind
          FROM pg_namespace ns WHERE ns.nspname = v_owner || '$' || v_object;
    END IF;
    IF v_objid IS NULL THEN
        SELECT 'pg_proc'::regclass::oid, p.oid, 'PROCEDURE' INTO v_classid, v_objid, v_kind
          FROM pg_proc p JOIN pg_namespace ns ON ns.oid = p.pronamespace
         WHERE ns.nspname = v_owner AND p.proname = v_object LIMIT 1;
    END IF;
    IF v_objid IS NULL THEN
        -- Unknown objects, indexes, triggers, links: the object grant's own error.
        PERFORM sys.ora_object_grant_pg(t);
        RETURN;
    END IF;
    -- Oracle 10g's privileges of the kind; ALL is all of them.
    v_valid := CASE v_kind
        WHEN 'TABLE' THEN ARRAY['ALTER', 'DELETE', 'INDEX', 'INSERT', 'REFERENCES', 'SELECT', 'UPDATE',
                                'ON COMMIT REFRESH', 'QUERY REWRITE', 'DEBUG', 'FLASHBACK']
        WHEN 'VIEW' THEN ARRAY['DELETE', 'INSERT', 'REFERENCES', 'SELECT', 'UPDATE', 'ON COMMIT REFRESH',
                               'QUERY REWRITE', 'DEBUG', 'FLASHBACK']
        WHEN 'SEQUENCE' THEN ARRAY['ALTER', 'SELECT']
        ELSE ARRAY['EXECUTE', 'DEBUG'] END;
    FOREACH v_priv IN ARRAY v_privs LOOP
        IF v_priv IN ('ALL', 'ALL PRIVILEGES') THEN
            v_all := true;
        ELSIF NOT v_priv = ANY (v_valid) THEN
            CASE v_kind
                WHEN 'TABLE' THEN PERFORM sys.ora_raise('02224', 'EXECUTE privilege not allowed for tables');
                WHEN 'VIEW' THEN PERFORM sys.ora_raise('02204', 'ALTER, INDEX and EXECUTE not allowed for views');
                WHEN 'SEQUENCE' THEN PERFORM sys.ora_raise('02205', 'only SELECT and ALTER privileges are valid for sequences');
                ELSE PERFORM sys.ora_raise('02225', 'only EXECUTE and DEBUG privileges are valid for procedures');
            END CASE;
        END IF;
    END LOOP;
    v_set := CASE WHEN v_all THEN v_valid ELSE v_privs END;
    FOREACH v_priv IN ARRAY v_set LOOP
        IF (v_kind IN ('TABLE', 'VIEW') AND v_priv IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'REFERENCES'))
           OR (v_kind = 'SEQUENCE' AND v_priv = 'SELECT')
           OR (v_kind IN ('PACKAGE', 'PROCEDURE') AND v_priv = 'EXECUTE') THEN
            v_pg := v_pg || v_priv;
        ELSE
            v_recorded := v_recorded || v_priv;
        END IF;
    END LOOP;
    IF v_grant AND t[v_end - 2:v_end] = ARRAY['WITH', 'GRANT', 'OPTION'] THEN
        v_option := true;
    END IF;
    -- PostgreSQL's part, with the grantor's right and the grantees checked there.
    IF cardinality(v_pg) > 0 THEN
        v_tokens := ARRAY[t[1]];
        FOR n IN 1 .. cardinality(v_pg) LOOP
            IF n > 1 THEN
                v_tokens := v_tokens || ','::text;
            END IF;
            v_tokens := v_tokens || v_pg[n];
        END LOOP;
        PERFORM sys.ora_object_grant_pg(v_tokens || t[v_on:]);
    END IF;
    IF cardinality(v_recorded) = 0 THEN
        RETURN;
    END IF;
    -- The recorded-only part: the grantor's right as for the others.
    IF NOT (v_caller = v_owner OR sys.ora_is_superuser(v_caller) OR sys.ora_has_priv('GRANT ANY OBJECT PRIVILEGE')
            OR (v_grant AND NOT EXISTS (
                    SELECT FROM unnest(v_recorded) r(p)
                     WHERE NOT EXISTS (SELECT FROM sys.ora_object_privilege x
                                        WHERE x.classid = v_classid AND x.objid = v_objid AND x.privilege = r.p
                                          AND x.grantable AND x.grantee = (SELECT oid FROM pg_roles WHERE rolname = v_caller)))))
    THEN
        PERFORM sys.ora_raise('01031', 'insufficient privileges', '42501');
    END IF;
    i := v_sep + 1;
    WHILE i <= v_end LOOP
        EXIT WHEN t[i] = 'WITH' OR t[i] = 'CASCADE';
        IF t[i] = 'PUBLIC' THEN
            v_grantees := v_grantees || 0::oid;
        ELSIF t[i] <> ',' THEN
            v_role := lower(sys.ora_ident(t[i]));
            IF v_role IS NULL OR NOT (sys.ora_is_user(v_role) OR sys.ora_is_role(v_role)) THEN
                PERFORM sys.ora_raise('01917', format('user or role ''%s'' does not exist', coalesce(sys.ora_ident(t[i]), t[i])));
            END IF;
            v_grantees := v_grantees || (SELECT oid FROM pg_roles WHERE rolname = v_role);
        END IF;
        i := i + 1;
    END LOOP;
    IF v_grant THEN
        -- A user catalog table takes no ON CONFLICT: what is held already keeps its row (and
        -- gains the grant option when this grant gives it).
        UPDATE sys.ora_object_privilege x SET grantable = true
         WHERE v_option AND x.classid = v_classid AND x.objid = v_objid AND x.grantee = ANY (v_grantees)
           AND x.privilege = ANY (v_recorded);
        INSERT INTO sys.ora_object_privilege (classid, objid, owner, object_name, grantee, grantor, privilege, grantable)
        -- A superuser's grant is the owner's, as PostgreSQL records it.
        SELECT v_classid, v_objid, upper(v_owner), upper(v_object), g,
               (SELECT oid FROM pg_roles
                 WHERE rolname = CASE WHEN sys.ora_is_superuser(v_caller) THEN v_owner ELSE v_caller END),
               p, v_option
          FROM unnest(v_grantees) g, unnest(v_recorded) p
         WHERE NOT EXISTS (SELECT FROM sys.ora_object_privilege x
                            WHERE x.classid = v_classid AND x.objid = v_objid AND x.grantee = g AND x.privilege = p);
    ELSE
        IF NOT v_all AND EXISTS (
                SELECT FROM unnest(v_grantees) g, unnest(v_recorded) p
                 WHERE NOT EXISTS (SELECT FROM sys.ora_object_privilege x
                                    WHERE x.classid = v_classid AND x.objid = v_objid AND x.grantee = g AND x.privilege = p)) THEN
            PERFORM sys.ora_raise('01927', 'cannot REVOKE privileges you did not grant');
        END IF;
        DELETE FROM sys.ora_object_privilege x
         WHERE x.classid = v_classid AND x.objid = v_objid AND x.grantee = ANY (v_grantees) AND x.privilege = ANY (v_recorded);
    END IF;
END
$$;
REVOKE ALL ON FUNCTION sys.ora_object_grant(text[]), sys.ora_object_grant_pg(text[]),
    sys.ora_object_right_held(text[], text) FROM PUBLIC;

-- An owner's definer-rights routine may grant on its objects (it calls the object grant with the
-- owner's rights, not through sys.ora_ddl): PostgreSQL's part runs with that caller's rights, and
-- PostgreSQL's own GRANT decides; the catalog takes rows only for objects the caller owns, as the
-- caller's grants.
GRANT EXECUTE ON FUNCTION sys.ora_object_grant_pg(text[]) TO PUBLIC;

CREATE FUNCTION sys.ora_object_owned_by_current(p_classid oid, p_objid oid) RETURNS boolean
LANGUAGE sql STABLE
RETURN (SELECT oid FROM pg_roles WHERE rolname = current_user) =
       CASE p_classid WHEN 'pg_class'::regclass::oid THEN (SELECT relowner FROM pg_class WHERE oid = p_objid)
                      WHEN 'pg_proc'::regclass::oid THEN (SELECT proowner FROM pg_proc WHERE oid = p_objid)
                      WHEN 'pg_namespace'::regclass::oid THEN (SELECT nspowner FROM pg_namespace WHERE oid = p_objid) END;

ALTER TABLE sys.ora_object_privilege ENABLE ROW LEVEL SECURITY;
CREATE POLICY ora_object_privilege_owner ON sys.ora_object_privilege
    USING (sys.ora_object_owned_by_current(classid, objid))
    WITH CHECK (sys.ora_object_owned_by_current(classid, objid)
                AND grantor = (SELECT oid FROM pg_roles WHERE rolname = current_user));
GRANT SELECT, INSERT, UPDATE, DELETE ON sys.ora_object_privilege TO PUBLIC;

-- Dictionary state that only emulated DDL writes: no part of a user's transaction (the driver's
-- write check passes over user catalog tables).
ALTER TABLE sys.ora_object_privilege SET (user_catalog_table = true);
