-- Open cursors and statement text: V$OPEN_CURSOR, GV$OPEN_CURSOR, V$SQLTEXT,
-- V$SQLTEXT_WITH_NEWLINES.
SET search_path = sys, oracle, public, pg_catalog;

-- A session's open cursors are the statements tavo_ora has seen start and not yet end (a
-- DECLAREd cursor until it is closed), plus the session's current or last statement, as
-- Oracle keeps that cursor open too. SQL_TEXT holds the first 60 characters.
CREATE VIEW sys."v$open_cursor" AS
WITH c AS (
    SELECT k.pid, k.hash_value, k.sql_text FROM sys.ora_backend_cursors() k
    UNION ALL
    SELECT b.pid, b.last_hash, b.last_text
      FROM sys.ora_backend_state() b
     WHERE b.last_hash IS NOT NULL
       AND NOT EXISTS (SELECT FROM sys.ora_backend_cursors() k WHERE k.pid = b.pid AND k.hash_value = b.last_hash))
SELECT sys.ora_addr(5, a.pid)                       AS saddr,
       a.pid                                        AS sid,
       upper(a.usename)::varchar(30)                AS user_name,
       sys.ora_addr(9, c.hash_value)                AS address,
       c.hash_value                                 AS hash_value,
       c.sql_text::varchar(60)                      AS sql_text
  FROM c JOIN sys.ora_sessions_raw() a ON a.pid = c.pid
 WHERE a.usename IS NOT NULL;
COMMENT ON VIEW sys."v$open_cursor" IS 'Cursors sessions have open (kept by tavo_ora''s executor hooks) and each session''s current or last statement';

CREATE VIEW sys."gv$open_cursor" AS
SELECT 1::integer AS inst_id, c.* FROM sys."v$open_cursor" c;

-- Statement text in 64-character pieces, read by hash value: one pass over the statement
-- statistics splits this database's statements into their pieces, and the hash filter
-- picks from them. (Listing every statement's hash first and then looking one text up
-- read the statistics twice for each statement asked for.)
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

CREATE VIEW sys."v$sqltext_with_newlines" AS
SELECT sys.ora_addr(9, t.hash_value)          AS address,
       t.hash_value,
       sys.ora_command_type(t.statement)      AS command_type,
       t.piece,
       t.sql_text::varchar(64)                AS sql_text
  FROM sys.ora_sql_text_pieces(true) t;
COMMENT ON VIEW sys."v$sqltext_with_newlines" IS 'Text of V$SQL statements in 64-character pieces';

CREATE VIEW sys."v$sqltext" AS
SELECT sys.ora_addr(9, t.hash_value)          AS address,
       t.hash_value,
       sys.ora_command_type(t.statement)      AS command_type,
       t.piece,
       t.sql_text::varchar(64)                AS sql_text
  FROM sys.ora_sql_text_pieces(false) t;
COMMENT ON VIEW sys."v$sqltext" IS 'Text of V$SQL statements in 64-character pieces, line breaks and tabs as blanks';

GRANT SELECT ON sys."v$open_cursor", sys."gv$open_cursor", sys."v$sqltext_with_newlines", sys."v$sqltext" TO PUBLIC;
