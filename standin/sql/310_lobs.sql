-- LOBs as the stand-in keeps them: CLOB is text, BLOB bytea (the types' mapping).
-- A new LOB is an empty value, not NULL, as Oracle's EMPTY_CLOB()/EMPTY_BLOB() give
-- it; the client writes the value through a locator that names the row (TLOBLocator).
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.empty_clob() RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN '';
CREATE FUNCTION sys.empty_blob() RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE RETURN '\x'::bytea;
GRANT EXECUTE ON FUNCTION sys.empty_clob(), sys.empty_blob() TO PUBLIC;
