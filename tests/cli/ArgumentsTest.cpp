#include "Arguments.h"

#include "CryptoAPI.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned DefaultJobs = 3;

TInvocation Parsed(const std::vector<std::string>& Arguments)
{
    TInvocation Invocation;
    std::string Error;
    EXPECT_TRUE(ParseArguments(Arguments, DefaultJobs, Invocation, Error)) << Error;
    return Invocation;
}

TEST(ArgumentsTest, ReadsEachCommandWithItsOptions)
{
    TInvocation Make = Parsed({"make", "--quiet", "-j", "4", "some folder"});
    EXPECT_EQ(Make.Command, TCommand::Make);
    EXPECT_TRUE(Make.Quiet);
    EXPECT_EQ(Make.Jobs, 4u);
    EXPECT_EQ(Make.Operands, std::vector<std::string>{"some folder"});

    TInvocation Check = Parsed({"check", "sums.md5", "--audit", "--jobs=2"});
    EXPECT_EQ(Check.Command, TCommand::Check);
    EXPECT_TRUE(Check.Audit);
    EXPECT_FALSE(Check.Quiet);
    EXPECT_EQ(Check.Jobs, 2u);

    TInvocation Hash = Parsed({"hash", "--type", "adler32", "a", "--", "--type"});
    EXPECT_EQ(Hash.Command, TCommand::Hash);
    EXPECT_EQ(Hash.HashType, HashTypeAdler32);
    EXPECT_EQ(Hash.Operands, (std::vector<std::string>{"a", "--type"}));

    EXPECT_EQ(Parsed({"check", "x"}).Jobs, DefaultJobs);
    EXPECT_EQ(Parsed({"check", "-j7", "x"}).Jobs, 7u);
    EXPECT_EQ(Parsed({"hash", "x"}).HashType, HashTypeMD5);
    EXPECT_EQ(Parsed({"make", "--help"}).Command, TCommand::Help);
    EXPECT_EQ(Parsed({"--version"}).Command, TCommand::Version);
}

struct TUsageError {
    std::vector<std::string> Arguments;
    std::string Error;
};

class UsageErrorTest : public testing::TestWithParam<TUsageError> {};

TEST_P(UsageErrorTest, IsRefusedWithAReason)
{
    TInvocation Invocation;
    std::string Error;
    EXPECT_FALSE(ParseArguments(GetParam().Arguments, DefaultJobs, Invocation, Error));
    EXPECT_EQ(Error, GetParam().Error);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    testing::Values(TUsageError{{}, "no command given"},
                    TUsageError{{"verify", "x"}, "unknown command 'verify'"},
                    TUsageError{{"make"}, "make wants exactly one FOLDER"},
                    TUsageError{{"make", "a", "b"}, "make wants exactly one FOLDER"},
                    TUsageError{{"check"}, "check wants exactly one CHECKFILE"},
                    TUsageError{{"hash"}, "hash wants at least one FILE"},
                    TUsageError{{"make", "--audit", "x"}, "unknown option '--audit'"},
                    TUsageError{{"hash", "--jobs", "2", "x"}, "unknown option '--jobs'"},
                    TUsageError{{"check", "-j", "0", "x"}, "invalid number of jobs '0' (give 1 to 1024)"},
                    TUsageError{{"check", "-j", "1025", "x"}, "invalid number of jobs '1025' (give 1 to 1024)"},
                    TUsageError{{"check", "--jobs=2x", "x"}, "invalid number of jobs '2x' (give 1 to 1024)"},
                    TUsageError{{"check", "x", "--jobs"}, "option '--jobs' needs a value"},
                    TUsageError{{"check", "--quiet=yes", "x"}, "option '--quiet' takes no value"},
                    TUsageError{{"check", "-qa", "x"}, "option '-q' takes no value"},
                    TUsageError{{"hash", "--type", "sha1", "x"}, "unknown hash type 'sha1' (give md2, md4, md5 or adler32)"},
                    TUsageError{{"--version", "x"}, "unexpected argument 'x'"}));

} // namespace
