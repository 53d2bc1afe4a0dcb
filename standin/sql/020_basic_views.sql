-- DUAL, the version and the users and roles of the instance.
SET search_path = sys, oracle, public, pg_catalog;

-- RAW values are kept and shown as upper-case hex text (bytea where a column
-- holds binary data); RAWTOHEX and HEXTORAW take both.
CREATE FUNCTION sys.rawtohex(p_raw text) RETURNS varchar
LANGUAGE sql IMMUTABLE STRICT RETURN upper(p_raw);
CREATE FUNCTION sys.rawtohex(p_raw bytea) RETURNS varchar
LANGUAGE sql IMMUTABLE STRICT RETURN upper(encode(p_raw, 'hex'));
CREATE FUNCTION sys.hextoraw(p_hex text) RETURNS bytea
LANGUAGE sql IMMUTABLE STRICT RETURN decode(p_hex, 'hex');

CREATE VIEW sys.dual AS SELECT 'X'::varchar(1) AS dummy;

CREATE VIEW sys."v$version" AS
SELECT banner::varchar(64) AS banner
  FROM (VALUES
    (1, 'Oracle Database 10g Release 10.2.0.1.0 - Production (stand-in)'),
    (2, 'PL/SQL Release 10.2.0.1.0 - Production'),
    (3, 'CORE	10.2.0.1.0	Production'),
    (4, 'TNS for Linux: Version 10.2.0.1.0 - Production'),
    (5, 'NLSRTL Version 10.2.0.1.0 - Production'),
    (6, 'Stand-in server: ' || split_part(version(), ',', 1))) AS v(n, banner)
 ORDER BY n;
COMMENT ON VIEW sys."v$version" IS 'Oracle-style banner of the stand-in; the last row names the real server';

