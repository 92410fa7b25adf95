// The data information file reader: the input is the bytes of an information file
// beside a data database. Whatever the bytes, reading gives a record and never throws
// (a file that is no profile reads as the defaults); the same bytes always give the same
// record; no text field spans a line; the version reads back through its own text.

#include "db/TDataInfomation.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ProfileFile.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

using namespace zeruba;
using zeruba::fuzz::check;

namespace {

bool isOneLine(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view bytes = input.rest();
    const std::string path = fuzz::scratchPath("vnacc.ini");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        check(out.good(), "the information file can be written");
    }

    db::TDataInfomationRec rec;
    rec.STATUS = 99;
    rec.SHOUGOU = "left over";
    try {
        db::ReadDataInfoFile(path, rec);
    } catch (const std::exception& e) {
        fuzz::fail("an information file of any content is read without an exception", e.what());
    }

    if (bytes.find('\0') != std::string_view::npos || bytes.size() > platform::kMaxProfileFileSize) {
        check(rec == db::TDataInfomationRec{}, "a file that is no profile reads as the defaults", bytes);
    }
    if (!rec.SHOUGOU.empty()) {
        check(!rec.DATALISTNAME.empty(), "a company name gives a list name", bytes);
    }
    for (const std::string* text : {&rec.OPERATOR, &rec.SHARE_OPERATOR, &rec.DATALISTNAME, &rec.CODE, &rec.SHOUGOU,
                                    &rec.KANA, &rec.KISHU, &rec.KIMATU, &rec.VERSION2}) {
        check(isOneLine(*text), "no text field spans a line", *text);
    }

    db::TDataInfomationRec again;
    db::ReadDataInfoFile(path, again);
    check(again == rec, "the same bytes give the same record", bytes);

    db::TDataInfomationRec version;
    db::ParseVersion1(db::Version1Text(rec), version);
    for (int i = 0; i < 3; ++i) {
        check(version.VERSION1[i] == rec.VERSION1[i], "the version reads back through its text", db::Version1Text(rec));
    }
    return 0;
}
