-- NVL of text. orafce's NVL has an anyelement form and numeric ones, so PostgreSQL cannot
-- choose among them for two untyped literals: nvl(NULL, 'x'), or nvl('', 'x') once '' is
-- NULL. The translator types the plain cases itself; this form settles the rest (a NULL
-- that comes out of an inner expression, Oracle text that reaches the server some other way):
-- an untyped argument prefers the string form, and typed ones that are no strings still go
-- to orafce's forms, as text is no implicit conversion target for them.
SET search_path = pg_catalog;

CREATE FUNCTION sys.nvl(a text, b text) RETURNS text
    LANGUAGE sql IMMUTABLE PARALLEL SAFE
    RETURN coalesce(a, b);
GRANT EXECUTE ON FUNCTION sys.nvl(text, text) TO PUBLIC;
