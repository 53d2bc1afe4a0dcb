-- A NUMBER concatenated to text shows as Oracle writes it, not as PostgreSQL's numeric
-- text: no trailing zeros of the scale, no zero before the decimal point
-- ('n ' || 1.50 is "n 1.5", 'n ' || 0.5 is "n .5", 'n ' || 2.00 is "n 2"): through
-- sys.ora_number_text, TO_CHAR's form.
-- NULL is the empty string, as in sys.ora_concat.
CREATE FUNCTION sys.ora_concat(a text, b numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL
                ELSE pg_catalog.textcat(coalesce(a, ''), coalesce(sys.ora_number_text(b), '')) END
$$;
CREATE FUNCTION sys.ora_concat(a numeric, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL
                ELSE pg_catalog.textcat(coalesce(sys.ora_number_text(a), ''), coalesce(b, '')) END
$$;
-- An exact match on the numeric side: chosen over the text || anynonarray forms. The integer
-- types, which convert to numeric implicitly, get their own exact forms (as their text is
-- Oracle's already), or text || bigint would have two equal candidates.
CREATE OPERATOR sys.|| (LEFTARG = text, RIGHTARG = numeric, FUNCTION = sys.ora_concat);
CREATE OPERATOR sys.|| (LEFTARG = numeric, RIGHTARG = text, FUNCTION = sys.ora_concat);
GRANT EXECUTE ON FUNCTION sys.ora_concat(text, numeric), sys.ora_concat(numeric, text) TO PUBLIC;
DO $do$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['smallint', 'integer', 'bigint'] LOOP
        EXECUTE format($f$CREATE FUNCTION sys.ora_concat(a text, b %1$s) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a, ''), coalesce(b::text, '')) END
$b$$f$, t);
        EXECUTE format($f$CREATE FUNCTION sys.ora_concat(a %1$s, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a::text, ''), coalesce(b, '')) END
$b$$f$, t);
        EXECUTE format('CREATE OPERATOR sys.|| (LEFTARG = text, RIGHTARG = %1$s, FUNCTION = sys.ora_concat)', t);
        EXECUTE format('CREATE OPERATOR sys.|| (LEFTARG = %1$s, RIGHTARG = text, FUNCTION = sys.ora_concat)', t);
        EXECUTE format('GRANT EXECUTE ON FUNCTION sys.ora_concat(text, %1$s), sys.ora_concat(%1$s, text) TO PUBLIC', t);
    END LOOP;
END
$do$;
