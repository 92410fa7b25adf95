#include "text/LineBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeruba::text {
namespace {

// The text cut at every place where a line may start.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at : JapaneseLineBreaks(text)) {
        out.push_back(text.substr(start, at - start));
        start = at;
    }
    out.push_back(text.substr(start));
    return out;
}

bool breaksBetween(const std::string& text, const std::string& before, const std::string& after) {
    const std::vector<std::string> p = pieces(text);
    for (std::size_t i = 1; i < p.size(); ++i) {
        const std::string& left = p[i - 1];
        if (left.size() >= before.size() && left.compare(left.size() - before.size(), before.size(), before) == 0 &&
            p[i].rfind(after, 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(JapaneseLineBreaks, UnitsAReaderKeepsTogetherAreNeverSplit) {
    const std::string hint = "パスワード(英数字8文字以内)を入力し、[OK]ボタンを押して下さい。"
                             "3回続けて失敗すると「データ選択」画面に戻ります。";
    struct Case {
        const char* before;
        const char* after;
    };
    // A number and its counter, a closing bracket or full stop, an opening bracket and
    // what it opens.
    for (const Case& c : {Case{"3", "回"}, Case{"8", "文"}, Case{"内", ")"}, Case{"い", "。"}, Case{"す", "。"},
                          Case{"択", "」"}, Case{"「", "デ"}, Case{"(", "英"}, Case{"[", "OK"}}) {
        EXPECT_FALSE(breaksBetween(hint, c.before, c.after)) << c.before << " / " << c.after;
    }
    // It still breaks: after the full stop before "3回", after a closing bracket.
    EXPECT_TRUE(breaksBetween(hint, "。", "3"));
    EXPECT_GT(pieces(hint).size(), 8U);
    EXPECT_FALSE(breaksBetween("2019年4月1日から15期です", "15", "期"));
    EXPECT_FALSE(breaksBetween("全角の３回目", "３", "回"));
}

TEST(JapaneseLineBreaks, WordJoinersGoWhereALayoutCouldBreakButMayNot) {
    const std::string joiner(kWordJoiner);
    // Between the digit and its counter, and inside "続けて"; none after "。" where a
    // line may start, none inside ASCII words or next to blanks and line breaks.
    const std::string text = WithJapaneseLineBreaks("下さい。3回続けて\nOK Cancel");
    EXPECT_NE(text.find("3" + joiner + "回"), std::string::npos) << text;
    EXPECT_NE(text.find("い" + joiner + "。"), std::string::npos) << text;
    EXPECT_EQ(text.find("。" + joiner + "3"), std::string::npos) << text;
    EXPECT_NE(text.find("\nOK Cancel"), std::string::npos) << text;
    // Removing the joiners gives the text back.
    std::string plain = text;
    for (std::size_t at; (at = plain.find(joiner)) != std::string::npos;) {
        plain.erase(at, joiner.size());
    }
    EXPECT_EQ(plain, "下さい。3回続けて\nOK Cancel");
    EXPECT_EQ(WithJapaneseLineBreaks(""), "");
    EXPECT_EQ(WithJapaneseLineBreaks("plain ASCII text, 3 words"), "plain ASCII text, 3 words");
}

} // namespace
} // namespace zeruba::text
