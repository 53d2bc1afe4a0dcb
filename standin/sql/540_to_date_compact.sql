-- Oracle's TO_DATE reads a date whose day, month and year stand without the
-- separators of the format ('12032015' and '12032015 14:05:00' under
-- 'DD.MM.YYYY HH24:MI:SS'), since each of those elements has a fixed width.
-- PostgreSQL's to_timestamp takes the first digits as one number there. The
-- sys schema comes before orafce's on every session's search path, so this
-- form is the one unqualified calls reach; any other text goes to orafce's
-- as it is.
SET search_path = pg_catalog;

CREATE FUNCTION sys.to_date(p_text text, p_format text) RETURNS oracle.date
LANGUAGE sql IMMUTABLE STRICT
RETURN oracle.to_date(
    CASE WHEN upper(p_format) LIKE 'DD.MM.YYYY%' AND p_text ~ '^\s*\d{8}(\s|$)'
         THEN regexp_replace(p_text, '^(\s*)(\d{2})(\d{2})(\d{4})', '\1\2.\3.\4')
         ELSE p_text END,
    p_format);
GRANT EXECUTE ON FUNCTION sys.to_date(text, text) TO PUBLIC;
