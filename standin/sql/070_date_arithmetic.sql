-- Oracle's date arithmetic in days. An Oracle DATE is timestamp(0) here, and Oracle adds and
-- subtracts days (also fractions of a day, to the second) where PostgreSQL wants intervals:
--   date + n, n + date, date - n  -> the date n days later / earlier, rounded to the second
--   date - date                   -> the NUMBER of days between them, fractional
-- and its division of integers is exact (1/24 is an hour, not 0). The sys schema comes before
-- orafce's and pg_catalog on every session's search path, so these operators win there:
-- sys.-(timestamp, timestamp) hides PostgreSQL's interval form, and the oracle.date forms hide
-- orafce's (whose difference is a double and whose sums keep fractions of a second).
-- timestamptz is Oracle's TIMESTAMP WITH TIME ZONE (SYSTIMESTAMP): a difference of two of them
-- stays an interval, as in Oracle; adding days to one gives a DATE, as in Oracle.
-- Interval arithmetic (d + interval '1' hour) and PostgreSQL's date +/- integer stay as they are.
--
-- The bodies are SQL-standard ones, bound now to pg_catalog's operators, so that they neither
-- recurse into these operators nor depend on the caller's search path; they stay inlinable.
SET search_path = pg_catalog;

-- timestamp +/- days
CREATE FUNCTION sys.ora_date_add(d timestamp, days numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN d + round(days * 86400) * interval '1 second';
CREATE FUNCTION sys.ora_date_add(days numeric, d timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN d + round(days * 86400) * interval '1 second';
CREATE FUNCTION sys.ora_date_sub(d timestamp, days numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN d - round(days * 86400) * interval '1 second';

-- The days between two dates, exact (to the microsecond) and without trailing zeros.
CREATE FUNCTION sys.ora_date_diff(a timestamp, b timestamp) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN trim_scale(extract(epoch FROM a - b) / 86400);

-- A DATE against a TIMESTAMP WITH TIME ZONE: the days between them, as Oracle gives for a
-- DATE minus a TIMESTAMP converted to DATE.
CREATE FUNCTION sys.ora_date_diff(a timestamp, b timestamptz) RETURNS numeric
    LANGUAGE sql STABLE STRICT PARALLEL SAFE
    RETURN trim_scale(extract(epoch FROM a - b::timestamp) / 86400);
CREATE FUNCTION sys.ora_date_diff(a timestamptz, b timestamp) RETURNS numeric
    LANGUAGE sql STABLE STRICT PARALLEL SAFE
    RETURN trim_scale(extract(epoch FROM a::timestamp - b) / 86400);

-- Exact division of integers, as Oracle's NUMBER divides.
CREATE FUNCTION sys.ora_divide(a integer, b integer) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN trim_scale(a::numeric / b::numeric);
CREATE FUNCTION sys.ora_divide(a bigint, b bigint) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN trim_scale(a::numeric / b::numeric);
CREATE FUNCTION sys.ora_divide(a integer, b bigint) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN trim_scale(a::numeric / b::numeric);
CREATE FUNCTION sys.ora_divide(a bigint, b integer) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN trim_scale(a::numeric / b::numeric);

SET search_path = sys, oracle, public, pg_catalog;

-- The same for orafce's DATE (what its TO_DATE returns): its difference a NUMBER too.
CREATE FUNCTION sys.ora_date_diff(a oracle.date, b oracle.date) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN sys.ora_date_diff(a::timestamp, b::timestamp);

-- The operators; a TIMESTAMP WITH TIME ZONE counts in the session's time zone. A day count written as an integer needs forms of its own: a timestamp is
-- also an orafce DATE, so timestamp + integer would match orafce's oracle.date + integer as
-- well as our timestamp + numeric, and PostgreSQL could not choose.
DO $$
DECLARE
    d text;
    n text;
BEGIN
    FOREACH d IN ARRAY ARRAY['timestamp', 'oracle.date', 'timestamptz'] LOOP
        FOREACH n IN ARRAY ARRAY['smallint', 'integer', 'bigint', 'numeric'] LOOP
            IF d <> 'timestamp' OR n <> 'numeric' THEN
                EXECUTE format('CREATE FUNCTION sys.ora_date_add(d %1$s, days %2$s) RETURNS timestamp
                                    LANGUAGE sql %3$s STRICT PARALLEL SAFE RETURN sys.ora_date_add(d::timestamp, days::numeric)',
                               d, n, CASE d WHEN 'timestamptz' THEN 'STABLE' ELSE 'IMMUTABLE' END);
                EXECUTE format('CREATE FUNCTION sys.ora_date_add(days %2$s, d %1$s) RETURNS timestamp
                                    LANGUAGE sql %3$s STRICT PARALLEL SAFE RETURN sys.ora_date_add(d::timestamp, days::numeric)',
                               d, n, CASE d WHEN 'timestamptz' THEN 'STABLE' ELSE 'IMMUTABLE' END);
                EXECUTE format('CREATE FUNCTION sys.ora_date_sub(d %1$s, days %2$s) RETURNS timestamp
                                    LANGUAGE sql %3$s STRICT PARALLEL SAFE RETURN sys.ora_date_sub(d::timestamp, days::numeric)',
                               d, n, CASE d WHEN 'timestamptz' THEN 'STABLE' ELSE 'IMMUTABLE' END);
            END IF;
            EXECUTE format('CREATE OPERATOR sys.+ (LEFTARG = %s, RIGHTARG = %s, FUNCTION = sys.ora_date_add)', d, n);
            EXECUTE format('CREATE OPERATOR sys.+ (LEFTARG = %s, RIGHTARG = %s, FUNCTION = sys.ora_date_add)', n, d);
            EXECUTE format('CREATE OPERATOR sys.- (LEFTARG = %s, RIGHTARG = %s, FUNCTION = sys.ora_date_sub)', d, n);
        END LOOP;
    END LOOP;
END
$$;

CREATE OPERATOR sys.- (LEFTARG = timestamp, RIGHTARG = timestamp, FUNCTION = sys.ora_date_diff);
CREATE OPERATOR sys.- (LEFTARG = oracle.date, RIGHTARG = oracle.date, FUNCTION = sys.ora_date_diff);
CREATE OPERATOR sys.- (LEFTARG = timestamp, RIGHTARG = timestamptz, FUNCTION = sys.ora_date_diff);
CREATE OPERATOR sys.- (LEFTARG = timestamptz, RIGHTARG = timestamp, FUNCTION = sys.ora_date_diff);

CREATE OPERATOR sys./ (LEFTARG = integer, RIGHTARG = integer, FUNCTION = sys.ora_divide);
CREATE OPERATOR sys./ (LEFTARG = bigint, RIGHTARG = bigint, FUNCTION = sys.ora_divide);
CREATE OPERATOR sys./ (LEFTARG = integer, RIGHTARG = bigint, FUNCTION = sys.ora_divide);
CREATE OPERATOR sys./ (LEFTARG = bigint, RIGHTARG = integer, FUNCTION = sys.ora_divide);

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

-- SYSDATE: the statement's time in whole seconds, cut off as Oracle's clock shows them
-- (statement_timestamp()::timestamp(0) rounds, up to half a second ahead). The translator
-- writes SYSDATE as this call, and the job queue keeps its times by it; being SQL, it is
-- inlined into the statement.
CREATE FUNCTION sys.ora_sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT date_trunc('second', statement_timestamp())::timestamp(0)
$$;
GRANT EXECUTE ON FUNCTION sys.ora_sysdate() TO PUBLIC;
