-- ALL_ARGUMENTS: the arguments of standalone procedures and functions and of the
-- members of packages, read from the PostgreSQL signatures the units were made
-- into. A function's result is the nameless OUT row at position 0; a procedure
-- without arguments has one nameless IN row. Hoisted local subprograms (names
-- with "$") are the units' own business and stay out. A routine's rows are seen
-- by whoever sees the routine (or its package) in ALL_OBJECTS.
SET search_path = pg_catalog;

-- Oracle's name of an argument's PostgreSQL type.
CREATE FUNCTION sys.ora_argument_type(p_type oid) RETURNS varchar
LANGUAGE sql STABLE AS $$
SELECT (CASE WHEN t.typname IN ('varchar', 'varchar2', 'nvarchar2', 'text') THEN 'VARCHAR2'
             WHEN t.typname = 'bpchar' THEN 'CHAR'
             WHEN t.typname IN ('numeric', 'number', 'int2', 'int4', 'int8') THEN 'NUMBER'
             WHEN t.typname IN ('float4', 'float8') THEN 'FLOAT'
             WHEN t.typname IN ('timestamp', 'date') THEN 'DATE'
             WHEN t.typname IN ('clob', 'nclob') THEN 'CLOB'
             WHEN t.typname IN ('blob', 'bytea') THEN 'BLOB'
             WHEN t.typname = 'raw' THEN 'RAW'
             WHEN t.typname = 'refcursor' THEN 'REF CURSOR'
             WHEN t.typname = 'bool' THEN 'PL/SQL BOOLEAN'
             WHEN t.typname = 'timestamptz' THEN 'TIMESTAMP WITH TIME ZONE'
             WHEN t.typtype = 'c' THEN 'PL/SQL RECORD'
             WHEN t.typcategory = 'A' THEN 'TABLE'
             ELSE upper(t.typname) END)::varchar(30)
  FROM pg_type t WHERE t.oid = p_type
$$;

-- PostgreSQL keeps an OUT argument of a unit as INOUT (a procedure's OUT
-- arguments come back as the CALL's row): the unit's source tells which it was.
-- NULL when the source does not say (the routine was not made from PL/SQL).
CREATE FUNCTION sys.ora_argument_declared_mode(p_owner varchar, p_package varchar, p_routine varchar,
                                               p_argument varchar) RETURNS varchar
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_source text;
    v_m text[];
BEGIN
    SELECT u.source INTO v_source FROM sys.ora_unit u
     WHERE upper(u.owner::text) = p_owner AND u.name = coalesce(p_package, p_routine)
       AND u.type IN ('PROCEDURE', 'FUNCTION', 'PACKAGE')
     ORDER BY (u.type = 'PACKAGE') DESC LIMIT 1;
    IF v_source IS NULL OR p_argument IS NULL THEN
        RETURN NULL;
    END IF;
    -- the parameter list of the routine's heading
    v_m := regexp_match(v_source, '(?:procedure|function)\s+(?:"?\w+"?\s*\.\s*)?"?' || replace(p_routine, '$', '\$')
                                  || '"?\s*\(((?:[^()]|\([^()]*\))*)\)', 'i');
    IF v_m IS NULL THEN
        RETURN NULL;
    END IF;
    v_m := regexp_match(v_m[1], '(?:^|,)\s*"?' || replace(p_argument, '$', '\$') || '"?\s+(in\s+out|out)\M', 'i');
    IF v_m IS NULL THEN
        RETURN NULL;
    END IF;
    RETURN CASE WHEN v_m[1] ~* '^in' THEN 'IN/OUT' ELSE 'OUT' END;
END
$$;

CREATE VIEW sys.ora_routine_arguments AS
WITH routines AS (
    SELECT p.oid, p.prokind, p.prorettype, p.pronargs, p.proargnames, p.proargmodes,
           coalesce(p.proallargtypes, p.proargtypes::oid[]) AS argtypes,
           s.owner, upper(p.proname)::varchar(30) AS object_name, s.package
      FROM pg_proc p JOIN sys.ora_schemas s ON s.nspoid = p.pronamespace
     WHERE p.prokind IN ('f', 'p') AND strpos(p.proname, '$') = 0
       AND p.prorettype NOT IN ('trigger'::regtype, 'event_trigger'::regtype)
), args AS (
    SELECT r.oid, a.ord::integer AS position, upper(r.proargnames[a.ord])::varchar(30) AS argument_name,
           sys.ora_argument_type(a.type) AS data_type,
           (CASE coalesce(r.proargmodes[a.ord], 'i')
                 WHEN 'o' THEN 'OUT'
                 WHEN 'b' THEN coalesce(sys.ora_argument_declared_mode(r.owner, r.package, r.object_name,
                                                                      upper(r.proargnames[a.ord])), 'IN/OUT')
                 ELSE 'IN' END)::varchar(9) AS in_out,
           -- defaults belong to the input arguments, counted among them
           (CASE WHEN coalesce(r.proargmodes[a.ord], 'i') IN ('i', 'b', 'v')
                 THEN pg_get_function_arg_default(r.oid,
                          ((SELECT count(*) FROM unnest(r.proargmodes[1:a.ord]) m WHERE m IN ('i', 'b', 'v'))
                           + (CASE WHEN r.proargmodes IS NULL THEN a.ord ELSE 0 END))::integer) END) AS default_value
      FROM routines r CROSS JOIN LATERAL unnest(r.argtypes) WITH ORDINALITY AS a(type, ord)
     WHERE coalesce(r.proargmodes[a.ord], 'i') <> 't'
)
SELECT r.owner, r.object_name, r.package AS package_name, r.oid::bigint AS object_id,
       a.argument_name, a.position::bigint AS position, a.data_type, a.default_value, a.in_out
  FROM routines r JOIN args a ON a.oid = r.oid
UNION ALL
-- a function's result, unless its out arguments make up the result
SELECT r.owner, r.object_name, r.package, r.oid::bigint, NULL, 0, sys.ora_argument_type(r.prorettype), NULL, 'OUT'
  FROM routines r
 WHERE r.prokind = 'f' AND r.prorettype <> 'void'::regtype
   AND NOT coalesce('o' = ANY (r.proargmodes) OR 'b' = ANY (r.proargmodes), false)
UNION ALL
-- a procedure without arguments
SELECT r.owner, r.object_name, r.package, r.oid::bigint, NULL, 1, NULL, NULL, 'IN'
  FROM routines r
 WHERE (r.prokind = 'p' OR r.prorettype = 'void'::regtype) AND cardinality(r.argtypes) = 0;

CREATE VIEW sys.all_arguments AS
SELECT a.owner, a.object_name, a.package_name, a.object_id, NULL::varchar(40) AS overload, a.argument_name,
       a.position, a.position AS sequence, 0::bigint AS data_level, a.data_type, a.default_value, a.in_out
  FROM sys.ora_routine_arguments a
 WHERE EXISTS (SELECT FROM sys.all_objects o
                WHERE o.owner = a.owner
                  AND ((a.package_name IS NULL AND o.object_name = a.object_name
                        AND o.object_type IN ('PROCEDURE', 'FUNCTION'))
                       OR (o.object_name = a.package_name AND o.object_type = 'PACKAGE')));

CREATE VIEW sys.user_arguments AS
SELECT object_name, package_name, object_id, overload, argument_name, position, sequence, data_level, data_type,
       default_value, in_out
  FROM sys.all_arguments WHERE owner = upper(session_user);

GRANT SELECT ON sys.all_arguments, sys.user_arguments TO PUBLIC;
