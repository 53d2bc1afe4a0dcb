-- Transactions and locks: V$TRANSACTION, V$LOCKED_OBJECT, V$LOCK, and the last statement of
-- an idle session in V$SESSION.
--
-- A transaction is a session holding a transaction id (PostgreSQL assigns one at the first
-- change or row lock, as Oracle starts a transaction). What PostgreSQL does not keep per
-- session, the rows the transaction changed, when it changed the first and the last
-- statement that read or changed data, the preloaded tavo_ora module keeps in shared
-- memory; the readers below check the caller's dictionary right (ORA-00942 without it).
SET search_path = sys, oracle, public, pg_catalog;

CREATE FUNCTION sys.ora_backend_state()
RETURNS TABLE (pid integer, rows_changed bigint, first_change timestamptz, last_hash bigint, last_text text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY SELECT * FROM sys.ora_backend_state_raw();
END
$$;

CREATE FUNCTION sys.ora_backend_cursors()
RETURNS TABLE (pid integer, hash_value bigint, sql_text text, held boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY SELECT * FROM sys.ora_backend_cursors_raw();
END
$$;

-- The rollback segment a transaction uses: one of the online segments but SYSTEM, picked
-- by its transaction id, and its slot there (Oracle's XIDUSN and XIDSLOT).
CREATE FUNCTION sys.ora_xid_segment(p_xid bigint, OUT usn integer, OUT slot integer)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    WITH s AS (SELECT array_agg(r.usn ORDER BY r.usn) AS u
                 FROM sys.ora_rollback_segment r WHERE r.status = 'ONLINE' AND r.usn <> 0)
    SELECT coalesce(s.u[(p_xid % cardinality(s.u))::integer + 1], 0),
           ((p_xid / coalesce(cardinality(s.u), 1)) % 65536)::integer
      FROM s
$$;

-- The locks of this database's sessions, with the caller's right checked.
CREATE FUNCTION sys.ora_locks()
RETURNS TABLE (locktype text, relation oid, page integer, tuple smallint, transactionid xid, pid integer,
               mode text, granted boolean, waitstart timestamptz)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT l.locktype, l.relation, l.page, l.tuple, l.transactionid, l.pid, l.mode, l.granted, l.waitstart
      FROM pg_locks l
     WHERE l.pid IN (SELECT a.pid FROM pg_stat_activity a WHERE a.datname = current_database());
END
$$;

-- Oracle's table lock mode for PostgreSQL's (2 row share, 3 row exclusive, 4 share,
-- 5 share row exclusive, 6 exclusive); plain reads take none.
CREATE FUNCTION sys.ora_lock_mode(p_mode text) RETURNS integer
LANGUAGE sql IMMUTABLE
RETURN CASE p_mode WHEN 'RowShareLock' THEN 2 WHEN 'RowExclusiveLock' THEN 3 WHEN 'ShareUpdateExclusiveLock' THEN 3
                   WHEN 'ShareLock' THEN 4 WHEN 'ShareRowExclusiveLock' THEN 5 WHEN 'ExclusiveLock' THEN 6
                   WHEN 'AccessExclusiveLock' THEN 6 ELSE 0 END;

CREATE VIEW sys."v$transaction" AS
SELECT sys.ora_addr(7, a.pid)                                             AS addr,
       g.usn                                                              AS xidusn,
       g.slot                                                             AS xidslot,
       a.backend_xid::text::bigint                                        AS xidsqn,
       2::bigint                                                          AS ubafil,
       0::bigint                                                          AS ubablk,
       0::bigint                                                          AS ubasqn,
       0::bigint                                                          AS ubarec,
       'ACTIVE'::varchar(16)                                              AS status,
       -- SYSDATE is the session's local time: so is START_TIME.
       pg_catalog.to_char(coalesce(b.first_change, a.xact_start), 'MM/DD/YY HH24:MI:SS')::varchar(20) AS start_time,
       a.backend_xid::text::bigint                                        AS start_scnb,
       0::bigint                                                          AS start_scnw,
       0::bigint                                                          AS start_uext,
       2::bigint                                                          AS start_ubafil,
       0::bigint                                                          AS start_ubablk,
       0::bigint                                                          AS start_ubasqn,
       0::bigint                                                          AS start_ubarec,
       sys.ora_addr(5, a.pid)                                             AS ses_addr,
       0::bigint                                                          AS flag,
       'NO'::varchar(3)                                                   AS space,
       'NO'::varchar(3)                                                   AS recursive,
       'NO'::varchar(3)                                                   AS noundo,
       'NO'::varchar(3)                                                   AS ptx,
       ceil(coalesce(b.rows_changed, 0) / 40.0)::bigint                   AS used_ublk,
       coalesce(b.rows_changed, 0)                                        AS used_urec,
       0::bigint                                                          AS log_io,
       0::bigint                                                          AS phy_io,
       0::bigint                                                          AS cr_get,
       0::bigint                                                          AS cr_change,
       date_trunc('second', coalesce(b.first_change, a.xact_start) AT TIME ZONE current_setting('TimeZone'))::timestamp(0) AS start_date
  FROM sys.ora_sessions_raw() a
  LEFT JOIN sys.ora_backend_state() b ON b.pid = a.pid
 CROSS JOIN LATERAL sys.ora_xid_segment(a.backend_xid::text::bigint) g
 WHERE a.backend_xid IS NOT NULL;
COMMENT ON VIEW sys."v$transaction" IS
    'Sessions holding a transaction id (pg_stat_activity); USED_UREC = rows the transaction changed (tavo_ora); CR_GET, CR_CHANGE stated zeros';

CREATE VIEW sys."v$locked_object" AS
SELECT g.usn                                           AS xidusn,
       g.slot                                          AS xidslot,
       a.backend_xid::text::bigint                     AS xidsqn,
       l.relation::bigint                              AS object_id,
       a.pid                                           AS session_id,
       upper(a.usename)::varchar(30)                   AS oracle_username,
       a.osuser::varchar(30)                           AS os_user_name,
       a.pid::text::varchar(12)                        AS process,
       max(sys.ora_lock_mode(l.mode))                  AS locked_mode
  FROM sys.ora_sessions_raw() a
  JOIN sys.ora_locks() l ON l.pid = a.pid AND l.locktype = 'relation' AND l.granted
  JOIN pg_class c ON c.oid = l.relation AND c.relkind IN ('r', 'p')
  JOIN sys.ora_schemas s ON s.nspoid = c.relnamespace AND s.package IS NULL
 CROSS JOIN LATERAL sys.ora_xid_segment(a.backend_xid::text::bigint) g
 WHERE a.backend_xid IS NOT NULL AND sys.ora_lock_mode(l.mode) > 0
 GROUP BY g.usn, g.slot, a.backend_xid::text::bigint, l.relation, a.pid, a.usename, a.osuser;
COMMENT ON VIEW sys."v$locked_object" IS 'Tables locked by sessions holding a transaction id (pg_locks); OBJECT_ID = DBA_OBJECTS.OBJECT_ID';

-- TX: one per transaction (ID1 = segment * 65536 + slot, ID2 = the transaction id), held in
-- mode 6, BLOCK 1 when another session waits for it; a waiting session requests the holder's
-- TX in mode 6. TM: one per table a transaction locks.
CREATE VIEW sys."v$lock" AS
WITH s AS (
    SELECT a.pid, a.backend_xid::text::bigint AS xid, a.xact_start, a.wait_event_type, b.first_change
      FROM sys.ora_sessions_raw() a
      LEFT JOIN sys.ora_backend_state() b ON b.pid = a.pid
     WHERE a.backend_type = 'client backend' OR a.backend_xid IS NOT NULL),
waits AS (
    SELECT s.pid, h.pid AS holder, h.xid AS holder_xid
      FROM s
     CROSS JOIN LATERAL unnest(pg_blocking_pids(s.pid)) AS bp(pid)
      JOIN s h ON h.pid = bp.pid AND h.xid IS NOT NULL
     WHERE s.wait_event_type = 'Lock')
SELECT sys.ora_addr(8, s.pid)                                    AS addr,
       sys.ora_addr(8, s.pid)                                    AS kaddr,
       s.pid                                                     AS sid,
       'TX'::varchar(2)                                          AS type,
       (g.usn::bigint * 65536 + g.slot)                          AS id1,
       s.xid                                                     AS id2,
       6                                                         AS lmode,
       0                                                         AS request,
       floor(extract(epoch FROM clock_timestamp() - coalesce(s.first_change, s.xact_start)))::bigint AS ctime,
       (CASE WHEN EXISTS (SELECT FROM waits w WHERE w.holder = s.pid) THEN 1 ELSE 0 END) AS block
  FROM s CROSS JOIN LATERAL sys.ora_xid_segment(s.xid) g
 WHERE s.xid IS NOT NULL
UNION ALL
SELECT DISTINCT ON (w.pid, w.holder)
       sys.ora_addr(8, w.pid), sys.ora_addr(8, w.pid), w.pid, 'TX'::varchar(2),
       (g.usn::bigint * 65536 + g.slot), w.holder_xid, 0, 6, 0::bigint, 0
  FROM waits w CROSS JOIN LATERAL sys.ora_xid_segment(w.holder_xid) g
UNION ALL
SELECT sys.ora_addr(8, l.pid), sys.ora_addr(8, l.pid), l.pid, 'TM'::varchar(2), l.relation::bigint, 0::bigint,
       max(sys.ora_lock_mode(l.mode)), 0,
       floor(extract(epoch FROM clock_timestamp() - min(coalesce(s.first_change, s.xact_start))))::bigint, 0
  FROM sys.ora_locks() l
  JOIN s ON s.pid = l.pid AND s.xid IS NOT NULL
  JOIN pg_class c ON c.oid = l.relation AND c.relkind IN ('r', 'p')
  JOIN sys.ora_schemas o ON o.nspoid = c.relnamespace AND o.package IS NULL
 WHERE l.locktype = 'relation' AND l.granted AND sys.ora_lock_mode(l.mode) > 0
 GROUP BY l.pid, l.relation;
COMMENT ON VIEW sys."v$lock" IS 'TX and TM locks of transactions (pg_locks, pg_blocking_pids); ID1 of TX = rollback segment * 65536 + slot';

-- An idle session's statement (SQL_ADDRESS, SQL_HASH_VALUE, and PREV_ as well) is, as in
-- Oracle, the last one it ran; here the last one that read or changed data, which tavo_ora
-- keeps: pg_stat_activity's last query is often the client's own bookkeeping after it.
ALTER VIEW sys."v$session" RENAME TO ora_session_base;
CREATE VIEW sys."v$session" AS
SELECT b.saddr, b.sid, b."serial#", b.audsid, b.paddr, b."user#",
       -- A job's session is its user's, though a background process.
       (CASE WHEN b.username IS NULL AND b.program ~ ' \(J[0-9]{3}\)$' THEN b.schemaname
             ELSE b.username END)::varchar(30)                             AS username,
       b.command, b.ownerid, b.taddr,
       b.lockwait, b.status, b.server, b."schema#", b.schemaname, b.osuser, b.process, b.machine, b.terminal,
       b.program, b.type,
       (CASE WHEN b.status <> 'ACTIVE' AND st.last_hash IS NOT NULL THEN sys.ora_addr(9, st.last_hash)
             ELSE b.sql_address END)                                       AS sql_address,
       (CASE WHEN b.status <> 'ACTIVE' AND st.last_hash IS NOT NULL THEN st.last_hash
             ELSE b.sql_hash_value END)                                    AS sql_hash_value,
       (CASE WHEN b.status <> 'ACTIVE' AND st.last_hash IS NOT NULL THEN sys.ora_addr(9, st.last_hash)
             ELSE b.prev_sql_addr END)                                     AS prev_sql_addr,
       (CASE WHEN b.status <> 'ACTIVE' AND st.last_hash IS NOT NULL THEN st.last_hash
             ELSE b.prev_hash_value END)                                   AS prev_hash_value,
       b.module, b.module_hash, b.action, b.action_hash, b.client_info, b.fixed_table_sequence,
       b."row_wait_obj#", b."row_wait_file#", b."row_wait_block#", b."row_wait_row#", b.logon_time,
       b.last_call_et, b.sql_trace, b.blocking_session, b.event, b.wait_class, b.state
  FROM sys.ora_session_base b
  LEFT JOIN sys.ora_backend_state() st ON st.pid = b.sid;
COMMENT ON VIEW sys."v$session" IS
    'Sessions of this database from pg_stat_activity; SID = backend pid; OSUSER, MACHINE, TERMINAL, PROGRAM from sys.ora_logon; an idle session''s statement from tavo_ora';
CREATE OR REPLACE VIEW sys."gv$session" AS
SELECT 1::integer AS inst_id, s.* FROM sys."v$session" s;
REVOKE ALL ON sys.ora_session_base FROM PUBLIC;

GRANT SELECT ON sys."v$transaction", sys."v$locked_object", sys."v$lock", sys."v$session", sys."gv$session" TO PUBLIC;
