// The database module's part of the data check: validating a database file through the
// services and finding the data list row of a data folder.

#include "config/SystemDef.h"
#include "db/ErrorReport.h"
#include "db/TDM.h"
#include "fb/DbError.h"
#include "fb/ServiceManager.h"
#include "fb/TransactionScope.h"
#include "platform/AsciiText.h"
#include "platform/Interaction.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace zeruba::db {

namespace {

// A folder text without any half-width or full-width blank.
std::string withoutBlanks(const std::string& text) {
    constexpr std::string_view kFullWidthBlank = "\u3000";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (std::string_view(text).substr(i).starts_with(kFullWidthBlank)) {
            i += kFullWidthBlank.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

int numberOf(std::string_view part) {
    int value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

} // namespace

bool TDM::ValidateDatabase(TProtocol protocol, const std::string& host, const std::string& file) {
    const bool wasAttached = IBDatabaseDAT.isAttached();
    try {
        IBDatabaseDAT.detach();
        fb::ServiceManager service;
        service.setHost(protocol == TProtocol::Tcp ? host : std::string());
        service.setLogin(config::SystemDef.UserName, config::SystemDef.Password);
        service.attach();
        bool undamaged = true;
        service.validate(
            file,
            [&](const std::string& line) {
                if (!platform::isBlankText(line)) {
                    undamaged = false;
                }
                if (ProcessMessages) {
                    ProcessMessages();
                }
            },
            true);
        service.detach();
        if (wasAttached) {
            IBDatabaseDAT.attach();
        }
        return undamaged;
    } catch (const fb::DbError& e) {
        return e.statusCode() == fb::status::kBadDbParameters || e.statusCode() == fb::status::kIoError;
    } catch (const std::exception&) {
        return false;
    }
}

void TDM::GetDataListKey(const std::string& folder, int& rec, int& rowNo) {
    rec = 0;
    rowNo = 0;
    if (platform::isBlankText(folder)) {
        return;
    }
    if (config::SystemMode == 0) {
        std::vector<std::string> parts(1);
        for (char c : withoutBlanks(folder)) {
            if (c == '\\' || c == '/') {
                parts.emplace_back();
            } else {
                parts.back() += c;
            }
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string name = platform::asciiUpper(parts[i]);
            if (name == "DATA" || name == "CB_DATA") {
                rec = i + 1 < parts.size() ? numberOf(parts[i + 1]) : 0;
                rowNo = i + 2 < parts.size() ? numberOf(parts[i + 2]) : 0;
                return;
            }
        }
        return;
    }
    try {
        fb::TransactionScope scope(IBTransactionDEF);
        IBSQLDEF.clear();
        IBSQLDEF.add("SELECT REC FROM DATALIST");
        IBSQLDEF.add("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
        IBSQLDEF.setInt("GROUPID", config::SystemDef.GroupId);
        IBSQLDEF.setString("PASNAME", platform::asciiUpper(folder));
        for (IBSQLDEF.open(); !IBSQLDEF.atEnd(); IBSQLDEF.next()) {
            rec = IBSQLDEF.field("REC").asInt();
        }
        IBSQLDEF.close();
        scope.commit();
    } catch (const std::exception&) {
        // The key only decides which row is marked; without it nothing is.
    }
}

} // namespace zeruba::db
