-- Columns and tables that later data versions added to the data database.
-- The program looks each of them up by name before it reads it, so a data
-- database may lack any of them; run this after data.sql for current data.
-- Statements end with ";" (see README.md).

-- Basic settings: closing and cash-flow periods, third rounding setting, sixth
-- cost heading, web holder, cloud share line and time (data version above
-- 11.0.0), read-only flag (12.0.0 on), carry-forward tax settings.
ALTER TABLE ACCDEF1
  ADD KESSAN_KIKAN    INTEGER DEFAULT 0,
  ADD CASHFLOW_KIKAN1 INTEGER DEFAULT 0,
  ADD CASHFLOW_KIKAN2 INTEGER DEFAULT 0,
  ADD SDAI_HASUU3     INTEGER DEFAULT 0,
  ADD GENKA_HWORD6    VARCHAR(20) DEFAULT '',
  ADD WEB_HOLDER      VARCHAR(40) DEFAULT '',
  ADD CLOUD_LINE      INTEGER DEFAULT 0,
  ADD CLOUD_TIME      TIMESTAMP,
  ADD READ_ONLY       INTEGER DEFAULT 0,
  ADD KURIKOSI1       INTEGER DEFAULT 0,
  ADD KURIKOSI2       INTEGER DEFAULT 0;

-- Fixed assets: the 250 % and 200 % declining-balance transitional treatments
-- (1 = applies) and the adjusted acquisition price the 200 % one uses.
ALTER TABLE KS_SISAN
  ADD TEIRITU250          INTEGER DEFAULT 0,
  ADD TEIRITU200          INTEGER DEFAULT 0,
  ADD SYUTOKUKAGAKUCHOSEI NUMERIC(18,4) DEFAULT 0;

-- Relay communication holder and password of the data (row REC 1).
CREATE TABLE TUSIN_ID (
  REC     INTEGER NOT NULL,
  HOLDER  VARCHAR(20) DEFAULT '',
  PASWORD VARCHAR(20) DEFAULT '',
  CONSTRAINT PK_TUSIN_ID PRIMARY KEY (REC)
);
