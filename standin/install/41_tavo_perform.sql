CREATE OR REPLACE FUNCTION TAVO_UTIL.TAVO_PERFORM(pLoops IN NUMBER, pInterval IN NUMBER) RETURN VARCHAR2 IS
  -- System analysis: for each of pLoops loops, sleeps pInterval seconds and reports what the
  -- instance did in that interval (V$SYSSTAT differences: commits, executions, physical and
  -- logical reads with the buffer hit ratio, sessions now) and the waits of the interval
  -- (V$SYSTEM_EVENT differences, the five most frequent), as lines ended by CR LF.
  crlf      VARCHAR2(2) := CHR(13) || CHR(10);
  rezultat  VARCHAR2(32767);
  cekanja   VARCHAR2(32767);
  novo      VARCHAR2(32767);
  poz       PLS_INTEGER;
  prej      NUMBER;
  izpisanih NUMBER;
  commits0  NUMBER;  execs0  NUMBER;  phys0  NUMBER;  logic0  NUMBER;
  commits1  NUMBER;  execs1  NUMBER;  phys1  NUMBER;  logic1  NUMBER;
  seje      NUMBER;
  razmerje  NUMBER;
  FUNCTION stat(ime IN VARCHAR2) RETURN NUMBER IS
    v NUMBER;
  BEGIN
    SELECT NVL(SUM(value), 0) INTO v FROM v$sysstat WHERE name = ime;
    RETURN v;
  END stat;
  -- The waits of every event as one text: '|event=waits;' per event.
  FUNCTION posnetek RETURN VARCHAR2 IS
    t VARCHAR2(32767) := '|';
  BEGIN
    FOR e IN (SELECT event, total_waits FROM v$system_event ORDER BY event) LOOP
      t := t || e.event || '=' || TO_CHAR(e.total_waits) || ';|';
    END LOOP;
    RETURN t;
  END posnetek;
BEGIN
  commits0 := stat('user commits');
  execs0 := stat('execute count');
  phys0 := stat('physical reads');
  logic0 := stat('session logical reads');
  cekanja := posnetek;
  FOR zanka IN 1 .. pLoops LOOP
    DBMS_LOCK.SLEEP(pInterval);
    commits1 := stat('user commits');
    execs1 := stat('execute count');
    phys1 := stat('physical reads');
    logic1 := stat('session logical reads');
    seje := stat('logons current');
    IF logic1 - logic0 > 0 THEN
      razmerje := ROUND(100 * (1 - (phys1 - phys0) / (logic1 - logic0)), 2);
    ELSE
      razmerje := 100;
    END IF;
    rezultat := rezultat || 'LOOP ' || TO_CHAR(zanka) || ' (' || TO_CHAR(pInterval) || ' s)' || crlf
             || '  user commits     : ' || TO_CHAR(commits1 - commits0) || crlf
             || '  execute count    : ' || TO_CHAR(execs1 - execs0) || crlf
             || '  physical reads   : ' || TO_CHAR(phys1 - phys0) || crlf
             || '  logical reads    : ' || TO_CHAR(logic1 - logic0) || crlf
             || '  buffer hit ratio : ' || TO_CHAR(razmerje) || ' %' || crlf
             || '  sessions         : ' || TO_CHAR(seje) || crlf
             || '  waits:' || crlf;
    novo := posnetek;
    izpisanih := 0;
    FOR e IN (SELECT event, total_waits FROM v$system_event ORDER BY total_waits DESC) LOOP
      poz := INSTR(cekanja, '|' || e.event || '=');
      IF poz > 0 THEN
        poz := poz + LENGTH(e.event) + 2;
        prej := TO_NUMBER(SUBSTR(cekanja, poz, INSTR(cekanja, ';', poz) - poz));
      ELSE
        prej := 0;
      END IF;
      IF e.total_waits - prej > 0 AND izpisanih < 5 THEN
        rezultat := rezultat || '    ' || e.event || ' : ' || TO_CHAR(e.total_waits - prej) || crlf;
        izpisanih := izpisanih + 1;
      END IF;
    END LOOP;
    cekanja := novo;
    commits0 := commits1;
    execs0 := execs1;
    phys0 := phys1;
    logic0 := logic1;
  END LOOP;
  RETURN rezultat;
END TAVO_PERFORM;
/
