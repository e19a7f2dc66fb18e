/*
 * Runs ParseArguments over two tables of argument lists: those it must accept and those it must
 * refuse. For an accepted list, the expected TInvocation starts from Plain, is changed by the
 * row's Options function and is then compared as a whole, so a row names only what differs from
 * the defaults. For a refused list, the exact error text is compared. A new option or message
 * therefore usually means a new row and no new test body.
 */
#include "cli/Arguments.h"

#include "hash/CryptoAPI.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Differs from the job counts given in the tables, which are 2, 4 and 7, so a row where the parser
// kept the default by mistake cannot pass.
constexpr unsigned DefaultJobs = 3;

// What the parser gives for arguments without any option.
TInvocation Plain(TCommand Command, std::vector<std::string> Operands)
{
    // Fields not set below keep the defaults of TInvocation itself, so the tests also hold the
    // parser to leaving untouched whatever the arguments do not mention.
    TInvocation Invocation;
    Invocation.Command = Command;
    Invocation.Jobs = DefaultJobs;
    // MD5 is expected for commands that take no hash type too, because the whole invocation is
    // compared whatever the command.
    Invocation.HashType = HashTypeMD5;
    Invocation.Operands = std::move(Operands);
    return Invocation;
}

// One row of the table of accepted arguments. It is filled by position, so the order of the
// members matters, and the last one may be left out.
struct TAccepted {
    std::vector<std::string> Arguments;
    TCommand Command;
    std::vector<std::string> Operands;
    // Changes the plain expectation into what the row's options should give. The default does
    // nothing, which suits rows whose options merely repeat a default, such as --shard=1/1.
    std::function<void(TInvocation&)> Options = [](TInvocation&) {};
};

// GoogleTest finds this function by the type of its argument and uses it to describe a failing
// row. The brackets show where each argument ends: a path with a space prints as [a b.txt], and an
// empty argument as [].
void PrintTo(const TAccepted& Case, std::ostream* Out)
{
    for (const std::string& Argument : Case.Arguments)
        *Out << '[' << Argument << ']';
}

// Carries the row and nothing else; a test reaches it through GetParam.
class AcceptedTest : public testing::TestWithParam<TAccepted> {};

TEST_P(AcceptedTest, GivesTheCommandItsOptionsAndOperands)
{
    TInvocation Expected = Plain(GetParam().Command, GetParam().Operands);
    // Must come before the comparisons, since until then Expected holds just the defaults, the
    // command and the operands.
    GetParam().Options(Expected);
    TInvocation Invocation;
    std::string Error;
    // Stops the test when the arguments are refused, because the fields would then say nothing
    // useful. The parser's own message is printed as the reason.
    ASSERT_TRUE(ParseArguments(GetParam().Arguments, DefaultJobs, Invocation, Error)) << Error;
    // An accepted list must leave the error text empty, so a caller does not find a message beside
    // a success.
    EXPECT_EQ(Error, "");
    // The fields compared one by one add nothing to the final equality check, but a failure here
    // names the field and shows both values.
    EXPECT_EQ(Invocation.Command, Expected.Command);
    EXPECT_EQ(Invocation.Operands, Expected.Operands);
    EXPECT_EQ(Invocation.Paths, Expected.Paths);
    EXPECT_EQ(Invocation.Jobs, Expected.Jobs);
    EXPECT_EQ(Invocation.HashType, Expected.HashType);
    EXPECT_EQ(Invocation.Output, Expected.Output);
    EXPECT_EQ(Invocation.Base, Expected.Base);
    EXPECT_EQ(Invocation.Progress, Expected.Progress);
    // And every flag besides.
    EXPECT_TRUE(Invocation == Expected);
}

// Shared by rows with the same outcome. In the row for -qh it shows that a flag read before the
// help letter is kept, although the command becomes Help.
const auto Quiet = [](TInvocation& I) { I.Quiet = true; };
// Three spellings must give this same result: --quiet -j 4, -qj4 and -qj 4.
const auto QuietFourJobs = [](TInvocation& I) {
    I.Quiet = true;
    I.Jobs = 4;
    // Records that the count came from the arguments, which the number alone could not show if
    // someone gave the default count.
    I.JobsGiven = true;
};
// Builds an Options function for one hash type. The type is captured by value because the inner
// lambda runs long after this call has returned.
const auto Hashing = [](int32_t Type) { return [Type](TInvocation& I) { I.HashType = Type; }; };

