-- Statistics collected on the server: the statistic sets (TAVO_STAT), their results
-- (TAVO_STAT_REZ) and the package whose job collects them (TAVO_MON).
--
-- A set's job runs on the listed days (DNEVI_X0: the first two letters of the English day
-- names, e.g. 'MO,TU,WE,TH,FR'), every INTMR_X0 minutes in the rush hours (from URARODX0 to
-- URARDOX0 o'clock) and every INTMN_X0 minutes in the normal hours (from URANODX0 to URANDOX0
-- o'clock); hours are 0-23, an hour "to" is not included. Outside these hours and days it does
-- not run: its next date is the start of the next window. A set without a window on any
-- listed day gets no next date, and its job leaves the queue after its run.
BEGIN
  EXECUTE IMMEDIATE 'DROP TABLE TAVO_UTIL.TAVO_STAT_REZ';
EXCEPTION
  WHEN OTHERS THEN NULL;
END;
/
BEGIN
  EXECUTE IMMEDIATE 'DROP TABLE TAVO_UTIL.TAVO_STAT';
EXCEPTION
  WHEN OTHERS THEN NULL;
END;
/
CREATE TABLE TAVO_UTIL.TAVO_STAT (
  STATNRX0 NUMBER(6) NOT NULL PRIMARY KEY,
  URARODX0 NUMBER(2),
  URARDOX0 NUMBER(2),
  INTMR_X0 NUMBER(6),
  URANODX0 NUMBER(2),
  URANDOX0 NUMBER(2),
  INTMN_X0 NUMBER(6),
  JOBNR_X0 NUMBER(10),
  NASL__X0 DATE,
  STAT__X0 VARCHAR2(400),
  DNEVI_X0 VARCHAR2(30)
)
/
CREATE TABLE TAVO_UTIL.TAVO_STAT_REZ (
  STATNRX0 NUMBER(6) NOT NULL,
  DATUM_X1 DATE NOT NULL,
  REZULTX1 VARCHAR2(4000)
)
/
CREATE INDEX TAVO_STAT_REZ_I1 ON TAVO_UTIL.TAVO_STAT_REZ (STATNRX0, DATUM_X1)
/
CREATE OR REPLACE PACKAGE TAVO_UTIL.TAVO_MON IS
  -- Submits the collecting job of a set and records it; ret is the job's number.
  PROCEDURE start_monitor(statnr IN NUMBER, ret OUT NUMBER);
  -- The job's work: one result row of the set's statistics, one line per session.
  PROCEDURE get_statistic(statnr IN NUMBER);
  -- Clears a job's broken mark and sets its next date by its set's rules.
  PROCEDURE change_job_stat_next(job IN NUMBER);
  -- The next time a set collects after now by its rules; NULL when it never does.
  FUNCTION next_time(statnr IN NUMBER) RETURN DATE;
END TAVO_MON;
/
CREATE OR REPLACE PACKAGE BODY TAVO_UTIL.TAVO_MON IS

  FUNCTION next_time(statnr IN NUMBER) RETURN DATE IS
    zdaj   DATE := SYSDATE;
    dan    DATE;
    naj    DATE;
    kand   DATE;
    od     DATE;
    do_    DATE;
    CURSOR cSet IS
      SELECT urarodx0, urardox0, intmr_x0, uranodx0, urandox0, intmn_x0, dnevi_x0
        FROM TAVO_UTIL.TAVO_STAT
       WHERE statnrx0 = statnr;
    r cSet%ROWTYPE;
  BEGIN
    OPEN cSet;
    FETCH cSet INTO r;
    IF cSet%NOTFOUND THEN
      CLOSE cSet;
      RETURN NULL;
    END IF;
    CLOSE cSet;
    FOR d IN 0 .. 7 LOOP
      dan := TRUNC(zdaj) + d;
      -- The day's two letters, whatever the session's date language (1 January 2001 was a Monday).
      IF INSTR(UPPER(NVL(r.dnevi_x0, ' ')),
               SUBSTR('MOTUWETHFRSASU', MOD(dan - TO_DATE('2001-01-01', 'YYYY-MM-DD'), 7) * 2 + 1, 2)) > 0 THEN
        naj := NULL;
        -- Rush hours, then normal hours: the first time after now in either window.
        FOR w IN 1 .. 2 LOOP
          IF w = 1 THEN
            od := dan + NVL(r.urarodx0, 0) / 24;
            do_ := dan + NVL(r.urardox0, 0) / 24;
          ELSE
            od := dan + NVL(r.uranodx0, 0) / 24;
            do_ := dan + NVL(r.urandox0, 0) / 24;
          END IF;
          IF w = 1 AND NVL(r.intmr_x0, 0) > 0 AND do_ > od THEN
            IF zdaj < od THEN
              kand := od;
            ELSIF zdaj + r.intmr_x0 / 1440 < do_ THEN
              kand := zdaj + r.intmr_x0 / 1440;
            ELSE
              kand := NULL;
            END IF;
          ELSIF w = 2 AND NVL(r.intmn_x0, 0) > 0 AND do_ > od THEN
            IF zdaj < od THEN
              kand := od;
            ELSIF zdaj + r.intmn_x0 / 1440 < do_ THEN
              kand := zdaj + r.intmn_x0 / 1440;
            ELSE
              kand := NULL;
            END IF;
          ELSE
            kand := NULL;
          END IF;
          IF kand IS NOT NULL AND (naj IS NULL OR kand < naj) THEN
            naj := kand;
          END IF;
        END LOOP;
        IF naj IS NOT NULL THEN
          RETURN naj;
        END IF;
      END IF;
    END LOOP;
    RETURN NULL;
  END next_time;

  PROCEDURE start_monitor(statnr IN NUMBER, ret OUT NUMBER) IS
    jobnr NUMBER;
    nasl  DATE;
  BEGIN
    nasl := next_time(statnr);
    DBMS_JOB.SUBMIT(jobnr, 'TAVO_UTIL.TAVO_MON.GET_STATISTIC(' || TO_CHAR(statnr) || ');',
                    NVL(nasl, SYSDATE), 'TAVO_UTIL.TAVO_MON.NEXT_TIME(' || TO_CHAR(statnr) || ')');
    UPDATE TAVO_UTIL.TAVO_STAT
       SET jobnr_x0 = jobnr, nasl__x0 = nasl
     WHERE statnrx0 = statnr;
    COMMIT;
    ret := jobnr;
  END start_monitor;

  PROCEDURE get_statistic(statnr IN NUMBER) IS
    izbira   VARCHAR2(400);
    rezultat VARCHAR2(4000);
    vrstica  VARCHAR2(4000);
    zadnji   NUMBER := -1;
    CURSOR cVrednosti(pIzbira VARCHAR2) IS
      SELECT sid, statistic#, value
        FROM v$sesstat
       WHERE INSTR(pIzbira, ',' || TO_CHAR(statistic#) || ',') > 0
       ORDER BY sid, statistic#;
  BEGIN
    SELECT stat__x0 INTO izbira FROM TAVO_UTIL.TAVO_STAT WHERE statnrx0 = statnr;
    FOR v IN cVrednosti(',' || izbira) LOOP
      IF v.sid <> zadnji THEN
        IF zadnji <> -1 THEN
          EXIT WHEN LENGTH(rezultat) + LENGTH(vrstica) + 2 > 4000;
          rezultat := rezultat || vrstica || CHR(13) || CHR(10);
        END IF;
        vrstica := TO_CHAR(v.sid) || '#';
        zadnji := v.sid;
      END IF;
      vrstica := vrstica || TO_CHAR(v.value) || '#';
    END LOOP;
    IF zadnji = -1 THEN
      rezultat := '0#' || CHR(13) || CHR(10);
    ELSIF NVL(LENGTH(rezultat), 0) + LENGTH(vrstica) + 2 <= 4000 THEN
      rezultat := rezultat || vrstica || CHR(13) || CHR(10);
    END IF;
    INSERT INTO TAVO_UTIL.TAVO_STAT_REZ (statnrx0, datum_x1, rezultx1)
    VALUES (statnr, SYSDATE, rezultat);
    UPDATE TAVO_UTIL.TAVO_STAT SET nasl__x0 = next_time(statnr) WHERE statnrx0 = statnr;
  END get_statistic;

  PROCEDURE change_job_stat_next(job IN NUMBER) IS
    statnr NUMBER;
    nasl   DATE;
  BEGIN
    SELECT statnrx0 INTO statnr FROM TAVO_UTIL.TAVO_STAT WHERE jobnr_x0 = job;
    nasl := next_time(statnr);
    DBMS_JOB.BROKEN(job, FALSE, NVL(nasl, SYSDATE));
    UPDATE TAVO_UTIL.TAVO_STAT SET nasl__x0 = nasl WHERE statnrx0 = statnr;
    COMMIT;
  END change_job_stat_next;

END TAVO_MON;
/
