// The manual page and --help against the option table the parser reads: an option added,
// renamed or moved to other commands shows up in both, under the same group.
#include "cli/Arguments.h"
#include "cli/OptionTable.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An entry of the manual's OPTIONS section: the line after ".TP", the long options it
// names ("--" for the end of the options) and the ".SS" it is under.
struct TManualEntry {
    std::string Group;
    std::string Tag;
    std::vector<std::string> LongNames;
};

std::string ManualText()
{
    std::ifstream Manual(VLOOM_MANUAL);
    EXPECT_TRUE(Manual) << VLOOM_MANUAL;
    std::ostringstream Text;
    Text << Manual.rdbuf();
    return Text.str();
}

// The long options a line of roff names, "\-\-no\-progress" read as "--no-progress".
std::vector<std::string> RoffLongNames(const std::string& Line)
{
    static const std::regex LongName(R"(\\-\\-((\\-|[a-z])*))");
    std::vector<std::string> Names;
    for (std::sregex_iterator Match(Line.begin(), Line.end(), LongName), End; Match != End; ++Match)
        Names.push_back("--" + std::regex_replace((*Match)[1].str(), std::regex(R"(\\-)"), "-"));
    return Names;
}

std::vector<TManualEntry> ManualOptionEntries()
{
    std::istringstream Manual(ManualText());
    std::vector<TManualEntry> Entries;
    bool InOptions = false, TagNext = false;
    std::string Group;
    for (std::string Line; std::getline(Manual, Line);) {
        if (Line.starts_with(".SH "))
            InOptions = Line == ".SH OPTIONS";
        else if (InOptions && Line.starts_with(".SS "))
            Group = Line.substr(4);
        else if (InOptions && TagNext)
            Entries.push_back({Group, Line, RoffLongNames(Line)});
        TagNext = Line == ".TP";
    }
    return Entries;
}

std::string HelpNames(const TOption& Option)
{
    return Option.Short != 0 ? std::string("-") + Option.Short + ", " + std::string(Option.Long)
                             : std::string(Option.Long);
}

std::string GroupHeading(const TOption& Option)
{
    for (const TOptionGroup& Group : OptionGroups)
        if (Group.Commands == Option.Commands)
            return std::string(Group.Heading);
    return "";
}

TEST(ManualTest, DescribesEveryOptionOfTheTableUnderItsHelpGroup)
{
    const std::vector<TManualEntry> Entries = ManualOptionEntries();
    ASSERT_FALSE(Entries.empty());
    for (const TOption& Option : VloomOptions) {
        const auto Entry = std::find_if(Entries.begin(), Entries.end(), [&](const TManualEntry& Each) {
            return std::find(Each.LongNames.begin(), Each.LongNames.end(), Option.Long) != Each.LongNames.end();
        });
        ASSERT_TRUE(Entry != Entries.end()) << Option.Long << " has no entry in the manual's OPTIONS";
        // The manual sets the short and the long name apart in bold: ".BR \-a ", " \-\-audit".
        if (Option.Short != 0) {
            EXPECT_NE(Entry->Tag.find(std::string("\\-") + Option.Short + " \", \" "), std::string::npos)
                << Entry->Tag << " lacks -" << Option.Short;
        }
        // The help's heading ends in a colon, the manual's subsection does not.
        EXPECT_EQ(Entry->Group + ":", GroupHeading(Option)) << Option.Long;
    }
}

TEST(ManualTest, DescribesNoOptionTheParserLacks)
{
    for (const TManualEntry& Entry : ManualOptionEntries()) {
        ASSERT_FALSE(Entry.LongNames.empty()) << Entry.Tag;
        for (const std::string& Name : Entry.LongNames) {
            const bool Known = Name == "--"
                               || std::any_of(std::begin(VloomOptions), std::end(VloomOptions),
                                              [&](const TOption& Option) { return Option.Long == Name; });
            EXPECT_TRUE(Known) << Name << " in the manual is no option of vloom";
        }
    }
}

TEST(HelpTest, NamesEveryOptionOfTheTable)
{
    const std::string Help = HelpText();
    for (const TOption& Option : VloomOptions)
        EXPECT_NE(Help.find(HelpNames(Option)), std::string::npos) << HelpNames(Option);
}

TEST(ManualTest, HelpAndManualNameTheEnvironment)
{
    EXPECT_NE(HelpText().find("VERILOOM_MD5_LANES"), std::string::npos);
    EXPECT_NE(ManualText().find(".B VERILOOM_MD5_LANES"), std::string::npos);
}

} // namespace
