// The life of a hash context and the service's error codes.

#include <gtest/gtest.h>

#include "hash/CryptoAPI.h"

namespace {

// The digest of the three bytes "abc". Tests that feed them as "ab" and then "c" compare with it
// too, so a lost, repeated or wrongly accepted piece shows as another digest.
const std::string AbcMD5 = "900150983cd24fb0d6963f7d28e17f72";
const std::string EmptyMD5 = "d41d8cd98f00b204e9800998ecf8427e";

TEST(HashContext, NilContextIsRefusedEverywhere)
{
    std::string Digest = "untouched";
    EXPECT_EQ(HashInit(nullptr, HashTypeMD5), HashErrNilContext);
    EXPECT_EQ(HashUpdate(nullptr, "abc", 3), HashErrNilContext);
    EXPECT_EQ(HashFinal(nullptr, Digest), HashErrNilContext);
    EXPECT_EQ(Digest, "untouched");
}

TEST(HashContext, ClearedContextHasNoWorkState)
{
    // The empty braces zero each field, so HashType is 0 and WorkState is null. HashUpdate then
    // reports the context as invalid, while HashFinal names the type.
    THashContext Context{};
    std::string Digest = "untouched";
    EXPECT_EQ(HashUpdate(&Context, "abc", 3), HashErrInvalidContext);
    // A cleared context's type, 0, is checked before its state.
    EXPECT_EQ(HashFinal(&Context, Digest), HashErrUnknownType);
    EXPECT_EQ(Digest, "untouched");
}

TEST(HashContext, FinishedContextIsEmptyAndCanStartAgain)
{
    THashContext Context{};
    std::string Digest;
    ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
    ASSERT_EQ(HashUpdate(&Context, "abc", 3), HashErrNone);
    ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
    EXPECT_EQ(Digest, AbcMD5);
    EXPECT_EQ(Context.WorkState, nullptr);

    // The context still carries a known type but no state, so HashFinal gives the invalid context
    // code here, not the unknown type code that a cleared context gets.
    EXPECT_EQ(HashUpdate(&Context, "abc", 3), HashErrInvalidContext);
    EXPECT_EQ(HashFinal(&Context, Digest), HashErrInvalidContext);
    EXPECT_EQ(Digest, AbcMD5);

    // No clearing is needed before the second start, because WorkState is null again. Finishing
    // without an update must give the digest of no input, which proves that nothing of "abc" was
    // carried over.
    ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
    ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
    EXPECT_EQ(Digest, EmptyMD5);
}

TEST(HashContext, UnknownTypeIsStoredWithoutWorkState)
{
    for (const int32_t HashType : {0, 256, 260, 261, 263, -1}) {
        THashContext Context{};
        std::string Digest;
        EXPECT_EQ(HashInit(&Context, HashType), HashErrUnknownType) << HashType;
        // The refused type stays in the context, which is why HashFinal below reports the unknown
        // type once more.
        EXPECT_EQ(Context.HashType, HashType);
        EXPECT_EQ(Context.WorkState, nullptr);
        EXPECT_EQ(HashUpdate(&Context, "abc", 3), HashErrInvalidContext) << HashType;
        EXPECT_EQ(HashFinal(&Context, Digest), HashErrUnknownType) << HashType;
    }
}

TEST(HashContext, StartingOverALiveContextIsRefusedAndKeepsItsState)
{
    THashContext Context{};
    std::string Digest;
    ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
    ASSERT_EQ(HashUpdate(&Context, "ab", 2), HashErrNone);
    // The refused start asks for another type on purpose: had it replaced the type or the state,
    // "c" could not complete "ab" to the digest of "abc".
    EXPECT_EQ(HashInit(&Context, HashTypeAdler32), HashErrInvalidContext);
    ASSERT_EQ(HashUpdate(&Context, "c", 1), HashErrNone);
    ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
    EXPECT_EQ(Digest, AbcMD5);
}

TEST(HashContext, ATypeChangedAfterInitIsRefusedAndKeepsTheState)
{
    for (const int32_t Changed : {HashTypeMD4, HashTypeAdler32, 0}) {
        THashContext Context{};
        std::string Digest = "untouched";
        ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
        ASSERT_EQ(HashUpdate(&Context, "ab", 2), HashErrNone);
        Context.HashType = Changed;
        EXPECT_EQ(HashUpdate(&Context, "xyz", 3), HashErrInvalidContext) << Changed;
        // Only failure is asked for, since the code depends on the value: 0 is an unknown type,
        // while the other two are known types that do not fit the state.
        EXPECT_NE(HashFinal(&Context, Digest), HashErrNone) << Changed;
        EXPECT_EQ(Digest, "untouched");
        // Putting the type back makes the context usable again. The digest is then that of "ab"
        // and "c", so the refused "xyz" left no trace.
        Context.HashType = HashTypeMD5;
        ASSERT_EQ(HashUpdate(&Context, "c", 1), HashErrNone);
        ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
        EXPECT_EQ(Digest, AbcMD5) << Changed;
    }
}

TEST(HashContext, UnusableInputIsRefusedAndLeavesTheStateAlone)
{
    THashContext Context{};
    std::string Digest;
    ASSERT_EQ(HashInit(&Context, HashTypeMD5), HashErrNone);
    ASSERT_EQ(HashUpdate(&Context, "abc", 3), HashErrNone);
    EXPECT_EQ(HashUpdate(&Context, "abc", -1), HashErrInvalidContext);
    EXPECT_EQ(HashUpdate(&Context, nullptr, 3), HashErrInvalidContext);
    // A null pointer is accepted with a length of 0, as there is nothing to read from it.
    EXPECT_EQ(HashUpdate(&Context, nullptr, 0), HashErrNone);
    ASSERT_EQ(HashFinal(&Context, Digest), HashErrNone);
    EXPECT_EQ(Digest, AbcMD5);
}

TEST(HashErrorText, GivesTheTextOfEveryCode)
{
    const struct {
        int32_t Code;
        const char* Expected;
    } Cases[] = {
        {0, "No error"},
        {1, "Unknown hash type"},
        {2, "Hash context is null"},
        {3, "Invalid hash context"},
        {4, "Could not read file"},
        {5, "Could not open file"},
        {6, "Hash test failed"},
        {8, "File changed while being read"},
        {7, "Unknown error"},
        {-1, "Unknown error"},
    };
    for (const auto& Case : Cases) {
        // The text starts out filled, so a result that was appended, or not written for an unknown
        // code, would fail the comparison. Code 7 lies between two known codes and still counts as
        // unknown.
        std::string Text = "previous text";
        HashErrorText(Case.Code, Text);
        EXPECT_EQ(Text, Case.Expected) << "code " << Case.Code;
    }
}

} // namespace
