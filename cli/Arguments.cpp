/*
 * Turns the words after the program name into a TInvocation, and builds the help text from the
 * same option table. ParseArguments resets the result, finds the command and hands the remaining
 * words to a TOptionReader, which looks each option up among those the command accepts, converts
 * its value and collects the operands. Only then are the operands counted and the options tested
 * against each other. A refusal travels as a message in Error and a false result, which ends the
 * parse and may leave the invocation partly filled.
 */
#include "cli/Arguments.h"

#include "cli/OptionTable.h"
#include "cli/TerminalText.h"
#include "hash/CryptoAPI.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

struct TCommandName {
    std::string_view Name;
    TCommand Command;
};
// Compared exactly, unlike the names of hash types and formats: "Make" is an unknown command.
// Several spellings may lead to one command.
constexpr TCommandName CommandNames[] = {
    {"make", TCommand::Make}, {"update", TCommand::Update},     {"check", TCommand::Check},
    {"hash", TCommand::Hash}, {"help", TCommand::Help},         {"--help", TCommand::Help},
    {"-h", TCommand::Help},   {"--version", TCommand::Version}, {"-V", TCommand::Version},
};

// FindName works on any entry type that has a member called Name.
struct THashTypeName {
    std::string_view Name;
    int32_t Type;
};
// Names must be lower case here, because SameLetters folds only the typed word. The message for an
// unknown type in Apply lists them by hand and has to follow a change.
constexpr THashTypeName HashTypeNames[] = {
    {"md2", HashTypeMD2},
    {"md4", HashTypeMD4},
    {"md5", HashTypeMD5},
    {"adler32", HashTypeAdler32},
};

struct TFormatName {
    std::string_view Name;
    TMakeFormat Format;
};
constexpr TFormatName FormatNames[] = {{"vloom", TMakeFormat::Vloom}, {"md5sum", TMakeFormat::Md5sum}};

// The command's bit in TOption::Commands, by which the reader tells which options the command
// accepts.
unsigned CommandBit(TCommand Command)
{
    switch (Command) {
    case TCommand::Make:
        return ForMake;
    case TCommand::Check:
        return ForCheck;
    case TCommand::Hash:
        return ForHash;
    case TCommand::Update:
        return ForUpdate;
    case TCommand::Help:
    case TCommand::Version:
        return ForInfo;
    }
    // Reached only by a value outside the enumeration; 0 shares a bit with no option, so Find
    // would then find none.
    return 0;
}

// A word from the command line as a usage error quotes it, safe for the terminal.
std::string Quoted(std::string_view Word)
{
    std::string Text(1, '\'');
    Text.append(TerminalSafe(Word)).append(1, '\'');
    return Text;
}

// Name must be lower case already. Only ASCII letters are folded, whatever the locale, and the
// lengths must agree, so "md" does not match "md5".
bool SameLetters(std::string_view Text, std::string_view Name)
{
    return std::equal(Text.begin(), Text.end(), Name.begin(), Name.end(),
                      [](char A, char B) { return (A >= 'A' && A <= 'Z' ? A - 'A' + 'a' : A) == B; });
}

// Looks a value up in a table of lower-case names, in any case.
template <typename TEntry, std::size_t Size>
const TEntry* FindName(const TEntry (&Table)[Size], std::string_view Text)
{
    for (const TEntry& Entry : Table)
        if (SameLetters(Text, Entry.Name))
            return &Entry;
    return nullptr;
}

// A number of units with a unit from Units, none meaning the unit of Scale 1 where
// Bare; false for anything else.
struct TUnit {
    std::string_view Name;
    // Never 0, since ParseAmount divides by it.
    uint64_t Scale;
};

// Units are compared exactly, so "500G" is read but "500g" is not. Zero is refused with or without
// a unit. Amount can be relied on only after true: a bare number is stored even where it is then
// refused.
bool ParseAmount(std::string_view Text, std::initializer_list<TUnit> Units, bool Bare, uint64_t& Amount)
{
    uint64_t Number = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
    // from_chars skips no blanks and takes no sign for an unsigned number, so " 5" and "-5" end
    // here, as does a number beyond 64 bits.
    if (Error != std::errc() || End == Text.data())
        return false;
    const std::string_view Unit(End, static_cast<std::size_t>(Text.data() + Text.size() - End));
    if (Unit.empty()) {
        Amount = Number;
        return Bare && Number > 0;
    }
    for (const TUnit& Each : Units)
        if (Unit == Each.Name) {
            // Dividing first keeps the product within 64 bits: for "T" the limit is 16777215, and
            // 16777216T, which is 2^64 bytes, is refused instead of wrapping to 0.
            if (Number == 0 || Number > UINT64_MAX / Each.Scale)
                return false;
            Amount = Number * Each.Scale;
            return true;
        }
    return false;
}

