/*
 * Reads, creates, updates and deletes settings keys in two tables of the data database: ACCREG
 * (text converted through regValueFromText and regTextFromValue) and ACCREG_BLOB_BINARY (image
 * files and line texts). It also does the same for the operator table SYSREG, through the module's
 * shared statement. Each free function takes a fresh query from dataQuery and opens a
 * TransactionScope on that query's transaction. It reaches commit only after every statement has
 * run, so an exception leaves the scope uncommitted. Writes first count the matching rows, then
 * choose UPDATE or INSERT on the same query, closing and clearing it between the two.
 */
#include "db/AccReg.h"

#include "config/SystemDef.h"
#include "db/DbUtil.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/TransactionScope.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <memory>
#include <stdexcept>

namespace zeruba::db {

namespace {

// Each call owns a new query. A null one from CreateQueryFor is turned into an exception, so no
// caller ever dereferences null.
std::unique_ptr<fb::Query> dataQuery() {
    std::unique_ptr<fb::Query> query = CreateQueryFor("ACCDAT", false);
    if (!query) {
        throw std::runtime_error("the database module does not exist: no data settings can be read or written");
    }
    return query;
}

// An absent text (nullopt from regTextFromValue) is stored as SQL NULL rather than as an empty
// string.
void setTextOrNull(fb::Command& command, const char* name, const std::optional<std::string>& text) {
    if (text) {
        command.setString(name, *text);
    } else {
        command.setNull(name);
    }
}

// These three type names share the image-file handling in both blob functions.
bool isImageType(const std::string& typeName) {
    return typeName == regtype::kImage || typeName == regtype::kBmp || typeName == regtype::kJpg;
}

// The lines of a text (split at CR LF, CR or LF), each followed by CR LF.
std::string withCrLfLines(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        out += text.substr(pos, end - pos);
        out += "\r\n";
        // A CR directly followed by LF counts as one break, so "a\r\nb\nc" gives
        // "a\r\nb\r\nc\r\n". A trailing break adds no empty line ("a\n" gives "a\r\n"), blank
        // lines are kept ("a\n\nb" gives "a\r\n\r\nb\r\n"), and an empty text stays empty.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            ++end;
        }
        pos = end + 1;
    }
    return out;
}

constexpr const char* kSysRegReadFailed = "システム共通変数の取得に失敗しました。";
constexpr const char* kSysRegWriteFailed = "システム共通変数の保存に失敗しました。";

} // namespace

