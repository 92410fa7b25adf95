#pragma once

// The data's settings keys: ACCREG (a value as text, converted by the type name the
// caller passes) and ACCREG_BLOB_BINARY (an image file or a text of lines). Each
// function uses a statement of its own on the data database in IBTransactionDAT of
// the database module (DM), under the module's transaction rule, and raises every
// error (fb::DbError, std::invalid_argument for a value that does not fit its type,
// platform::FileWriteError, std::runtime_error) to its caller after rolling back what
// it started. The operator's keys (SYSREG) are operations of TDM.

#include "db/RegValue.h"

#include <string>

namespace zeruba::db {

// The value of a key converted by typeName (RegValue.h). A missing key is created with
// typeName and def first, so reading is also how the keys of a new data set come into
// being.
TRegValue funcGetAccReg(const std::string& group, const std::string& key, const std::string& typeName,
                        const std::string& def);

// Stores value in the text form of typeName (NULL for a type name ACCREG does not
// know). A new key gets typeName as its stored type; an existing key keeps its type.
void funcPutAccReg(const std::string& group, const std::string& key, const std::string& typeName,
                   const TRegValue& value);

// Deleting a missing key is no error.
void funcDeleteAccReg(const std::string& group, const std::string& key);

// A binary key: for "画像", "BMP" and "JPG" the path of a file written into WinTempDir
// ("accreg-<yyyymmddhhnnss>.bmp" or ".jpg"; the caller uses and removes it), for "メモ"
// the text with CR LF after every line; no value for a missing key or another type.
// Never creates a key.
TRegValue funcGetAccRegBlob(const std::string& group, const std::string& key);

// value: for "画像", "BMP" and "JPG" the path of the file to store, for "メモ" the text
// (stored as code page 932 lines, each ending in CR LF); for other type names the
// stored value is NULL.
void funcPutAccRegBlob(const std::string& group, const std::string& key, const std::string& typeName,
                       const TRegValue& value);

} // namespace zeruba::db