// Tries sizes first, then durations. No unit name is in both lists, so the order decides nothing
// but the bare number, which counts bytes: "1M" is 1048576 bytes, "1min" is 60 seconds.
bool ParseBudget(std::string_view Text, TInvocation& Invocation)
{
    constexpr uint64_t Ki = 1024;
    uint64_t Amount = 0;
    if (ParseAmount(Text,
                    {{"B", 1},
                     {"K", Ki},
                     {"KiB", Ki},
                     {"M", Ki * Ki},
                     {"MiB", Ki * Ki},
                     {"G", Ki * Ki * Ki},
                     {"GiB", Ki * Ki * Ki},
                     {"T", Ki * Ki * Ki * Ki},
                     {"TiB", Ki * Ki * Ki * Ki}},
                    true, Amount)) {
        Invocation.BudgetBytes = Amount;
        // Each kind clears the other, so the last --budget given wins and at most one of the two
        // fields is above 0.
        Invocation.BudgetSeconds = 0;
        return true;
    }
    // Bare is false here because a number without a unit has been taken as bytes. The limit keeps
    // the conversion to the signed field in range; "2h" gives 7200.
    if (ParseAmount(Text, {{"s", 1}, {"min", 60}, {"h", 3600}, {"d", 86400}}, false, Amount)
        && Amount <= static_cast<uint64_t>(INT64_MAX)) {
        Invocation.BudgetSeconds = static_cast<int64_t>(Amount);
        Invocation.BudgetBytes = 0;
        return true;
    }
    return false;
}

bool ParsePercent(std::string_view Text, double& Percent)
{
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Percent);
    // The number must reach the end of the text or a single closing '%': in "12.5%" it has to stop
    // at offset 4 of 5.
    if (End != Text.data() + Text.size() - (Text.ends_with('%') ? 1 : 0))
        return false;
    // The error still matters after the position test: for "%" alone nothing is read, yet the
    // position fits. A NaN, which from_chars accepts, fails both comparisons.
    return Error == std::errc() && Percent > 0 && Percent <= 100;
}

// The whole text must be the number, so "4x" is refused. Jobs may already hold a value out of
// range when this returns false; the caller then gives up the whole parse.
bool ParseJobs(std::string_view Text, unsigned& Jobs)
{
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Jobs);
    return Error == std::errc() && End == Text.data() + Text.size() && Jobs >= 1 && Jobs <= MaxJobs;
}

// "K/N" with 1 <= K <= N.
bool ParseShard(std::string_view Text, TRecordShard& Shard)
{
    const char* const End = Text.data() + Text.size();
    auto [Slash, IndexError] = std::from_chars(Text.data(), End, Shard.Index);
    // The end is tested before the character is read, since "3" alone leaves Slash at the end of
    // the text.
    if (IndexError != std::errc() || Slash == End || *Slash != '/')
        return false;
    auto [Stop, CountError] = std::from_chars(Slash + 1, End, Shard.Count);
    // The two comparisons also rule out a Count of 0: "2/4" passes, "0/4", "5/4" and "0/0" do not.
    return CountError == std::errc() && Stop == End && Shard.Index >= 1 && Shard.Index <= Shard.Count;
}

// Reads the options and operands after the command word: long options with "=VALUE"
// or the next argument as value, single letters alone or combined ("-qa"), where a
// letter that takes a value ends the group and takes the rest ("-qj4") or the next
// argument ("-qj 4").
class TOptionReader {
public:
    // Target.Command must be set before this, as the accepted options are fixed here. Both
    // references must outlive the reader.
    TOptionReader(const std::vector<std::string>& Arguments, TInvocation& Target)
        : FArgs(Arguments), FInvocation(Target), FCommand(CommandBit(Target.Command))
    {
    }

