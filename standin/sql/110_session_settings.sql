-- ALTER SESSION SET with the parameters Oracle 10g lets a session set. The driver
-- sends every ALTER SESSION here (but the NLS_DATE_FORMAT it keeps itself).
-- A value is kept for the session as the setting tavo_nls.<parameter>, which
-- NLS_SESSION_PARAMETERS and V$PARAMETER show. Where PostgreSQL has the
-- counterpart it takes effect: CURRENT_SCHEMA is the session's search path (as
-- a log-on as that user has it), NLS_NUMERIC_CHARACTERS (also the territory's)
-- the decimal and group characters of TO_CHAR/TO_NUMBER with D and G. The
-- others are recorded only.
SET search_path = sys, pg_catalog;

-- kind: nls (a value of the list, else ORA-12705), enum (else ORA-00096), bool,
-- int (else ORA-02017), text (any), or a special one handled by name.
CREATE TABLE sys.ora_session_parameter (
    name    text PRIMARY KEY,
    kind    text NOT NULL,
    allowed text[]
);

CREATE TABLE sys.ora_nls_language (
    language     text PRIMARY KEY,
    default_sort text NOT NULL
);
INSERT INTO sys.ora_nls_language VALUES
 ('AMERICAN', 'BINARY'), ('ENGLISH', 'BINARY'), ('SLOVENIAN', 'SLOVENIAN'), ('GERMAN', 'GERMAN'),
 ('AUSTRIAN', 'GERMAN'), ('ITALIAN', 'ITALIAN'), ('FRENCH', 'FRENCH'), ('CANADIAN FRENCH', 'CANADIAN FRENCH'),
 ('SPANISH', 'SPANISH'), ('LATIN AMERICAN SPANISH', 'SPANISH'), ('CATALAN', 'CATALAN'), ('CROATIAN', 'CROATIAN'),
 ('SERBIAN', 'BINARY'), ('HUNGARIAN', 'HUNGARIAN'), ('CZECH', 'CZECH'), ('SLOVAK', 'SLOVAK'), ('POLISH', 'POLISH'),
 ('ROMANIAN', 'ROMANIAN'), ('BULGARIAN', 'BULGARIAN'), ('RUSSIAN', 'RUSSIAN'), ('UKRAINIAN', 'UKRAINIAN'),
 ('DUTCH', 'DUTCH'), ('DANISH', 'DANISH'), ('SWEDISH', 'SWEDISH'), ('NORWEGIAN', 'NORWEGIAN'),
 ('FINNISH', 'FINNISH'), ('ICELANDIC', 'ICELANDIC'), ('GREEK', 'GREEK'), ('TURKISH', 'TURKISH'),
 ('PORTUGUESE', 'WEST_EUROPEAN'), ('BRAZILIAN PORTUGUESE', 'WEST_EUROPEAN'), ('ESTONIAN', 'ESTONIAN'),
 ('LATVIAN', 'LATVIAN'), ('LITHUANIAN', 'LITHUANIAN'), ('ARABIC', 'ARABIC'), ('HEBREW', 'HEBREW'),
 ('JAPANESE', 'BINARY'), ('KOREAN', 'BINARY'), ('SIMPLIFIED CHINESE', 'BINARY'), ('TRADITIONAL CHINESE', 'BINARY'),
 ('THAI', 'THAI_DICTIONARY');

-- Numeric characters (decimal, group) and currencies a territory gives.
CREATE TABLE sys.ora_nls_territory (
    territory text PRIMARY KEY,
    numeric_characters text NOT NULL,
    currency text NOT NULL
);
INSERT INTO sys.ora_nls_territory VALUES
 ('AMERICA', '.,', '$'), ('UNITED KINGDOM', '.,', '£'), ('IRELAND', '.,', '€'), ('SLOVENIA', ',.', 'SIT'),
 ('GERMANY', ',.', '€'), ('AUSTRIA', ',.', '€'), ('SWITZERLAND', '.''', 'SFr.'), ('ITALY', ',.', '€'),
 ('FRANCE', ', ', '€'), ('BELGIUM', ',.', '€'), ('LUXEMBOURG', ',.', '€'), ('NETHERLANDS', ',.', '€'),
 ('SPAIN', ',.', '€'), ('PORTUGAL', ',.', '€'), ('CROATIA', ',.', 'kn'), ('SERBIA AND MONTENEGRO', ',.', 'din.'),
 ('BOSNIA AND HERZEGOVINA', ',.', 'KM'), ('MACEDONIA', ',.', 'den.'), ('HUNGARY', ', ', 'Ft'),
 ('CZECH REPUBLIC', ', ', 'Kč'), ('SLOVAKIA', ', ', 'Sk'), ('POLAND', ', ', 'zł'), ('ROMANIA', ',.', 'LEI'),
 ('BULGARIA', ', ', 'лв'), ('RUSSIA', ', ', 'р.'), ('UKRAINE', ', ', 'грн.'), ('DENMARK', ',.', 'Kr'),
 ('SWEDEN', ', ', 'Kr'), ('NORWAY', ', ', 'kr'), ('FINLAND', ', ', '€'), ('ICELAND', ',.', 'kr.'),
 ('GREECE', ',.', '€'), ('TURKEY', ',.', 'YTL'), ('ESTONIA', ', ', 'kr'), ('LATVIA', ', ', 'Ls'),
 ('LITHUANIA', ', ', 'Lt'), ('CANADA', '.,', '$'), ('AUSTRALIA', '.,', '$'), ('BRAZIL', ',.', 'R$'),
 ('MEXICO', '.,', '$'), ('JAPAN', '.,', '¥'), ('CHINA', '.,', '¥'), ('KOREA', '.,', '₩'), ('ISRAEL', '.,', 'ש"ח'),
 ('EGYPT', '.,', 'ج.م.');

INSERT INTO sys.ora_session_parameter (name, kind, allowed) VALUES
 ('NLS_LANGUAGE', 'nls', NULL), ('NLS_DATE_LANGUAGE', 'nls', NULL), ('NLS_TERRITORY', 'nls', NULL),
 ('NLS_ISO_CURRENCY', 'nls', NULL), ('NLS_SORT', 'nls', NULL),
 ('NLS_COMP', 'nls', ARRAY['BINARY', 'ANSI', 'LINGUISTIC']),
 ('NLS_CALENDAR', 'nls', ARRAY['GREGORIAN', 'JAPANESE IMPERIAL', 'ROC OFFICIAL', 'THAI BUDDHA', 'PERSIAN',
                              'ARABIC HIJRAH', 'ENGLISH HIJRAH']),
 ('NLS_NUMERIC_CHARACTERS', 'nls', NULL),
 ('NLS_CURRENCY', 'text', NULL), ('NLS_DUAL_CURRENCY', 'text', NULL), ('NLS_DATE_FORMAT', 'text', NULL),
 ('NLS_TIME_FORMAT', 'text', NULL), ('NLS_TIME_TZ_FORMAT', 'text', NULL), ('NLS_TIMESTAMP_FORMAT', 'text', NULL),
 ('NLS_TIMESTAMP_TZ_FORMAT', 'text', NULL),
 ('NLS_LENGTH_SEMANTICS', 'enum', ARRAY['BYTE', 'CHAR']), ('NLS_NCHAR_CONV_EXCP', 'bool', NULL),
 ('CURRENT_SCHEMA', 'schema', NULL), ('TIME_ZONE', 'timezone', NULL),
 ('ISOLATION_LEVEL', 'enum', ARRAY['SERIALIZABLE', 'READ COMMITTED']),
 ('OPTIMIZER_MODE', 'enum', ARRAY['ALL_ROWS', 'FIRST_ROWS', 'FIRST_ROWS_1', 'FIRST_ROWS_10', 'FIRST_ROWS_100',
                                 'FIRST_ROWS_1000', 'CHOOSE', 'RULE']),
 ('OPTIMIZER_INDEX_COST_ADJ', 'int', NULL), ('OPTIMIZER_INDEX_CACHING', 'int', NULL),
 ('OPTIMIZER_DYNAMIC_SAMPLING', 'int', NULL), ('OPTIMIZER_FEATURES_ENABLE', 'text', NULL),
 ('SQL_TRACE', 'bool', NULL), ('TIMED_STATISTICS', 'bool', NULL), ('TIMED_OS_STATISTICS', 'int', NULL),
 ('STATISTICS_LEVEL', 'enum', ARRAY['BASIC', 'TYPICAL', 'ALL']), ('SKIP_UNUSABLE_INDEXES', 'bool', NULL),
 ('QUERY_REWRITE_ENABLED', 'enum', ARRAY['FALSE', 'TRUE', 'FORCE']),
 ('QUERY_REWRITE_INTEGRITY', 'enum', ARRAY['STALE_TOLERATED', 'TRUSTED', 'ENFORCED']),
 ('CURSOR_SHARING', 'enum', ARRAY['SIMILAR', 'EXACT', 'FORCE']), ('GLOBAL_NAMES', 'bool', NULL),
 ('STAR_TRANSFORMATION_ENABLED', 'enum', ARRAY['FALSE', 'TRUE', 'TEMP_DISABLE']),
 ('SORT_AREA_SIZE', 'int', NULL), ('SORT_AREA_RETAINED_SIZE', 'int', NULL), ('HASH_AREA_SIZE', 'int', NULL),
 ('BITMAP_MERGE_AREA_SIZE', 'int', NULL), ('CREATE_BITMAP_AREA_SIZE', 'int', NULL),
 ('DB_FILE_MULTIBLOCK_READ_COUNT', 'int', NULL), ('SESSION_CACHED_CURSORS', 'int', NULL),
 ('WORKAREA_SIZE_POLICY', 'enum', ARRAY['MANUAL', 'AUTO']),
 ('PLSQL_WARNINGS', 'text', NULL), ('PLSQL_OPTIMIZE_LEVEL', 'int', NULL),
 ('PLSQL_CODE_TYPE', 'enum', ARRAY['INTERPRETED', 'NATIVE']), ('PLSQL_DEBUG', 'bool', NULL),
 ('PLSQL_COMPILER_FLAGS', 'text', NULL), ('PLSQL_CCFLAGS', 'text', NULL),
 ('REMOTE_DEPENDENCIES_MODE', 'enum', ARRAY['TIMESTAMP', 'SIGNATURE']),
 ('MAX_DUMP_FILE_SIZE', 'text', NULL), ('TRACEFILE_IDENTIFIER', 'text', NULL), ('EVENTS', 'text', NULL),
 ('USE_STORED_OUTLINES', 'text', NULL), ('RECYCLEBIN', 'enum', ARRAY['ON', 'OFF']),
 ('DDL_WAIT_FOR_LOCKS', 'bool', NULL), ('COMMIT_WRITE', 'text', NULL), ('ERROR_ON_OVERLAP_TIME', 'bool', NULL),
 ('OBJECT_CACHE_OPTIMAL_SIZE', 'int', NULL), ('OBJECT_CACHE_MAX_SIZE_PERCENT', 'int', NULL),
 ('PARALLEL_INSTANCE_GROUP', 'text', NULL), ('SQLTUNE_CATEGORY', 'text', NULL),
 ('DB_CREATE_FILE_DEST', 'text', NULL), ('DB_FILE_NAME_CONVERT', 'text', NULL);

-- The sorts NLS_SORT takes (each also with _CI or _AI).
CREATE TABLE sys.ora_nls_sort (sort text PRIMARY KEY);
INSERT INTO sys.ora_nls_sort
SELECT DISTINCT default_sort FROM sys.ora_nls_language
UNION
SELECT unnest(ARRAY['XSLOVENIAN', 'XGERMAN', 'GERMAN_DIN', 'XGERMAN_DIN', 'XFRENCH', 'XSPANISH', 'XCROATIAN',
                    'XHUNGARIAN', 'XCZECH', 'XSLOVAK', 'XDUTCH', 'XTURKISH', 'XDANISH', 'XSWEDISH',
                    'WEST_EUROPEAN', 'XWEST_EUROPEAN', 'EEC_EUROPA3', 'LATIN', 'ASCII7', 'PUNCTUATION',
                    'GENERIC_M', 'GENERIC_BASELETTER', 'FRENCH_M', 'SPANISH_M', 'CANADIAN_M', 'DANISH_M',
                    'THAI_M', 'JAPANESE_M', 'KOREAN_M', 'SCHINESE_PINYIN_M', 'SCHINESE_RADICAL_M',
                    'SCHINESE_STROKE_M', 'TCHINESE_RADICAL_M', 'TCHINESE_STROKE_M']);

-- The session's value of an NLS parameter (recorded, else derived from the
-- language or the territory, else the instance's).
CREATE FUNCTION sys.ora_nls(p_name text) RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_set text := nullif(current_setting('tavo_nls.' || lower(p_name), true), '');
    v_language text := coalesce(nullif(current_setting('tavo_nls.nls_language', true), ''), 'AMERICAN');
    v_territory text := coalesce(nullif(current_setting('tavo_nls.nls_territory', true), ''), 'AMERICA');
BEGIN
    IF v_set IS NOT NULL THEN
        RETURN v_set;
    END IF;
    RETURN CASE upper(p_name)
        WHEN 'NLS_LANGUAGE' THEN v_language
        WHEN 'NLS_TERRITORY' THEN v_territory
        WHEN 'NLS_DATE_LANGUAGE' THEN v_language
        WHEN 'NLS_SORT' THEN (SELECT default_sort FROM sys.ora_nls_language WHERE language = v_language)
        WHEN 'NLS_ISO_CURRENCY' THEN v_territory
        WHEN 'NLS_NUMERIC_CHARACTERS' THEN (SELECT numeric_characters FROM sys.ora_nls_territory
                                             WHERE territory = v_territory)
        WHEN 'NLS_CURRENCY' THEN (SELECT currency FROM sys.ora_nls_territory WHERE territory = v_territory)
        WHEN 'NLS_DUAL_CURRENCY' THEN (SELECT currency FROM sys.ora_nls_territory WHERE territory = v_territory)
        WHEN 'NLS_CALENDAR' THEN 'GREGORIAN'
        WHEN 'NLS_DATE_FORMAT' THEN (SELECT value FROM sys.ora_parameter WHERE name = 'nls_date_format')
        WHEN 'NLS_TIME_FORMAT' THEN 'HH.MI.SSXFF AM'
        WHEN 'NLS_TIMESTAMP_FORMAT' THEN 'DD-MON-RR HH.MI.SSXFF AM'
        WHEN 'NLS_TIME_TZ_FORMAT' THEN 'HH.MI.SSXFF AM TZR'
        WHEN 'NLS_TIMESTAMP_TZ_FORMAT' THEN 'DD-MON-RR HH.MI.SSXFF AM TZR'
        WHEN 'NLS_COMP' THEN 'BINARY'
        WHEN 'NLS_LENGTH_SEMANTICS' THEN 'BYTE'
        WHEN 'NLS_NCHAR_CONV_EXCP' THEN 'FALSE'
    END;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_nls(text) TO PUBLIC;

CREATE VIEW sys.nls_session_parameters AS
SELECT p.parameter::varchar(30) AS parameter, sys.ora_nls(p.parameter)::varchar(40) AS value
  FROM unnest(ARRAY['NLS_LANGUAGE', 'NLS_TERRITORY', 'NLS_CURRENCY', 'NLS_ISO_CURRENCY', 'NLS_NUMERIC_CHARACTERS',
                    'NLS_CALENDAR', 'NLS_DATE_FORMAT', 'NLS_DATE_LANGUAGE', 'NLS_SORT', 'NLS_TIME_FORMAT',
                    'NLS_TIMESTAMP_FORMAT', 'NLS_TIME_TZ_FORMAT', 'NLS_TIMESTAMP_TZ_FORMAT', 'NLS_DUAL_CURRENCY',
                    'NLS_COMP', 'NLS_LENGTH_SEMANTICS', 'NLS_NCHAR_CONV_EXCP']) WITH ORDINALITY AS p(parameter, n)
 ORDER BY p.n;
GRANT SELECT ON sys.nls_session_parameters TO PUBLIC;

-- ALTER SESSION SET name = value [name = value ...], and the forms that switch
-- parallel execution (accepted, nothing to switch). Returns the new schema
-- (PostgreSQL's name) when CURRENT_SCHEMA was set, else NULL. No SET clause of
-- its own: the settings it makes must outlive the call.
CREATE FUNCTION sys.ora_alter_session(p_statement text) RETURNS text
LANGUAGE plpgsql AS $$
DECLARE
    t text[] := sys.ora_tokens(p_statement);
    n integer := cardinality(t);
    i integer := 4;
    v_name text;
    v_kind text;
    v_allowed text[];
    v_token text;
    v_value text;
    v_schema text;
    v_sort text;
BEGIN
    IF n >= 4 AND t[1:2] = ARRAY['ALTER', 'SESSION'] AND t[3] IN ('ENABLE', 'DISABLE', 'FORCE')
       AND t[4] = 'PARALLEL' AND n <= 7 THEN
        RETURN NULL;
    END IF;
    IF n < 3 OR t[1:2] <> ARRAY['ALTER', 'SESSION'] OR t[3] <> 'SET' THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    IF n < 4 THEN
        PERFORM sys.ora_raise('00922', 'missing or invalid option');
    END IF;
    WHILE i <= n LOOP
        v_name := sys.ora_ident(t[i]);
        SELECT p.kind, p.allowed INTO v_kind, v_allowed FROM sys.ora_session_parameter p WHERE p.name = v_name;
        IF v_kind IS NULL THEN
            PERFORM sys.ora_raise('02248', 'invalid option for ALTER SESSION');
        END IF;
        i := i + 1;
        IF t[i] = '=' THEN
            i := i + 1;
        ELSIF v_name <> 'EVENTS' THEN
            PERFORM sys.ora_raise('02248', 'invalid option for ALTER SESSION');
        END IF;
        IF i > n THEN
            PERFORM sys.ora_raise('00922', 'missing or invalid option');
        END IF;
        -- The value: a string, a name or a number; a list of strings for the
        -- PL/SQL warnings; two words for READ COMMITTED.
        v_token := t[i];
        IF v_token LIKE '''%' THEN
            v_value := replace(substr(v_token, 2, length(v_token) - 2), '''''', '''');
            WHILE i + 2 <= n AND t[i + 1] = ',' AND t[i + 2] LIKE '''%' LOOP
                i := i + 2;
                v_value := v_value || ', ' || replace(substr(t[i], 2, length(t[i]) - 2), '''''', '''');
            END LOOP;
        ELSIF v_token LIKE '"%' THEN
            v_value := sys.ora_ident(v_token);
        ELSIF v_token = '-' AND t[i + 1] ~ '^[0-9]' THEN
            i := i + 1;
            v_value := '-' || t[i];
        ELSE
            v_value := v_token;
            IF v_name = 'ISOLATION_LEVEL' AND v_token = 'READ' AND t[i + 1] = 'COMMITTED' THEN
                i := i + 1;
                v_value := 'READ COMMITTED';
            END IF;
        END IF;
        i := i + 1;

        IF v_name = 'CURRENT_SCHEMA' THEN
            -- A user's schema, named as a log-on as that user resolves names.
            IF v_token LIKE '''%' OR NOT EXISTS (SELECT 1 FROM sys.all_users u WHERE u.username = v_value) THEN
                PERFORM sys.ora_raise('01435', 'user does not exist');
            END IF;
            v_schema := lower(v_value);
            PERFORM set_config('search_path', format('%I, sys, oracle, public, pg_catalog', v_schema), false);
            v_value := upper(v_value);
        ELSIF v_kind = 'nls' THEN
            v_value := upper(v_value);
            IF v_name IN ('NLS_LANGUAGE', 'NLS_DATE_LANGUAGE') THEN
                IF NOT EXISTS (SELECT 1 FROM sys.ora_nls_language WHERE language = v_value) THEN
                    PERFORM sys.ora_raise('12705', 'Cannot access NLS data files or invalid environment specified');
                END IF;
            ELSIF v_name IN ('NLS_TERRITORY', 'NLS_ISO_CURRENCY') THEN
                IF NOT EXISTS (SELECT 1 FROM sys.ora_nls_territory WHERE territory = v_value) THEN
                    PERFORM sys.ora_raise('12705', 'Cannot access NLS data files or invalid environment specified');
                END IF;
            ELSIF v_name = 'NLS_SORT' THEN
                v_sort := regexp_replace(v_value, '_(CI|AI)$', '');
                IF v_sort <> 'BINARY' AND NOT EXISTS (SELECT 1 FROM sys.ora_nls_sort WHERE sort = v_sort) THEN
                    PERFORM sys.ora_raise('12705', 'Cannot access NLS data files or invalid environment specified');
                END IF;
            ELSIF v_name = 'NLS_NUMERIC_CHARACTERS' THEN
                -- Decimal and group character: two different characters, no
                -- digit nor sign.
                IF length(v_value) <> 2 OR substr(v_value, 1, 1) = substr(v_value, 2, 1)
                   OR v_value ~ '[0-9+<>-]' THEN
                    PERFORM sys.ora_raise('12705', 'Cannot access NLS data files or invalid environment specified');
                END IF;
            ELSIF NOT v_value = ANY (v_allowed) THEN
                PERFORM sys.ora_raise('12705', 'Cannot access NLS data files or invalid environment specified');
            END IF;
            -- A new language or territory brings its own derived values, as in Oracle.
            IF v_name = 'NLS_LANGUAGE' THEN
                PERFORM set_config('tavo_nls.nls_date_language', '', false);
                PERFORM set_config('tavo_nls.nls_sort', '', false);
            ELSIF v_name = 'NLS_TERRITORY' THEN
                PERFORM set_config('tavo_nls.nls_numeric_characters', '', false);
                PERFORM set_config('tavo_nls.nls_currency', '', false);
                PERFORM set_config('tavo_nls.nls_dual_currency', '', false);
                PERFORM set_config('tavo_nls.nls_iso_currency', '', false);
            END IF;
        ELSIF v_kind IN ('enum', 'bool') THEN
            v_value := upper(v_value);
            IF v_kind = 'bool' THEN
                v_allowed := ARRAY['TRUE', 'FALSE'];
            END IF;
            IF NOT v_value = ANY (v_allowed) THEN
                PERFORM sys.ora_raise('00096', format('invalid value %s for parameter %s, must be from among %s',
                                                      v_value, lower(v_name), array_to_string(v_allowed, ', ')));
            END IF;
        ELSIF v_kind = 'int' THEN
            IF v_value !~ '^-?[0-9]+$' THEN
                PERFORM sys.ora_raise('02017', 'integer value required');
            END IF;
        ELSIF v_kind = 'timezone' THEN
            v_value := CASE WHEN upper(v_value) IN ('LOCAL', 'DBTIMEZONE') THEN upper(v_value) ELSE v_value END;
            IF v_value NOT IN ('LOCAL', 'DBTIMEZONE') AND v_value !~ '^[+-]([0-9]|0[0-9]|1[0-4]):[0-5][0-9]$'
               AND NOT EXISTS (SELECT 1 FROM pg_timezone_names z WHERE lower(z.name) = lower(v_value)) THEN
                PERFORM sys.ora_raise('01882', 'timezone region not found');
            END IF;
        END IF;
        PERFORM set_config('tavo_nls.' || lower(v_name), v_value, false);
    END LOOP;
    RETURN v_schema;
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_alter_session(text) TO PUBLIC;

-- TO_CHAR and TO_NUMBER of a NUMBER with D and G in the format: the session's
-- decimal and group characters (PostgreSQL takes them from its locale, which is
-- C here: "." and ","). Other formats are PostgreSQL's own.
CREATE FUNCTION sys.ora_numeric_characters() RETURNS text
LANGUAGE sql STABLE
RETURN coalesce(nullif(current_setting('tavo_nls.nls_numeric_characters', true), ''),
                (SELECT numeric_characters FROM sys.ora_nls_territory
                  WHERE territory = nullif(current_setting('tavo_nls.nls_territory', true), '')),
                '.,');
GRANT EXECUTE ON FUNCTION sys.ora_numeric_characters() TO PUBLIC;

CREATE FUNCTION sys.to_char(p_value numeric, p_format text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE
RETURN CASE
    WHEN p_format !~* '[DG]' OR sys.ora_numeric_characters() = '.,' THEN pg_catalog.to_char(p_value, p_format)
    ELSE pg_catalog.translate(pg_catalog.to_char(p_value, p_format), '.,', sys.ora_numeric_characters())
END;
GRANT EXECUTE ON FUNCTION sys.to_char(numeric, text) TO PUBLIC;

CREATE FUNCTION sys.to_number(p_text text, p_format text) RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE
RETURN CASE
    WHEN p_format !~* '[DG]' OR sys.ora_numeric_characters() = '.,' THEN pg_catalog.to_number(p_text, p_format)
    ELSE pg_catalog.to_number(pg_catalog.translate(p_text, sys.ora_numeric_characters(), '.,'), p_format)
END;
GRANT EXECUTE ON FUNCTION sys.to_number(text, text) TO PUBLIC;

-- TO_CHAR's third argument, the NLS parameters of the call ("NLS_NUMERIC_CHARACTERS = ',.'",
-- "NLS_DATE_LANGUAGE = AMERICAN"): the value of one of them, unquoted, or NULL.
CREATE FUNCTION sys.ora_nls_argument(p_nls text, p_name text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE
RETURN (SELECT coalesce(m[1], m[2])
          FROM regexp_match(p_nls, '(?:^|\s)' || p_name || '\s*=\s*(?:''([^'']*)''|(\S+))', 'i') AS m);

-- A NUMBER with the decimal and group characters the call names.
CREATE FUNCTION sys.to_char(p_value numeric, p_format text, p_nls text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    v_chars text := sys.ora_nls_argument(p_nls, 'nls_numeric_characters');
BEGIN
    IF v_chars IS NULL THEN
        RETURN sys.to_char(p_value, p_format);
    END IF;
    IF length(v_chars) <> 2 OR left(v_chars, 1) = right(v_chars, 1) OR v_chars ~ '[0-9+<>-]' THEN
        PERFORM sys.ora_raise('12702', 'invalid NLS parameter string used in SQL function');
    END IF;
    IF p_format !~* '[DG]' THEN
        RETURN pg_catalog.to_char(p_value, p_format);
    END IF;
    RETURN pg_catalog.translate(pg_catalog.to_char(p_value, p_format), '.,', v_chars);
END
$$;

-- A date in the language the call names: month and day names are English here, so another
-- language is refused where the format names months or days.
CREATE FUNCTION sys.ora_date_language_check(p_format text, p_nls text) RETURNS void
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    v_language text := upper(sys.ora_nls_argument(p_nls, 'nls_date_language'));
BEGIN
    IF v_language IS NOT NULL AND v_language NOT IN ('AMERICAN', 'ENGLISH')
       AND regexp_replace(p_format, '"[^"]*"', '', 'g') ~* '(MON|DAY|DY)' THEN
        PERFORM sys.ora_raise('12702', 'invalid NLS parameter string used in SQL function');
    END IF;
END
$$;
CREATE FUNCTION sys.to_char(p_value timestamp, p_format text, p_nls text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    PERFORM sys.ora_date_language_check(p_format, p_nls);
    RETURN pg_catalog.to_char(p_value, p_format);
END
$$;
CREATE FUNCTION sys.to_char(p_value timestamptz, p_format text, p_nls text) RETURNS text
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
BEGIN
    PERFORM sys.ora_date_language_check(p_format, p_nls);
    RETURN pg_catalog.to_char(p_value, p_format);
END
$$;
GRANT EXECUTE ON FUNCTION sys.ora_nls_argument(text, text), sys.to_char(numeric, text, text),
    sys.ora_date_language_check(text, text), sys.to_char(timestamp, text, text),
    sys.to_char(timestamptz, text, text) TO PUBLIC;

GRANT SELECT ON sys.ora_session_parameter, sys.ora_nls_language, sys.ora_nls_territory, sys.ora_nls_sort TO PUBLIC;
