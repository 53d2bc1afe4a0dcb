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

-- Statement text in 64-character pieces. Only the statements a hash filter names are
-- read: the hashes come first, and the text of each is looked up on its own.
CREATE FUNCTION sys.ora_sql_hashes() RETURNS TABLE (hash_value bigint)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT sys.ora_sql_hash(s.queryid, NULL)
      FROM pgss.pg_stat_statements(false) s
     WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
    UNION
    SELECT sys.ora_sql_hash(a.query_id, a.query)
      FROM pg_stat_activity a
     WHERE a.datname = current_database() AND a.state = 'active' AND a.query <> '';
END
$$;

CREATE FUNCTION sys.ora_sql_pieces(p_hash bigint, p_newlines boolean)
RETURNS TABLE (piece integer, sql_text text, command_type integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_text text;
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    -- As V$SQL: a running statement's text first.
    SELECT a.query INTO v_text
      FROM pg_stat_activity a
     WHERE a.datname = current_database() AND a.state = 'active' AND a.query <> ''
       AND sys.ora_sql_hash(a.query_id, a.query) = p_hash
     LIMIT 1;
    IF v_text IS NULL THEN
        SELECT min(s.query) INTO v_text
          FROM pgss.pg_stat_statements(true) s
         WHERE s.dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
           AND s.queryid & 4294967295 = p_hash;
    END IF;
    IF v_text IS NULL OR v_text = '' THEN
        RETURN;
    END IF;
    IF NOT p_newlines THEN
        v_text := translate(v_text, E'\n\r\t', '   ');
    END IF;
    RETURN QUERY
    SELECT p, substr(v_text, p * 64 + 1, 64), sys.ora_command_type(v_text)
      FROM generate_series(0, (length(v_text) - 1) / 64) AS p;
END
$$;

CREATE VIEW sys."v$sqltext_with_newlines" AS
SELECT sys.ora_addr(9, h.hash_value)   AS address,
       h.hash_value,
       p.command_type,
       p.piece,
       p.sql_text::varchar(64)          AS sql_text
  FROM sys.ora_sql_hashes() h
 CROSS JOIN LATERAL sys.ora_sql_pieces(h.hash_value, true) p;
COMMENT ON VIEW sys."v$sqltext_with_newlines" IS 'Text of V$SQL statements in 64-character pieces';

CREATE VIEW sys."v$sqltext" AS
SELECT sys.ora_addr(9, h.hash_value)   AS address,
       h.hash_value,
       p.command_type,
       p.piece,
       p.sql_text::varchar(64)          AS sql_text
  FROM sys.ora_sql_hashes() h
 CROSS JOIN LATERAL sys.ora_sql_pieces(h.hash_value, false) p;
COMMENT ON VIEW sys."v$sqltext" IS 'Text of V$SQL statements in 64-character pieces, line breaks and tabs as blanks';

GRANT SELECT ON sys."v$open_cursor", sys."gv$open_cursor", sys."v$sqltext_with_newlines", sys."v$sqltext" TO PUBLIC;