    // Options and operands may be mixed until "--"; after it every word is an operand, even one
    // that starts with a dash. Options are applied as they are met, so those before a bad one have
    // already changed the invocation.
    bool Read(std::string& Error)
    {
        bool OptionsEnded = false;
        // Starts at 1, behind the command word. The index is a member because Take moves it past
        // an argument it uses as a value.
        for (FNext = 1; FNext < FArgs.size(); ++FNext) {
            const std::string& Argument = FArgs[FNext];
            // "-" alone is an operand, the name for standard input. With it and the empty word out
            // of the way, Argument[1] below is a real character.
            if (OptionsEnded || Argument == "-" || Argument.empty() || Argument[0] != '-')
                FInvocation.Operands.push_back(Argument);
            else if (Argument == "--")
                OptionsEnded = true;
            else if (!(Argument[1] == '-' ? ReadLong(Argument, Error) : ReadLetters(Argument, Error)))
                return false;
        }
        return true;
    }

    // Kept apart from the invocation, because ParseArguments weighs them only after all options
    // have been read, and help goes before version.
    bool HelpAsked = false;
    bool VersionAsked = false;

private:
    // Name keeps its leading dashes, as the table's Long does, and must match in full;
    // abbreviations are not accepted.
    bool ReadLong(const std::string& Argument, std::string& Error)
    {
        // Only the first '=' divides, so "--output=a=b" gives the value "a=b". Without one, substr
        // takes the whole argument as the name.
        const std::size_t Equals = Argument.find('=');
        const std::string Name = Argument.substr(0, Equals);
        const TOption* Option = Find([&](const TOption& Each) { return Each.Long == Name; });
        if (!Option) {
            Error = "unknown option " + Quoted(Name);
            return false;
        }
        // Absent and empty differ: "--output=" carries an empty value, so Take does not reach for
        // the next argument.
        std::optional<std::string> Value;
        if (Equals != std::string::npos)
            Value = Argument.substr(Equals + 1);
        if (Value && !Option->TakesValue) {
            Error = "option " + Quoted(Name) + " takes no value";
            return false;
        }
        return Take(*Option, Name, Value, Error);
    }

    // In "-qj4" the letter q is applied, then j takes "4" and ends the group. An '=' is no
    // separator here: "-j=4" hands on "=4", which ParseJobs refuses.
    bool ReadLetters(const std::string& Argument, std::string& Error)
    {
        for (std::size_t Index = 1; Index < Argument.size(); ++Index) {
            const std::string Name = {'-', Argument[Index]};
            const TOption* Option = Find([&](const TOption& Each) { return Each.Short == Argument[Index]; });
            if (!Option) {
                Error = "unknown option " + Quoted(Name);
                return false;
            }
            std::optional<std::string> Value;
            // When the letter is the last of its group, Value stays absent and Take uses the next
            // argument.
            if (Option->TakesValue && Index + 1 < Argument.size())
                Value = Argument.substr(Index + 1);
            if (!Take(*Option, Name, Value, Error))
                return false;
            // The rest of the group was the value, or there was no rest; reading on would take the
            // value's characters for options.
            if (Option->TakesValue)
                break;
        }
        return true;
    }

    // Options of other commands are passed over, so one that exists but does not suit this command
    // is reported as unknown.
    template <typename TMatch>
    const TOption* Find(TMatch Matches) const
    {
        for (const TOption& Option : VloomOptions)
            if ((Option.Commands & FCommand) != 0 && Matches(Option))
                return &Option;
        return nullptr;
    }

    // Takes the option's value from the next argument when it needs one and has none.
    bool Take(const TOption& Option, const std::string& Name, std::optional<std::string> Value, std::string& Error)
    {
        if (Option.TakesValue && !Value) {
            // The next argument is taken whatever it looks like, so "--output -" works, and
            // "--output --" takes "--" as the value instead of ending the options.
            if (FNext + 1 >= FArgs.size()) {
                Error = "option " + Quoted(Name) + " needs a value";
                return false;
            }
            Value = FArgs[++FNext];
        }
        // An option that takes no value passes an empty one, which its case in Apply does not look
        // at.
        return Apply(Option.Key, Name, Value.value_or(""), Error);
    }

