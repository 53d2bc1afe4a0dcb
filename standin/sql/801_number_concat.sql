-- A NUMBER concatenated to text shows as Oracle writes it, not as PostgreSQL's numeric
-- text: no trailing zeros of the scale, no zero before the decimal point
-- ('n ' || 1.50 is "n 1.5", 'n ' || 0.5 is "n .5", 'n ' || 2.00 is "n 2"): through
-- sys.ora_number_text, TO_CHAR's form.
-- NULL is the empty string, as in sys.ora_concat.
CREATE OR REPLACE FUNCTION sys.ora_concat(a text, b numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL
                ELSE pg_catalog.textcat(coalesce(a, ''), coalesce(sys.ora_number_text(b), '')) END
$$;
CREATE OR REPLACE FUNCTION sys.ora_concat(a numeric, b text) RETURNS text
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
CREATE OR REPLACE FUNCTION sys.ora_concat(a text, b smallint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a, ''), coalesce(b::text, '')) END
$$;
CREATE OR REPLACE FUNCTION sys.ora_concat(a smallint, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a::text, ''), coalesce(b, '')) END
$$;
CREATE OPERATOR sys.|| (LEFTARG = text, RIGHTARG = smallint, FUNCTION = sys.ora_concat);
CREATE OPERATOR sys.|| (LEFTARG = smallint, RIGHTARG = text, FUNCTION = sys.ora_concat);
GRANT EXECUTE ON FUNCTION sys.ora_concat(text, smallint), sys.ora_concat(smallint, text) TO PUBLIC;
CREATE OR REPLACE FUNCTION sys.ora_concat(a text, b integer) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a, ''), coalesce(b::text, '')) END
$$;
CREATE OR REPLACE FUNCTION sys.ora_concat(a integer, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a::text, ''), coalesce(b, '')) END
$$;
CREATE OPERATOR sys.|| (LEFTARG = text, RIGHTARG = integer, FUNCTION = sys.ora_concat);
CREATE OPERATOR sys.|| (LEFTARG = integer, RIGHTARG = text, FUNCTION = sys.ora_concat);
GRANT EXECUTE ON FUNCTION sys.ora_concat(text, integer), sys.ora_concat(integer, text) TO PUBLIC;
CREATE OR REPLACE FUNCTION sys.ora_concat(a text, b bigint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a, ''), coalesce(b::text, '')) END
$$;
CREATE OR REPLACE FUNCTION sys.ora_concat(a bigint, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE pg_catalog.textcat(coalesce(a::text, ''), coalesce(b, '')) END
$$;
CREATE OPERATOR sys.|| (LEFTARG = text, RIGHTARG = bigint, FUNCTION = sys.ora_concat);
CREATE OPERATOR sys.|| (LEFTARG = bigint, RIGHTARG = text, FUNCTION = sys.ora_concat);
GRANT EXECUTE ON FUNCTION sys.ora_concat(text, bigint), sys.ora_concat(bigint, text) TO PUBLIC;