// The rows are built before the tests run. Where an option is repeated, the later one counts:
// --format=MD5SUM followed by --format=Vloom gives the default format again, so that row needs no
// Options. After a bare -- the rest are operands, so the second --type in the adler32 row is a
// file name. The rows for help and version expect no operands even where some were given, as in
// hash -V x.
INSTANTIATE_TEST_SUITE_P(
    Arguments, AcceptedTest,
    testing::Values(
        TAccepted{{"make", "--quiet", "-j", "4", "some folder"}, TCommand::Make, {"some folder"}, QuietFourJobs},
        TAccepted{{"check", "sums.md5", "--audit", "--jobs=2"},
                  TCommand::Check,
                  {"sums.md5"},
                  [](TInvocation& I) {
                      // The options stand after the operand here, so the parser must go on looking
                      // for options once it has met the checkfile.
                      I.Audit = true;
                      I.Jobs = 2;
                      I.JobsGiven = true;
                  }},
        TAccepted{{"check", "x"}, TCommand::Check, {"x"}},
        TAccepted{{"check", "-j7", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // A value may be joined to its letter: -j7 means the same as -j 7.
                      I.Jobs = 7;
                      I.JobsGiven = true;
                  }},
        // Single letters combine; one that takes a value ends the group.
        TAccepted{{"check", "-qa", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // The group -qa stands for -q -a, so both flags are expected from one
                      // argument.
                      I.Quiet = true;
                      I.Audit = true;
                  }},
        TAccepted{{"check", "-aqw", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // The letters come in another order here, with a third one added; the order
                      // within a group makes no difference to the flags.
                      I.Quiet = true;
                      I.Audit = true;
                      I.Warn = true;
                  }},
        TAccepted{{"check", "-qj4", "x"}, TCommand::Check, {"x"}, QuietFourJobs},
        TAccepted{{"check", "-qj", "4", "x"}, TCommand::Check, {"x"}, QuietFourJobs},
        TAccepted{{"make", "-qo", "list.md5", "d"},
                  TCommand::Make,
                  {"d"},
                  [](TInvocation& I) {
                      // The o ends the group and nothing follows it, so its value is the next
                      // argument. That makes list.md5 the output and leaves d as the one operand.
                      I.Quiet = true;
                      I.Output = std::string("list.md5");
                  }},
        // Type and format names in any case.
        TAccepted{{"hash", "x"}, TCommand::Hash, {"x"}},
        TAccepted{{"hash", "--type", "adler32", "a", "--", "--type"},
                  TCommand::Hash,
                  {"a", "--type"},
                  Hashing(HashTypeAdler32)},
        TAccepted{{"hash", "-t", "MD5", "x"}, TCommand::Hash, {"x"}, Hashing(HashTypeMD5)},
        TAccepted{{"hash", "-tMd2", "x"}, TCommand::Hash, {"x"}, Hashing(HashTypeMD2)},
        TAccepted{{"hash", "--type=ADLER32", "x"}, TCommand::Hash, {"x"}, Hashing(HashTypeAdler32)},
        TAccepted{{"make", "--format", "md5sum", "d"},
                  TCommand::Make,
                  {"d"},
                  [](TInvocation& I) { I.Format = TMakeFormat::Md5sum; }},
        TAccepted{{"make", "--format=MD5SUM", "--format=Vloom", "d"}, TCommand::Make, {"d"}},
        TAccepted{{"check", "--shard", "2/3", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // The shard is kept as the pair K, N in the order written, so 2/3 means part
                      // 2 of 3.
                      I.Shard = {2, 3};
                  }},
        TAccepted{{"check", "--shard=1/1", "x"}, TCommand::Check, {"x"}},
        TAccepted{{"check", "--shard=10/10", "x", "p"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // K may equal N, which makes this the last of ten shards. It also shows that
                      // both numbers may have more than one digit.
                      I.Shard = {10, 10};
                      // For check, the first operand is the checkfile and the later ones go to
                      // Paths. Operands therefore stays at one entry however many paths are given.
                      I.Paths = {"p"};
                  }},
        // Standard input and output, and operands that look like options.
        TAccepted{{"hash", "-", "b"}, TCommand::Hash, {"-", "b"}}, TAccepted{{"check", "-"}, TCommand::Check, {"-"}},
        TAccepted{{"check", "-b", "/media/disc", "-"},
                  TCommand::Check,
                  {"-"},
                  [](TInvocation& I) { I.Base = std::string("/media/disc"); }},
        TAccepted{{"check", "list", "--base=../copy"},
                  TCommand::Check,
                  {"list"},
                  [](TInvocation& I) { I.Base = std::string("../copy"); }},
        TAccepted{
            {"make", "--output", "-", "d"}, TCommand::Make, {"d"}, [](TInvocation& I) { I.Output = std::string("-"); }},
        TAccepted{{"check", "list", "docs", "a b.txt"},
                  TCommand::Check,
                  {"list"},
                  [](TInvocation& I) {
                      // The paths keep the order in which they were given, and the space stays
                      // inside its argument: a b.txt is one path and not two.
                      I.Paths = {"docs", "a b.txt"};
                  }},
        TAccepted{{"check", "--", "-list", "-q"}, TCommand::Check, {"-list"}, [](TInvocation& I) { I.Paths = {"-q"}; }},
        // Options for scripts.
        TAccepted{{"check", "--status", "--ignore-missing", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // These two may be given together. The refused table shows that --status and
                      // --json may not.
                      I.Status = true;
                      I.IgnoreMissing = true;
                  }},
        TAccepted{{"check", "--warn", "--json", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      I.Warn = true;
                      // For check, JSON goes together with warnings. The flag is the same one that
                      // make and update set, so their rows expect the same field.
                      I.Json = true;
                  }},
        TAccepted{{"make", "--json", "-q", "d"},
                  TCommand::Make,
                  {"d"},
                  [](TInvocation& I) {
                      // make takes JSON as long as the list itself does not go to standard output;
                      // with -o - the same flag is refused.
                      I.Json = true;
                      I.Quiet = true;
                  }},
        TAccepted{{"make", "--progress", "d"}, TCommand::Make, {"d"}, [](TInvocation& I) { I.Progress = true; }},
        TAccepted{{"check", "--progress", "--no-progress", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) { I.Progress = false; }},
        TAccepted{{"update", "--json", "d"}, TCommand::Update, {"d"}, [](TInvocation& I) { I.Json = true; }},
        TAccepted{{"check", "--oldest", "12.5%", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) { I.OldestPercent = 12.5; }},
        TAccepted{{"check", "--budget", "2G", "--oldest=100", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) {
                      // Size units are powers of 1024, so 2G is 2 * 1024 * 1024 * 1024 =
                      // 2147483648 bytes. The ull suffix matters, as that number does not fit a
                      // 32-bit int. A bare 4096 counts bytes. Durations go to BudgetSeconds: 90min
                      // is 90 * 60 = 5400 and 2d is 2 * 86400 = 172800. When 90min follows 1T, the
                      // expected byte budget is the default again, so the parser has to drop the
                      // earlier size.
                      I.BudgetBytes = 2ull << 30;
                      // 100 is the highest share allowed. It has no percent sign while 12.5% has
                      // one, so the sign is optional and fractions are taken. A share and a budget
                      // may be given together.
                      I.OldestPercent = 100;
                  }},
        TAccepted{
            {"check", "--budget", "4096", "x"}, TCommand::Check, {"x"}, [](TInvocation& I) { I.BudgetBytes = 4096; }},
        // The later budget wins, whatever its kind.
        TAccepted{{"check", "--budget=1T", "--budget=90min", "x"},
                  TCommand::Check,
                  {"x"},
                  [](TInvocation& I) { I.BudgetSeconds = 5400; }},
        TAccepted{
            {"check", "--budget", "2d", "x"}, TCommand::Check, {"x"}, [](TInvocation& I) { I.BudgetSeconds = 172800; }},
        // --help, then --version, win wherever they stand, whatever else is missing.
        TAccepted{{"make", "--help"}, TCommand::Help, {}}, TAccepted{{"check", "-V", "--help"}, TCommand::Help, {}},
        TAccepted{{"check", "-qh"}, TCommand::Help, {}, Quiet}, TAccepted{{"--help", "-V"}, TCommand::Help, {}},
        TAccepted{{"help", "make"}, TCommand::Help, {}}, TAccepted{{"--version"}, TCommand::Version, {}},
        TAccepted{{"-V"}, TCommand::Version, {}}, TAccepted{{"hash", "-V", "x"}, TCommand::Version, {}}));

