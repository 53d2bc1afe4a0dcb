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
