-- Built-in functions whose Oracle meaning differs from PostgreSQL's where NULL meets
-- the empty string: Oracle's '' is NULL, so REPLACE with a NULL (or missing)
-- replacement removes the search text instead of giving NULL. The sys schema comes
-- before pg_catalog on every session's search path, so these win.
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.replace(p_text text, p_search text, p_replacement text DEFAULT NULL) RETURNS text
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$
    SELECT CASE WHEN p_search IS NULL OR p_search = '' THEN p_text
                ELSE pg_catalog.replace(p_text, p_search, coalesce(p_replacement, '')) END
$$;
GRANT EXECUTE ON FUNCTION sys.replace(text, text, text) TO PUBLIC;

-- DBMS_OUTPUT.PUT_LINE and PUT take VARCHAR2, and Oracle converts a NUMBER or DATE argument
-- implicitly (TO_CHAR, the session's NLS_DATE_FORMAT). PostgreSQL has no implicit cast from
-- numeric or timestamp to text, so orafce's text-only procedures need these companions.
-- TO_CHAR of a number drops the zero before the point, as Oracle's does (.25, -.5).
CREATE FUNCTION sys.ora_number_text(a numeric) RETURNS text
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
AS $$ SELECT regexp_replace(oracle.to_char(a), '^(-?)0\.', '\1.') $$;
GRANT EXECUTE ON FUNCTION sys.ora_number_text(numeric) TO PUBLIC;
CREATE FUNCTION dbms_output.put_line(a numeric) RETURNS void
    LANGUAGE sql VOLATILE
AS $$ SELECT dbms_output.put_line(sys.ora_number_text(a)) $$;
CREATE FUNCTION dbms_output.put_line(a timestamp) RETURNS void
    LANGUAGE sql VOLATILE
AS $$ SELECT dbms_output.put_line(oracle.to_char(a)) $$;
CREATE FUNCTION dbms_output.put(a numeric) RETURNS void
    LANGUAGE sql VOLATILE
AS $$ SELECT dbms_output.put(sys.ora_number_text(a)) $$;
CREATE FUNCTION dbms_output.put(a timestamp) RETURNS void
    LANGUAGE sql VOLATILE
AS $$ SELECT dbms_output.put(oracle.to_char(a)) $$;
GRANT EXECUTE ON FUNCTION dbms_output.put_line(numeric), dbms_output.put_line(timestamp),
    dbms_output.put(numeric), dbms_output.put(timestamp) TO PUBLIC;

-- INSTR with NUMBER position and occurrence (a PL/SQL NUMBER variable): Oracle takes their whole
-- part; orafce's take integers only.
CREATE FUNCTION sys.instr(str text, patt text, start numeric) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN oracle.instr(str, patt, trunc(start)::integer);
CREATE FUNCTION sys.instr(str text, patt text, start numeric, nth numeric) RETURNS integer
LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN oracle.instr(str, patt, trunc(start)::integer, trunc(nth)::integer);
GRANT EXECUTE ON FUNCTION sys.instr(text, text, numeric), sys.instr(text, text, numeric, numeric) TO PUBLIC;