// One row of the table of refused arguments. There is no expected invocation, since these tests
// lay down nothing about its contents after a refusal.
struct TUsageError {
    std::vector<std::string> Arguments;
    // The whole message, compared letter for letter. Changing a wording or a limit in the parser
    // means changing the rows that quote it.
    std::string Error;
};

// This overload is needed because GoogleTest picks the printer by the row's type. The message is
// left out, as the failing comparison prints it anyway.
void PrintTo(const TUsageError& Case, std::ostream* Out)
{
    for (const std::string& Argument : Case.Arguments)
        *Out << '[' << Argument << ']';
}

// A class of its own, because a parameterized fixture is tied to one row type.
class UsageErrorTest : public testing::TestWithParam<TUsageError> {};

TEST_P(UsageErrorTest, IsRefusedWithAReason)
{
    TInvocation Invocation;
    std::string Error;
    // Not fatal, so if the arguments are accepted by mistake the text comparison below still runs
    // and adds to the report.
    EXPECT_FALSE(ParseArguments(GetParam().Arguments, DefaultJobs, Invocation, Error));
    EXPECT_EQ(Error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    testing::Values(
        TUsageError{{}, "no command given"}, TUsageError{{"verify", "x"}, "unknown command 'verify'"},
        TUsageError{{"MAKE", "x"}, "unknown command 'MAKE'"}, TUsageError{{"-qa"}, "unknown command '-qa'"},
        TUsageError{{"make"}, "make wants exactly one FOLDER"},
        TUsageError{{"make", "a", "b"}, "make wants exactly one FOLDER"},
        TUsageError{{"check"}, "check wants a CHECKFILE"},
        TUsageError{{"check", "--base", "b"}, "check wants a CHECKFILE"},
        TUsageError{{"hash"}, "hash wants at least one FILE"},
        // Each option belongs to its commands only.
        TUsageError{{"make", "--audit", "x"}, "unknown option '--audit'"},
        TUsageError{{"make", "-qa", "x"}, "unknown option '-a'"},
        TUsageError{{"hash", "--jobs", "2", "x"}, "unknown option '--jobs'"},
        TUsageError{{"hash", "-q", "x"}, "unknown option '-q'"},
        TUsageError{{"hash", "--json", "x"}, "unknown option '--json'"},
        TUsageError{{"make", "--status", "x"}, "unknown option '--status'"},
        TUsageError{{"make", "--ignore-missing", "x"}, "unknown option '--ignore-missing'"},
        TUsageError{{"make", "-w", "x"}, "unknown option '-w'"},
        TUsageError{{"make", "--base", "b", "x"}, "unknown option '--base'"},
        TUsageError{{"check", "--format", "md5sum", "x"}, "unknown option '--format'"},
        TUsageError{{"check", "-o", "f", "x"}, "unknown option '-o'"},
        TUsageError{{"check", "-t", "md5", "x"}, "unknown option '-t'"},
        TUsageError{{"--version", "--quiet"}, "unknown option '--quiet'"},
        TUsageError{{"check", "-qz", "x"}, "unknown option '-z'"},
        TUsageError{{"check", "--stat", "x"}, "unknown option '--stat'"},
        // Values.
        TUsageError{{"check", "-j", "0", "x"}, "invalid number of jobs '0' (give 1 to 1024)"},
        TUsageError{{"check", "-j", "1025", "x"}, "invalid number of jobs '1025' (give 1 to 1024)"},
        TUsageError{{"check", "--jobs=2x", "x"}, "invalid number of jobs '2x' (give 1 to 1024)"},
        TUsageError{{"check", "-jq", "x"}, "invalid number of jobs 'q' (give 1 to 1024)"},
        TUsageError{{"check", "--shard", "0/3", "x"}, "invalid shard '0/3' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard", "4/3", "x"}, "invalid shard '4/3' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard", "1/0", "x"}, "invalid shard '1/0' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard=3", "x"}, "invalid shard '3' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard=1/", "x"}, "invalid shard '1/' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard=/2", "x"}, "invalid shard '/2' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard=-1/2", "x"}, "invalid shard '-1/2' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard=1/2x", "x"}, "invalid shard '1/2x' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "--shard=1/99999999999", "x"},
                    "invalid shard '1/99999999999' (give K/N, where 1 <= K <= N)"},
        TUsageError{{"check", "x", "--shard"}, "option '--shard' needs a value"},
        TUsageError{{"make", "--shard", "1/2", "d"}, "unknown option '--shard'"},
        TUsageError{{"check", "x", "--jobs"}, "option '--jobs' needs a value"},
        TUsageError{{"check", "x", "-qj"}, "option '-j' needs a value"},
        TUsageError{{"make", "--output=", "d"}, "option '--output' needs a value"},
        TUsageError{{"check", "-b", "", "x"}, "option '-b' needs a value"},
        TUsageError{{"check", "--quiet=yes", "x"}, "option '--quiet' takes no value"},
        TUsageError{{"check", "--warn=2", "x"}, "option '--warn' takes no value"},
        TUsageError{{"hash", "--type", "sha1", "x"}, "unknown hash type 'sha1' (give md2, md4, md5 or adler32)"},
        TUsageError{{"hash", "-tSHA1", "x"}, "unknown hash type 'SHA1' (give md2, md4, md5 or adler32)"},
        TUsageError{{"make", "--format", "sfv", "d"}, "unknown format 'sfv' (give vloom or md5sum)"},
        TUsageError{{"update"}, "update wants exactly one FOLDER"},
        TUsageError{{"update", "-j", "2", "d"}, "unknown option '-j'"},
        TUsageError{{"update", "--oldest", "5", "d"}, "unknown option '--oldest'"},
        TUsageError{{"check", "--oldest", "0", "x"}, "invalid share '0' (give a percentage above 0, at most 100)"},
        TUsageError{{"check", "--oldest", "101", "x"}, "invalid share '101' (give a percentage above 0, at most 100)"},
        TUsageError{{"check", "--oldest", "5x", "x"}, "invalid share '5x' (give a percentage above 0, at most 100)"},
        TUsageError{{"check", "--budget", "10m", "x"},
                    "invalid budget '10m' (give a size such as 500G or a duration such as 2h)"},
        TUsageError{{"check", "--budget", "0G", "x"},
                    "invalid budget '0G' (give a size such as 500G or a duration such as 2h)"},
        TUsageError{{"check", "--budget", "h", "x"},
                    "invalid budget 'h' (give a size such as 500G or a duration such as 2h)"},
        TUsageError{{"check", "--budget", "99999999999T", "x"},
                    "invalid budget '99999999999T' (give a size such as 500G or a duration such as 2h)"},
        TUsageError{{"check", "--oldest", "5", "-"},
                    "a rolling check needs the history beside its list, not standard input or '--base'"},
        TUsageError{{"check", "--budget", "1h", "-b", "elsewhere", "x"},
                    "a rolling check needs the history beside its list, not standard input or '--base'"},
        // Options that contradict each other.
        TUsageError{{"check", "--status", "--json", "x"}, "options '--status' and '--json' exclude each other"},
        TUsageError{{"make", "-o", "-", "--json", "d"},
                    "options '--output -' and '--json' would both write to standard output"},
        TUsageError{{"--version", "x"}, "unexpected argument 'x'"}, TUsageError{{"-V", "x"}, "unexpected argument 'x'"},
        // What a usage error quotes cannot reach the terminal as control codes.
        TUsageError{{"make", "-j", "\x1b[2J", "x"}, "invalid number of jobs '\\x1b[2J' (give 1 to 1024)"},
        TUsageError{{"\x1b]0;t\x07"}, "unknown command '\\x1b]0;t\\x07'"},
        TUsageError{{"check", "--\xe2\x80\xae", "x"}, "unknown option '--\\u{202e}'"},
        TUsageError{{"check", "-\x9b", "x"}, "unknown option '-\\x9b'"},
        TUsageError{{"hash", "-t", "md\\5", "x"}, "unknown hash type 'md\\\\5' (give md2, md4, md5 or adler32)"},
        TUsageError{{"make", "--format", "\r", "d"}, "unknown format '\\x0d' (give vloom or md5sum)"},
        TUsageError{{"-V", "\n"}, "unexpected argument '\\x0a'"}));

} // namespace