// On a missing key the value is built from def itself, so the first read returns what later reads
// of the inserted row will. Conversion runs before commit, so if regValueFromText throws, the
// inserted default is not committed.
TRegValue funcGetAccReg(const std::string& group, const std::string& key, const std::string& typeName,
                        const std::string& def) {
    std::unique_ptr<fb::Query> query = dataQuery();
    fb::TransactionScope scope(query->transaction());
    query->add("SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
    query->setString("AGROUP", group);
    query->setString("ACODE", key);
    query->open();
    std::string text;
    if (!query->atEnd()) {
        text = query->field("ATEXT").asText();
    } else {
        // add appends to the statement text, so the SELECT must be closed and cleared before the
        // INSERT is added.
        query->close();
        query->clear();
        query->add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        query->setString("AGROUP", group);
        query->setString("ACODE", key);
        query->setString("ATYPE", typeName);
        query->setString("ATEXT", def);
        query->execute();
        text = def;
    }
    TRegValue value = regValueFromText(text, typeName, RegTable::AccReg);
    query->close();
    scope.commit();
    return value;
}

void funcPutAccReg(const std::string& group, const std::string& key, const std::string& typeName,
                   const TRegValue& value) {
    // The value is converted before any query exists, so if the conversion throws, no transaction
    // is opened.
    const std::optional<std::string> text = regTextFromValue(value, typeName, RegTable::AccReg);
    std::unique_ptr<fb::Query> query = dataQuery();
    fb::TransactionScope scope(query->transaction());
    query->add("SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG");
    query->add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    query->setString("AGROUP", group);
    query->setString("ACODE", key);
    query->open();
    const int count = query->field("RECCNT").asInt();
    query->close();
    query->clear();
    if (count != 0) {
        query->add("UPDATE ACCREG SET ATEXT=:ATEXT");
        query->add("WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
    } else {
        query->add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)");
        query->add("VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        // ATYPE is bound only here, because the UPDATE text has no :ATYPE parameter.
        query->setString("ATYPE", typeName);
    }
    query->setString("AGROUP", group);
    query->setString("ACODE", key);
    setTextOrNull(*query, "ATEXT", text);
    query->execute();
    query->close();
    scope.commit();
}

// Only ACCREG is touched; a value with the same group and key in ACCREG_BLOB_BINARY remains.
void funcDeleteAccReg(const std::string& group, const std::string& key) {
    std::unique_ptr<fb::Query> query = dataQuery();
    fb::TransactionScope scope(query->transaction());
    query->add("DELETE FROM ACCREG");
    query->add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    query->setString("AGROUP", group);
    query->setString("ACODE", key);
    query->execute();
    query->close();
    scope.commit();
}

TRegValue funcGetAccRegBlob(const std::string& group, const std::string& key) {
    std::unique_ptr<fb::Query> query = dataQuery();
    fb::TransactionScope scope(query->transaction());
    query->add("SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY");
    query->add("WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
    query->setString("FGROUP", group);
    query->setString("FKEY", key);
    query->open();
    TRegValue result;
    if (!query->atEnd()) {
        const std::string storedType = query->field("FTYPE").asText();
        if (isImageType(storedType)) {
            const std::string& folder = config::SystemDef.WinTempDir;
            // The check comes before any file is written, so a missing folder leaves nothing
            // behind.
            if (folder.empty()) {
                throw std::runtime_error("no temporary folder (TEMP) to write the image of " + group + "/" + key);
            }
            // Only the JPG type gets ".jpg"; the generic image type and BMP both get ".bmp". The
            // name carries the local time down to the second.
            const std::string extension = storedType == regtype::kJpg ? ".jpg" : ".bmp";
            const std::string path =
                platform::joinPath(folder, "accreg-" + util::localTime("%Y%m%d%H%M%S") + extension);
            platform::writeFileAtomically(path, query->field("FVALUE").asBlob());
            result = path;
        } else if (storedType == regtype::kMemo) {
            // Stored memo text is normalized again on read, so text stored with bare LF or CR
            // breaks still comes back with CR LF.
            result = withCrLfLines(query->field("FVALUE").asBlobText());
        }
    }
    query->close();
    scope.commit();
    return result;
}

void funcPutAccRegBlob(const std::string& group, const std::string& key, const std::string& typeName,
                       const TRegValue& value) {
    std::unique_ptr<fb::Query> query = dataQuery();
    fb::TransactionScope scope(query->transaction());
    query->add("SELECT COUNT(FGROUP) AS RECCNT FROM ACCREG_BLOB_BINARY");
    query->add("WHERE (FGROUP=:FGROUP) AND (FKEY=:FKEY)");
    query->setString("FGROUP", group);
    query->setString("FKEY", key);
    query->open();
    const int count = query->field("RECCNT").asInt();
    query->close();
    query->clear();
    // Unlike funcPutAccReg, the UPDATE also rewrites FTYPE, so putting a key under another type
    // name changes its stored type.
    if (count != 0) {
        query->add("UPDATE ACCREG_BLOB_BINARY SET FTYPE=:FTYPE,FVALUE=:FVALUE");
        query->add("WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
    } else {
        query->add("INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE)");
        query->add("VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)");
    }
    query->setString("FGROUP", group);
    query->setString("FKEY", key);
    query->setString("FTYPE", typeName);
    // This is null when value holds no string. An image type then throws before execute, while the
    // memo type stores an empty text, since withCrLfLines of "" is "".
    const std::string* text = std::get_if<std::string>(&value);
    if (isImageType(typeName)) {
        if (text == nullptr) {
            throw std::invalid_argument("an image key takes the path of the image file");
        }
        query->setBlob("FVALUE", platform::readWholeFile(*text));
    } else if (typeName == regtype::kMemo) {
        query->setBlobText("FVALUE", withCrLfLines(text != nullptr ? *text : std::string()));
    } else {
        query->setNull("FVALUE");
    }
    query->execute();
    query->close();
    scope.commit();
}

// This works on the module's shared QueryDef and IBTransactionDEF, so the statement is cleared
// first to drop any text a previous use left. A missing key is created with def, as in
// funcGetAccReg, but keyed by operator code. Any std::exception, including one from the
// conversion, is reported under the fixed read-failure message and yields an empty TRegValue
// instead of propagating.
TRegValue TDM::funcGetSysReg(const std::string& key, const std::string& typeName, const std::string& def,
                             std::int32_t opCode) {
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        fb::Query& query = QueryDef;
        query.clear();
        query.add("SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
        query.setInt("OPCODE", opCode);
        query.setString("SCODE", key);
        query.open();
        std::string text;
        if (!query.atEnd()) {
            text = query.field("STEXT").asText();
        } else {
            query.close();
            query.clear();
            query.add("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
            query.setInt("OPCODE", opCode);
            query.setString("SCODE", key);
            query.setString("STYPE", typeName);
            query.setString("STEXT", def);
            query.execute();
            text = def;
        }
        TRegValue value = regValueFromText(text, typeName, RegTable::SysReg);
        query.close();
        scope.commit();
        return value;
    } catch (const std::exception&) {
        reportCurrentException("TDM.funcGetSysReg", kSysRegReadFailed);
        return {};
    }
}

// Reads the key of the current operator, config::SystemDef.OperatorCode.
TRegValue TDM::funcGetSysReg(const std::string& key, const std::string& typeName, const std::string& def) {
    return funcGetSysReg(key, typeName, def, config::SystemDef.OperatorCode);
}

// Follows the same count-then-UPDATE-or-INSERT pattern as funcPutAccReg, on SYSREG keyed by
// operator code and key; STYPE is written only for a new row. Errors are reported under the
// write-failure message and not raised, so the caller continues even when nothing was stored.
void TDM::funcPutSysReg(const std::string& key, const std::string& typeName, const TRegValue& value,
                        std::int32_t opCode) {
    try {
        const std::optional<std::string> text = regTextFromValue(value, typeName, RegTable::SysReg);
        fb::TransactionScope scope(IBTransactionDEF);
        fb::Query& query = QueryDef;
        query.clear();
        query.add("SELECT COUNT(OPCODE) AS RECCNT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE");
        query.setInt("OPCODE", opCode);
        query.setString("SCODE", key);
        query.open();
        const int count = query.field("RECCNT").asInt();
        query.close();
        query.clear();
        if (count != 0) {
            query.add("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
        } else {
            query.add("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
            query.setString("STYPE", typeName);
        }
        query.setInt("OPCODE", opCode);
        query.setString("SCODE", key);
        setTextOrNull(query, "STEXT", text);
        query.execute();
        query.close();
        scope.commit();
    } catch (const std::exception&) {
        reportCurrentException("TDM.funcPutSysReg", kSysRegWriteFailed);
    }
}

// Writes the key of the current operator.
void TDM::funcPutSysReg(const std::string& key, const std::string& typeName, const TRegValue& value) {
    funcPutSysReg(key, typeName, value, config::SystemDef.OperatorCode);
}

} // namespace zeruba::db