-- A user's id as Oracle shows it: SYS's is 0, and so is the instance's superuser's (the
-- server's own work), everyone else's is the role's oid. Every view showing a user id
-- (USER_ID, USER#, SCHEMA#, OWNER#, PARSING_USER_ID, OWNERID) and the translator's UID
-- go through this, so that their joins agree.
CREATE FUNCTION sys.ora_user_id(p_role oid) RETURNS bigint
LANGUAGE sql STABLE PARALLEL SAFE
RETURN CASE WHEN EXISTS (SELECT FROM pg_catalog.pg_roles r
                          WHERE r.oid = p_role AND (r.rolname = 'sys' OR r.rolsuper))
            THEN 0 ELSE p_role::bigint END;
GRANT EXECUTE ON FUNCTION sys.ora_user_id(oid) TO PUBLIC;

-- Oracle users: members of ora_user.
CREATE VIEW sys.dba_users AS
SELECT upper(r.rolname)::varchar(30)                                    AS username,
       sys.ora_user_id(r.oid)                                           AS user_id,
       NULL::varchar(30)                                                AS password,
       (CASE WHEN r.rolvaliduntil < now() AND sys.ora_role_setting(r.oid, 'tavo.lock_date') IS NOT NULL
             THEN 'EXPIRED & LOCKED'
             WHEN r.rolvaliduntil < now() THEN 'EXPIRED'
             WHEN sys.ora_role_setting(r.oid, 'tavo.lock_date') IS NOT NULL THEN 'LOCKED'
             ELSE 'OPEN' END)::varchar(32)                              AS account_status,
       sys.ora_role_setting(r.oid, 'tavo.lock_date')::timestamp(0)      AS lock_date,
       r.rolvaliduntil::timestamp(0)                                    AS expiry_date,
       coalesce(sys.ora_role_setting(r.oid, 'tavo.default_tablespace'), 'USERS')::varchar(30)  AS default_tablespace,
       coalesce(sys.ora_role_setting(r.oid, 'tavo.temporary_tablespace'), 'TEMP')::varchar(30) AS temporary_tablespace,
       coalesce(sys.ora_role_setting(r.oid, 'tavo.created'), '2000-01-01 00:00:00')::timestamp(0) AS created,
       coalesce(sys.ora_role_setting(r.oid, 'tavo.profile'), 'DEFAULT')::varchar(30) AS profile,
       'DEFAULT_CONSUMER_GROUP'::varchar(30)                            AS initial_rsrc_consumer_group,
       NULL::varchar(4000)                                              AS external_name
  FROM pg_roles r
 WHERE sys.ora_is_user(r.rolname);

CREATE VIEW sys.all_users AS
SELECT username, user_id, created FROM sys.dba_users;

CREATE VIEW sys.user_users AS
SELECT username, user_id, account_status, lock_date, expiry_date, default_tablespace,
       temporary_tablespace, created, initial_rsrc_consumer_group, external_name
  FROM sys.dba_users
 WHERE username = upper(session_user);

CREATE VIEW sys.dba_roles AS
SELECT upper(r.rolname)::varchar(30) AS role,
       'NO'::varchar(8)              AS password_required
  FROM pg_roles r
 WHERE sys.ora_is_role(r.rolname);

-- Role grants: memberships in Oracle roles (not the markers, privileges or SYSDBA).
CREATE VIEW sys.dba_role_privs AS
SELECT upper(u.rolname)::varchar(30)                          AS grantee,
       upper(g.rolname)::varchar(30)                          AS granted_role,
       (CASE WHEN m.admin_option THEN 'YES' ELSE 'NO' END)::varchar(3) AS admin_option,
       'YES'::varchar(3)                                      AS default_role
  FROM pg_auth_members m
  JOIN pg_roles g ON g.oid = m.roleid
  JOIN pg_roles u ON u.oid = m.member
 WHERE sys.ora_is_role(g.rolname);

CREATE VIEW sys.user_role_privs AS
SELECT grantee AS username, granted_role, admin_option, default_role, 'NO'::varchar(3) AS os_granted
  FROM sys.dba_role_privs
 WHERE grantee = upper(session_user);

-- System privileges: memberships in the ora_priv_* roles.
CREATE VIEW sys.dba_sys_privs AS
SELECT upper(u.rolname)::varchar(30)                          AS grantee,
       p.name::varchar(40)                                    AS privilege,
       (CASE WHEN m.admin_option THEN 'YES' ELSE 'NO' END)::varchar(3) AS admin_option
  FROM pg_auth_members m
  JOIN pg_roles pr ON pr.oid = m.roleid
  JOIN sys.system_privilege_map p ON pr.rolname = sys.ora_priv_role(p.name)
  JOIN pg_roles u ON u.oid = m.member;
COMMENT ON VIEW sys.dba_sys_privs IS 'System privileges are the cluster roles ora_priv_*; a grant is a membership';

CREATE VIEW sys.user_sys_privs AS
SELECT grantee AS username, privilege, admin_option
  FROM sys.dba_sys_privs
 WHERE grantee = upper(session_user);

-- Privileges of the current session (through roles too). SYSDBA sessions hold all.
CREATE VIEW sys.session_privs AS
SELECT p.name::varchar(40) AS privilege
  FROM sys.system_privilege_map p
 WHERE p.name NOT IN ('SYSDBA', 'SYSOPER')
   AND sys.ora_has_priv(p.name, sys.ora_caller());

CREATE VIEW sys.session_roles AS
SELECT upper(r.rolname)::varchar(30) AS role
  FROM pg_roles r
 WHERE sys.ora_is_role(r.rolname) AND pg_has_role(sys.ora_caller(), r.oid, 'MEMBER')
   AND NOT sys.ora_is_superuser(sys.ora_caller());

GRANT SELECT ON sys.dual, sys."v$version", sys.all_users, sys.user_users, sys.user_role_privs,
                sys.user_sys_privs, sys.session_privs, sys.session_roles TO PUBLIC;
-- The DBA_ views: Oracle grants them to SELECT_CATALOG_ROLE (and DBA through it).
GRANT SELECT ON sys.dba_users, sys.dba_roles, sys.dba_role_privs, sys.dba_sys_privs TO select_catalog_role,
                ora_priv_select_any_dictionary;
