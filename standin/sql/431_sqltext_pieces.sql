-- V$SQLTEXT and V$SQLTEXT_WITH_NEWLINES read by hash value: one pass over the statement
-- statistics splits this database's statements into their pieces, and the hash filter
-- picks from them. (Listing every statement's hash first and then looking one text up
-- read the statistics twice for each statement asked for.)
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.ora_sql_text_pieces(p_newlines boolean)
RETURNS TABLE (hash_value bigint, piece integer, sql_text text, statement text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    WITH running AS (
        -- As V$SQL: a running statement's text first.
        SELECT DISTINCT ON (1) sys.ora_sql_hash(a.query_id, a.query) AS h, a.query AS q
          FROM pg_stat_activity a
         WHERE a.datname = current_database() AND a.state = 'active' AND a.query <> ''
         ORDER BY 1, a.query),
    done AS (
        SELECT s.queryid & 4294967295 AS h, min(s.query) AS q
          FROM pgss.pg_stat_statements(true) s
         WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
         GROUP BY 1),
    texts AS (
        SELECT coalesce(r.h, d.h) AS h, coalesce(r.q, d.q) AS q
          FROM running r FULL JOIN done d ON d.h = r.h),
    shown AS (
        SELECT t.h, CASE WHEN p_newlines THEN t.q ELSE translate(t.q, E'\n\r\t', '   ') END AS q, t.q AS original
          FROM texts t
         WHERE t.q IS NOT NULL AND t.q <> '')
    SELECT s.h, p, substr(s.q, p * 64 + 1, 64), s.original
      FROM shown s CROSS JOIN LATERAL generate_series(0, (length(s.q) - 1) / 64) AS p;
END
$$;

CREATE OR REPLACE VIEW sys."v$sqltext_with_newlines" AS
SELECT sys.ora_addr(9, t.hash_value)          AS address,
       t.hash_value,
       sys.ora_command_type(t.statement)      AS command_type,
       t.piece,
       t.sql_text::varchar(64)                AS sql_text
  FROM sys.ora_sql_text_pieces(true) t;

CREATE OR REPLACE VIEW sys."v$sqltext" AS
SELECT sys.ora_addr(9, t.hash_value)          AS address,
       t.hash_value,
       sys.ora_command_type(t.statement)      AS command_type,
       t.piece,
       t.sql_text::varchar(64)                AS sql_text
  FROM sys.ora_sql_text_pieces(false) t;
