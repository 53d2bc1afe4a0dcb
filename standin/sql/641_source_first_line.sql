-- ALL_SOURCE's first line names the unit without its owner, as Oracle keeps it:
-- "CREATE PROCEDURE DARV.P1 ..." reads back "PROCEDURE P1 ...". The catalog keeps
-- the statement's own text (recompiles use it); only the view leaves the owner out.
CREATE OR REPLACE VIEW sys.dba_source AS
SELECT upper(u.owner::text)::varchar(30) AS owner, u.name::varchar(30) AS name, u.type::varchar(12) AS type,
       l.line::bigint AS line,
       (CASE WHEN l.line = 1
             THEN regexp_replace(l.text,
                                 '^(\s*(?:PACKAGE\s+BODY|TYPE\s+BODY|PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE)\s+)'
                                 '(?:"[^"]+"|[A-Za-z][A-Za-z0-9_$#]*)\s*\.\s*', '\1', 'i')
             ELSE l.text END)::varchar(4000) AS text,
       sys.ora_unit_accessible(u.owner, u.name, u.type) AS accessible
  FROM sys.ora_unit u
 CROSS JOIN LATERAL unnest(string_to_array(u.source, E'\n')) WITH ORDINALITY AS l(text, line)
 WHERE u.type <> 'VIEW';