    // Converts and stores one option. Name is the spelling to quote in an error. Where an option
    // with a value is repeated, the later one overwrites the earlier.
    bool Apply(TOptionKey Key, const std::string& Name, const std::string& Value, std::string& Error)
    {
        switch (Key) {
        case TOptionKey::Help:
            HelpAsked = true;
            return true;
        case TOptionKey::Version:
            VersionAsked = true;
            return true;
        case TOptionKey::Quiet:
            FInvocation.Quiet = true;
            return true;
        case TOptionKey::Audit:
            FInvocation.Audit = true;
            return true;
        case TOptionKey::Status:
            FInvocation.Status = true;
            return true;
        case TOptionKey::IgnoreMissing:
            FInvocation.IgnoreMissing = true;
            return true;
        case TOptionKey::Warn:
            FInvocation.Warn = true;
            return true;
        case TOptionKey::Json:
            FInvocation.Json = true;
            return true;
        case TOptionKey::Progress:
        case TOptionKey::NoProgress:
            // The two switches share one field, so the later of them wins.
            FInvocation.Progress = Key == TOptionKey::Progress;
            return true;
        case TOptionKey::Jobs:
            if (!ParseJobs(Value, FInvocation.Jobs)) {
                Error = "invalid number of jobs " + Quoted(Value) + " (give 1 to " + std::to_string(MaxJobs) + ")";
                return false;
            }
            // Tells a count the user gave from the default that ParseArguments put in Jobs, even
            // when both are the same number.
            FInvocation.JobsGiven = true;
            return true;
        case TOptionKey::Shard:
            if (!ParseShard(Value, FInvocation.Shard)) {
                Error = "invalid shard " + Quoted(Value) + " (give K/N, where 1 <= K <= N)";
                return false;
            }
            return true;
        case TOptionKey::Type:
            if (const THashTypeName* Type = FindName(HashTypeNames, Value)) {
                FInvocation.HashType = Type->Type;
                return true;
            }
            Error = "unknown hash type " + Quoted(Value) + " (give md2, md4, md5 or adler32)";
            return false;
        case TOptionKey::Format:
            if (const TFormatName* Format = FindName(FormatNames, Value)) {
                FInvocation.Format = Format->Format;
                return true;
            }
            Error = "unknown format " + Quoted(Value) + " (give vloom or md5sum)";
            return false;
        case TOptionKey::Oldest:
            if (!ParsePercent(Value, FInvocation.OldestPercent)) {
                Error = "invalid share " + Quoted(Value) + " (give a percentage above 0, at most 100)";
                return false;
            }
            return true;
        case TOptionKey::Budget:
            if (!ParseBudget(Value, FInvocation)) {
                Error = "invalid budget " + Quoted(Value) + " (give a size such as 500G or a duration such as 2h)";
                return false;
            }
            return true;
        case TOptionKey::Output:
        case TOptionKey::Base:
            // Reached by "--base=" or an empty next argument. An empty Base has to go on meaning
            // that the option was not given, which is how CheckCombination reads it.
            if (Value.empty()) {
                Error = "option " + Quoted(Name) + " needs a value";
                return false;
            }
            (Key == TOptionKey::Output ? FInvocation.Output : FInvocation.Base) = Value;
            return true;
        }
        return false;
    }

    const std::vector<std::string>& FArgs;
    TInvocation& FInvocation;
    const unsigned FCommand;
    // Index in FArgs of the argument being read, or of the value Take used last.
    std::size_t FNext = 1;
};

// Counts the operands each command wants and, for check, splits them into the list and the paths
// to select.
bool CheckOperands(TInvocation& Invocation, std::string& Error)
{
    std::vector<std::string>& Operands = Invocation.Operands;
    const std::size_t Count = Operands.size();
    switch (Invocation.Command) {
    case TCommand::Make:
        if (Count != 1)
            Error = "make wants exactly one FOLDER";
        return Count == 1;
    case TCommand::Update:
        if (Count != 1)
            Error = "update wants exactly one FOLDER";
        return Count == 1;
    case TCommand::Check:
        if (Count == 0) {
            Error = "check wants a CHECKFILE";
            return false;
        }
        // Copied before the resize drops them: operands "sums.md5 a b" leave "sums.md5" in
        // Operands and put "a" and "b" in Paths.
        Invocation.Paths.assign(Operands.begin() + 1, Operands.end());
        Operands.resize(1);
        return true;
    case TCommand::Hash:
        if (Count == 0)
            Error = "hash wants at least one FILE";
        return Count > 0;
    case TCommand::Help:
    case TCommand::Version:
        if (Count != 0)
            Error = "unexpected argument " + Quoted(Operands.front());
        return Count == 0;
    }
    return false;
}

