// JSON text, read back by a JSON parser that knows nothing of how it was made.
#include "cli/JsonText.h"

#include "ChildProcess.h"
#include "CoreTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

struct TEscaped {
    std::string Bytes;
    std::string Json;
};

class JsonStringTest : public testing::TestWithParam<TEscaped> {};

TEST_P(JsonStringTest, EscapesWhatJsonOrATerminalCannotTakePlainly)
{
    EXPECT_EQ(JsonString(GetParam().Bytes), GetParam().Json);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonStringTest,
    testing::Values(
        TEscaped{"", R"("")"}, TEscaped{"docs/a b.txt", R"("docs/a b.txt")"},
        TEscaped{"say \"hi\"\\", R"("say \"hi\"\\")"}, TEscaped{"n\nr\rt\t", R"("n\nr\rt\t")"},
        TEscaped{std::string("\0\x01\x1b[31m\x7f", 8), R"("\u0000\u0001\u001b[31m\u007f")"},
        // Valid UTF-8 of two, three and four bytes stands; C1 controls are escaped.
        TEscaped{"\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e", "\"\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e\""},
        TEscaped{"\xc2\x80\xc2\x9b\xc2\xa0", "\"\\u0080\\u009b\xc2\xa0\""},
        TEscaped{"r\xe2\x80\xaetxt\xd8\x9c\xe2\x81\xa9\xe2\x80\xaf", "\"r\\u202etxt\\u061c\\u2069\xe2\x80\xaf\""},
        // Each byte outside valid UTF-8 on its own.
        TEscaped{"\xff\xfe", R"("\udcff\udcfe")"}, TEscaped{"a\xc3", R"("a\udcc3")"}, TEscaped{"\xc3(", R"("\udcc3(")"},
        TEscaped{"\xc0\xaf", R"("\udcc0\udcaf")"}, TEscaped{"\xe0\x80\xaf", R"("\udce0\udc80\udcaf")"},
        TEscaped{"\xed\xa0\x80", R"("\udced\udca0\udc80")"},
        TEscaped{"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
        TEscaped{"\xf0\x9f\x98!", R"("\udcf0\udc9f\udc98!")"}, TEscaped{"\x80\xc3\xbc", "\"\\udc80\xc3\xbc\""}));

// Every kind of byte string, each with a number and a nested object beside it.
const std::vector<std::string> Names = {
    "",
    "plain/path.txt",
    "quote\" back\\slash",
    std::string("\0 \x01\x1f\x7f\n\r\t\b\f", 11),
    "\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e \xef\xbf\xbf",
    "\xc2\x80\xc2\x9f\xc2\xa0",
    "r\xe2\x80\xaetxt.exe \xe2\x81\xa6\xe2\x80\x8e",
    "\xff\xfe\x80 \xc3 \xc0\xaf \xe0\x80\x80 \xed\xa0\x80 \xed\xbf\xbf \xf4\x90\x80\x80 \xf5 \xf0\x9f\x98",
    "mixed \xe2\x82\xac\xe2\x82 end\xc3",
};

std::string Hex(const std::string& Bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string Text;
    for (unsigned char Byte : Bytes)
        Text.append(1, Digits[Byte >> 4]).append(1, Digits[Byte & 15]);
    return Text;
}

// Reads each line as strict UTF-8 and then as JSON, and prints the bytes of "path" in
// hexadecimal, the number and the nested object.
constexpr char Reader[] = R"(
import json, sys
for line in sys.stdin.buffer:
    value = json.loads(line.decode("utf-8"))
    print(value["path"].encode("utf-8", "surrogateescape").hex(), value["n"], json.dumps(value["summary"]))
)";

TEST(JsonTextTest, ReadsBackAsTheSameBytesAndNumbers)
{
    std::string Lines;
    std::string Expected;
    for (std::size_t Index = 0; Index < Names.size(); ++Index) {
        const std::string Line =
            TJsonObject()
                .AddText("path", Names[Index])
                .AddNumber("n", Index)
                .AddObject("summary", TJsonObject().AddNumber("tested", UINT64_MAX - Index).AddText("checkfile", "-"))
                .Text();
        EXPECT_EQ(Line.find('\n'), std::string::npos) << Line;
        Lines += Line + '\n';
        Expected += Hex(Names[Index]) + " " + std::to_string(Index)
                    + " {\"tested\": " + std::to_string(UINT64_MAX - Index) + ", \"checkfile\": \"-\"}\n";
    }
    TTempFolder Scratch;
    const TProgramRun Read = RunProgram({"/usr/bin/python3", "-c", Reader}, Scratch.Path(), Lines);
    ASSERT_EQ(Read.Status, 0) << Read.Err;
    EXPECT_EQ(Read.Out, Expected);
}

TEST(JsonTextTest, BuildsObjectsFieldByField)
{
    EXPECT_EQ(TJsonObject().Text(), "{}");
    EXPECT_EQ(TJsonObject().AddText("path", "a").AddText("result", "ok").Text(), R"({"path":"a","result":"ok"})");
    EXPECT_EQ(TJsonObject().AddObject("summary", TJsonObject().AddNumber("hashed", 3).AddNumber("left_out", 0)).Text(),
              R"({"summary":{"hashed":3,"left_out":0}})");
}

} // namespace
