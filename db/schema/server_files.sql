-- The server file procedures of the system database. They run in the database server
-- as its own user, from the UDR module zeruba_files (fb/udr), serve only a database that
-- lies in a data root listed by the server's administrator (/etc/zeruba-rendo/
-- server-files.conf), and act only inside the installation's data folders: the folder
-- of this database and the data place folders beside it (its name followed by two digits). Each returns one row; WBOOL is 1 for
-- success or yes, 0 for failure, no and any refused path; SHORTNAME is the canonical
-- form of a path, empty for a refused one.

CREATE OR ALTER PROCEDURE FILEOPERATION (
  MODE VARCHAR(10),
  FILEPATH1 VARCHAR(255),
  FILEPATH2 VARCHAR(255)
) RETURNS (
  WBOOL INTEGER
)
EXTERNAL NAME 'zeruba_files!fileoperation'
ENGINE UDR;

CREATE OR ALTER PROCEDURE DIRECTORYTEST (
  MODE VARCHAR(10),
  FILEPATH1 VARCHAR(255)
) RETURNS (
  WBOOL INTEGER
)
EXTERNAL NAME 'zeruba_files!directorytest'
ENGINE UDR;

CREATE OR ALTER PROCEDURE LONGTOSHORTFILENAME (
  LONGNAME VARCHAR(255)
) RETURNS (
  SHORTNAME VARCHAR(255)
)
EXTERNAL NAME 'zeruba_files!longtoshortfilename'
ENGINE UDR;