// Options that each make sense alone but not together.
bool CheckCombination(const TInvocation& Invocation, std::string& Error)
{
    // The first conflict found is the one reported. Error must be empty on entry, since the result
    // is read from it; ParseArguments clears it and comes here only after CheckOperands succeeded.
    if (Invocation.Status && Invocation.Json)
        Error = "options '--status' and '--json' exclude each other";
    else if (Invocation.Output == "-" && Invocation.Json)
        Error = "options '--output -' and '--json' would both write to standard output";
    else if (Invocation.Audit && !Invocation.Operands.empty() && Invocation.Operands.front() == "-")
        Error = "option '--audit' needs a list it can read twice, not standard input";
    else if ((Invocation.OldestPercent > 0 || Invocation.BudgetBytes > 0 || Invocation.BudgetSeconds > 0)
             && (!Invocation.Base.empty() || (!Invocation.Operands.empty() && Invocation.Operands.front() == "-")))
        Error = "a rolling check needs the history beside its list, not standard input or '--base'";
    return Error.empty();
}

} // namespace

// Arguments starts with the command word, not the program name. Invocation is meant for use only
// after true; after false, Error holds the message.
bool ParseArguments(const std::vector<std::string>& Arguments, unsigned DefaultJobs, TInvocation& Invocation,
                    std::string& Error)
{
    // Nothing from an earlier call survives, and the defaults go in before the reader runs so that
    // options can replace them.
    Invocation = TInvocation{};
    Invocation.Jobs = DefaultJobs;
    Invocation.HashType = HashTypeMD5;
    Error.clear();
    if (Arguments.empty()) {
        Error = "no command given";
        return false;
    }
    const auto* Found = std::find_if(std::begin(CommandNames), std::end(CommandNames),
                                     [&](const TCommandName& Entry) { return Entry.Name == Arguments.front(); });
    if (Found == std::end(CommandNames)) {
        Error = "unknown command " + Quoted(Arguments.front());
        return false;
    }
    // Set before the reader is built, because its constructor derives the accepted options from
    // the command.
    Invocation.Command = Found->Command;
    TOptionReader Reader(Arguments, Invocation);
    // A bad option fails even beside --help, since the help request is looked at only once every
    // option has been read.
    if (!Reader.Read(Error))
        return false;
    // --help, and then --version, anywhere win over missing or surplus operands.
    const bool HelpAsked = Reader.HelpAsked || Invocation.Command == TCommand::Help;
    // Leaves before the operand and combination checks. The command word for version does not take
    // this way by itself, so "vloom --version extra" is refused by CheckOperands.
    if (HelpAsked || Reader.VersionAsked) {
        Invocation.Command = HelpAsked ? TCommand::Help : TCommand::Version;
        Invocation.Operands.clear();
        return true;
    }
    // The order matters: CheckCombination looks at the first operand, and relies on an Error that
    // CheckOperands left empty.
    return CheckOperands(Invocation, Error) && CheckCombination(Invocation, Error);
}
namespace {

// Descriptions thus have 84 - 24 = 60 characters a line.
constexpr std::size_t HelpWidth = 84, DescriptionColumn = 24;

// "  -j, --jobs N" or "      --json": the option as the help names it.
std::string HelpNames(const TOption& Option)
{
    // Both forms are six characters long, so the long names line up whether or not there is a
    // letter.
    std::string Names = Option.Short != 0 ? std::string("  -") + Option.Short + ", " : std::string(6, ' ');
    Names += Option.Long;
    if (Option.TakesValue) {
        Names += ' ';
        Names += Option.ValueName;
    }
    return Names;
}

// Appends the option's names and, from DescriptionColumn on, its description wrapped
// between words to HelpWidth.
void AppendOption(std::string& Text, const TOption& Option)
{
    std::string Line = HelpNames(Option);
    // At least two blanks must part names and description: up to 22 characters share the line, as
    // "  -j, --jobs N" with 14 does, while longer names get a line of their own.
    if (Line.size() + 2 > DescriptionColumn) {
        Text += Line + '\n';
        Line.clear();
    }
    Line.resize(DescriptionColumn, ' ');
    // The padding means Line is never empty, so a flag has to tell whether a word is on it yet.
    bool LineHasWords = false;
    for (std::size_t Start = 0; Start < Option.Description.size();) {
        // For the last word find returns npos, which min turns into the end of the description.
        const std::size_t End = std::min(Option.Description.find(' ', Start), Option.Description.size());
        const std::string_view Word = Option.Description.substr(Start, End - Start);
        // The extra 1 is the blank before the word, and a line may be exactly HelpWidth long. A
        // word too long for any line is put on one alone, uncut, because a line without words is
        // never broken.
        if (LineHasWords && Line.size() + 1 + Word.size() > HelpWidth) {
            Text += Line + '\n';
            Line.assign(DescriptionColumn, ' ');
            LineHasWords = false;
        }
        if (LineHasWords)
            Line += ' ';
        Line += Word;
        LineHasWords = true;
        // Steps over the blank; after the last word Start lies beyond the end and the loop stops.
        Start = End + 1;
    }
    Text += Line + '\n';
}

} // namespace

