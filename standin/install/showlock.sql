CREATE OR REPLACE FUNCTION TAVO_UTIL.showlock(samoWait IN VARCHAR2) RETURN VARCHAR2 IS
  -- Locked rows as text: one record per row, ended by '##', its fields separated by '#*':
  -- user, table, SID, seconds, ROWID, owner, hash of the statement (the current one, or the
  -- last one of an idle session). samoWait 'Y': each waiting session (seconds it waits) and
  -- the session it waits for (age of its transaction); 'N' adds each table an open
  -- transaction locks, without a ROWID.
  rezultat VARCHAR2(32767);
  lastnik  VARCHAR2(30);
  tabela   VARCHAR2(128);
  vrstica  VARCHAR2(40);
  CURSOR cCakajoci IS
    SELECT s.sid, s.username, s.last_call_et sekunde, s.row_wait_obj# obj, s.row_wait_block# blok,
           s.row_wait_row# vrsta, DECODE(s.status, 'ACTIVE', s.sql_hash_value, s.prev_hash_value) sqltxtid
      FROM v$session s
     WHERE s.lockwait IS NOT NULL
     ORDER BY s.sid;
  CURSOR cBlokira(pSid NUMBER) IS
    SELECT DISTINCT h.sid
      FROM v$lock h, v$lock w
     WHERE w.sid = pSid
       AND w.request > 0
       AND h.lmode > 0
       AND h.type = w.type
       AND h.id1 = w.id1
       AND h.id2 = w.id2;
  CURSOR cSeja(pSid NUMBER) IS
    SELECT s.username, DECODE(s.status, 'ACTIVE', s.sql_hash_value, s.prev_hash_value) sqltxtid,
           ROUND((SYSDATE - TO_DATE(t.start_time, 'MM/DD/YY HH24:MI:SS')) * 86400) sekunde
      FROM v$session s, v$transaction t
     WHERE s.sid = pSid
       AND t.ses_addr(+) = s.saddr;
  CURSOR cZaklenjeni IS
    SELECT s.username, o.owner, o.object_name, s.sid,
           ROUND((SYSDATE - TO_DATE(t.start_time, 'MM/DD/YY HH24:MI:SS')) * 86400) sekunde,
           DECODE(s.status, 'ACTIVE', s.sql_hash_value, s.prev_hash_value) sqltxtid
      FROM v$locked_object lo, dba_objects o, v$session s, v$transaction t
     WHERE o.object_id = lo.object_id
       AND s.sid = lo.session_id
       AND t.ses_addr = s.saddr
     ORDER BY s.sid, o.owner, o.object_name;
BEGIN
  rezultat := '';
  FOR w IN cCakajoci LOOP
    lastnik := NULL;
    tabela := NULL;
    vrstica := NULL;
    IF w.obj > 0 THEN
      BEGIN
        SELECT owner, object_name INTO lastnik, tabela
          FROM dba_objects
         WHERE object_id = w.obj
           AND object_type = 'TABLE';
        vrstica := '(' || w.blok || ',' || w.vrsta || ')';
      EXCEPTION
        WHEN NO_DATA_FOUND THEN
          NULL;
      END;
    END IF;
    rezultat := rezultat || w.username || '#*' || tabela || '#*' || w.sid || '#*' || w.sekunde || '#*'
                || vrstica || '#*' || lastnik || '#*' || w.sqltxtid || '##';
    FOR b IN cBlokira(w.sid) LOOP
      FOR h IN cSeja(b.sid) LOOP
        rezultat := rezultat || h.username || '#*' || tabela || '#*' || b.sid || '#*' || h.sekunde || '#*'
                    || vrstica || '#*' || lastnik || '#*' || h.sqltxtid || '##';
      END LOOP;
    END LOOP;
  END LOOP;
  IF samoWait = 'N' THEN
    FOR l IN cZaklenjeni LOOP
      rezultat := rezultat || l.username || '#*' || l.object_name || '#*' || l.sid || '#*' || l.sekunde || '#*'
                  || '#*' || l.owner || '#*' || l.sqltxtid || '##';
    END LOOP;
  END IF;
  RETURN rezultat;
END showlock;
/
