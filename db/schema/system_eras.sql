-- The era table as the installation ships it, newest era first. YEAROFFSET is
-- the calendar year in which the era's year 1 falls.
-- Optional: without these rows the program uses its built-in era table.
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET) VALUES ('令和', 'R', '2019-05-01', 2019);
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET) VALUES ('平成', 'H', '1989-01-08', 1989);
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET) VALUES ('昭和', 'S', '1926-12-25', 1926);
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET) VALUES ('大正', 'T', '1912-07-30', 1912);
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET) VALUES ('明治', 'M', '1868-09-08', 1868);