std::string HelpText()
{
    // The commands and examples are written by hand, while the options come from the table, so a
    // change to CommandNames has to be repeated here.
    std::string Text = "Usage: vloom make [OPTION]... FOLDER\n"
                       "       vloom update [OPTION]... FOLDER\n"
                       "       vloom check [OPTION]... CHECKFILE|- [PATH]...\n"
                       "       vloom hash [--type T] FILE|-...\n"
                       "       vloom --help | --version\n"
                       "\n"
                       "  make    writes FOLDER/VLOOM-sums.MD5 with the MD5 sum of every file below FOLDER\n"
                       "          (hidden entries and checkfiles named VLOOM-sums.MD5 are left out)\n"
                       "  update  brings FOLDER/VLOOM-sums.MD5 up to date with the help of its history\n"
                       "          (FOLDER/.VLOOM-sums.MD5.history, made by the first update): only new\n"
                       "          files and files whose size, time or identity changed are read; the\n"
                       "          checkfile is the one make would write\n"
                       "  check   hashes every file CHECKFILE lists and compares; CHECKFILE is a checkfile,\n"
                       "          md5sum's output, BSD-style 'MD5 (path) = sum' lines or openssl's\n"
                       "          'MD5(path)= sum' lines, told apart by their content; listed paths\n"
                       "          are relative to CHECKFILE's folder; '-' reads the list from\n"
                       "          standard input; with PATHs (relative to the base folder, or\n"
                       "          absolute), only the records that are a PATH or lie below one are\n"
                       "          tested\n"
                       "  hash    prints each FILE's digest, two spaces and its name, as md5sum does\n"
                       "          (names holding a backslash or a line break are escaped as md5sum\n"
                       "          escapes them); '-' hashes standard input\n"
                       "\n";
    // Commands must equal the group's set exactly, not just overlap it, so an option is not
    // repeated under every command that accepts it. One whose set matches no group would not be
    // listed at all.
    for (const TOptionGroup& Group : OptionGroups) {
        Text += Group.Heading;
        Text += '\n';
        for (const TOption& Option : VloomOptions)
            if (Option.Commands == Group.Commands)
                AppendOption(Text, Option);
    }
    // Read handles "--" itself without a table lookup, so its line is added by hand, set to the
    // same column as the descriptions.
    Text += "  --                    end the options; what follows are operands\n"
            "Single letters combine: -qa is -q -a, and -qj4 is -q -j 4.\n"
            "\n"
            "Results go to standard output, diagnostics to standard error; a progress line\n"
            "appears on standard error when it is a terminal.\n"
            "\n"
            "Environment:\n"
            "  VERILOOM_MD5_LANES    scalar, avx2 or avx512: hash with that SIMD lane variant\n"
            "\n"
            "Examples:\n"
            "  vloom make /srv/archive\n"
            "  vloom make --output ~/disc.md5 /media/disc\n"
            "  vloom check --base /media/disc ~/disc.md5\n"
            "  gunzip -c disc.md5.gz | vloom check --base /media/disc -\n"
            "  vloom check --status --ignore-missing sums.md5 && echo intact\n"
            "  vloom update /srv/archive && vloom check --budget 1h /srv/archive/VLOOM-sums.MD5\n"
            "\n"
            "Exit status:\n"
            "  0    every file matched (with --audit, and none is new); make: every file was hashed\n"
            "  1    a sum did not match, a file could not be read, nothing was tested, a PATH\n"
            "       selects no record, or (with --audit) a file is not listed; make: a file was\n"
            "       left out of the checkfile\n"
            "  2    a usage error, or a checkfile that cannot be read or written (make: no files)\n"
            "  70   an internal error: a sum came back for another file; nothing was written\n"
            "  130  interrupted (Ctrl-C); no checkfile was written or changed\n"
            "       (likewise 143 after SIGTERM, 129 after SIGHUP)\n";
    return Text;
}
