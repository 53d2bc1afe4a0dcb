-- Performance statistics: the modules behind the CPU time and wait figures, V$PGASTAT, V$BH,
-- and the real buffer cache size in V$PARAMETER. (V$SESSTAT, V$SESS_IO and V$SYSSTAT are
-- made with the other session views.)
SET search_path = sys, oracle, public, pg_catalog;

-- CPU time per statement (kernel figures) and wait-event samples. Both modules are preloaded
-- by the stand-in; their functions stay with the instance's superuser.
CREATE SCHEMA IF NOT EXISTS pgsk;
CREATE EXTENSION IF NOT EXISTS pg_stat_kcache SCHEMA pgsk;
CREATE SCHEMA IF NOT EXISTS pgws;
CREATE EXTENSION IF NOT EXISTS pg_wait_sampling SCHEMA pgws;
REVOKE ALL ON SCHEMA pgsk, pgws FROM PUBLIC;

-- The buffer cache is PostgreSQL's shared buffers, one buffer per block; both figures are
-- the server's own (shared_buffers is set at server start, so the template's value holds).
UPDATE sys.ora_parameter SET value = (SELECT setting FROM pg_settings WHERE name = 'shared_buffers')
 WHERE name = 'db_block_buffers';
UPDATE sys.ora_parameter SET value = current_setting('block_size') WHERE name = 'db_block_size';

-- The PGA target, by Oracle's default rule: 20% of the SGA (here the shared buffers), at
-- least 10 MB.
INSERT INTO sys.ora_parameter (name, type, value, isdefault, issys_modifiable, description)
SELECT 'pga_aggregate_target', 3,
       greatest(div((SELECT setting::bigint * current_setting('block_size')::bigint FROM pg_settings WHERE name = 'shared_buffers'), 5),
                10485760)::bigint::text,
       'TRUE', 'IMMEDIATE', 'Target size for the aggregate PGA memory consumed by the instance'
ON CONFLICT (name) DO NOTHING;

-- Oracle converts a character value in arithmetic to a number (V$PARAMETER.VALUE * factor);
-- text that is not a number fails as TO_NUMBER does.
CREATE FUNCTION sys.ora_char_times(a varchar, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE RETURN trim(a)::numeric * b;
CREATE FUNCTION sys.ora_char_times(a varchar, b double precision) RETURNS numeric
LANGUAGE sql IMMUTABLE RETURN trim(a)::numeric * b::numeric;
CREATE OPERATOR sys.* (LEFTARG = varchar, RIGHTARG = numeric, FUNCTION = sys.ora_char_times);
CREATE OPERATOR sys.* (LEFTARG = varchar, RIGHTARG = double precision, FUNCTION = sys.ora_char_times);

-- The highest total the instance has been seen to allocate (read when V$PGASTAT is).
CREATE UNLOGGED TABLE sys.ora_pga_max (id integer PRIMARY KEY CHECK (id = 1), bytes bigint NOT NULL);
INSERT INTO sys.ora_pga_max VALUES (1, 0);
COMMENT ON TABLE sys.ora_pga_max IS 'Maximum PGA allocated: the largest total of the sessions'' private memory V$PGASTAT has read';

CREATE FUNCTION sys.ora_pgastat() RETURNS TABLE (name text, value bigint, unit text)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_target bigint;
    v_total bigint;
    v_max bigint;
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    SELECT p.value::bigint INTO v_target FROM sys."v$parameter" p WHERE p.name = 'pga_aggregate_target';
    SELECT coalesce(sum(b.memory), 0)::bigint INTO v_total FROM sys.ora_backend_stats() b;
    UPDATE sys.ora_pga_max SET bytes = greatest(bytes, v_total) WHERE id = 1 RETURNING bytes INTO v_max;
    RETURN QUERY VALUES
        ('aggregate PGA target parameter', v_target, 'bytes'),
        ('aggregate PGA auto target', greatest(v_target - v_total, 0), 'bytes'),
        ('total PGA allocated', v_total, 'bytes'),
        ('maximum PGA allocated', v_max, 'bytes');
END
$$;

CREATE VIEW sys."v$pgastat" AS
SELECT name::varchar(64) AS name, value, unit::varchar(12) AS unit FROM sys.ora_pgastat();
COMMENT ON VIEW sys."v$pgastat" IS 'PGA target (parameter pga_aggregate_target), auto target, total and maximum of the sessions'' private memory (RssAnon)';

-- The buffer cache (pg_buffercache): OBJD is the relation's DBA_OBJECTS.OBJECT_ID, none for a
-- free buffer or one of another database.
CREATE FUNCTION sys.ora_bh() RETURNS TABLE (bufferid integer, relid oid, blockno bigint, dirty boolean, used boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    PERFORM sys.ora_check_dictionary_access();
    RETURN QUERY
    SELECT b.bufferid,
           CASE WHEN b.reldatabase = (SELECT oid FROM pg_database WHERE datname = current_database())
                THEN pg_filenode_relation(b.reltablespace, b.relfilenode)::oid END,
           b.relblocknumber, b.isdirty, b.relfilenode IS NOT NULL
      FROM sys.pg_buffercache b;
END
$$;

CREATE VIEW sys."v$bh" AS
SELECT 0::integer                                          AS "file#",
       b.blockno                                           AS "block#",
       1::integer                                          AS "class#",
       (CASE WHEN b.used THEN 'xcur' ELSE 'free' END)::varchar(10) AS status,
       (CASE WHEN b.dirty THEN 'Y' ELSE 'N' END)::varchar(1) AS dirty,
       b.relid::bigint                                     AS objd
  FROM sys.ora_bh() b;
COMMENT ON VIEW sys."v$bh" IS 'Buffers of the shared buffer cache (pg_buffercache); OBJD = DBA_OBJECTS.OBJECT_ID; FILE# a stated zero';

GRANT SELECT ON sys."v$pgastat", sys."v$bh" TO PUBLIC;
