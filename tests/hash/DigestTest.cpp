// Published digests of every hash type, fed in every way the service allows.

#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "hash/CryptoAPI.h"

namespace {

struct TDigestCase {
    int32_t HashType;
    std::string Message;
    std::string Expected;
};

const std::string Alphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string AlphaNumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string Digits80 = Repeat("1234567890", 8);
const std::string MillionA(1000000, 'a');

const TDigestCase DigestCases[] = {
    // RFC 1319, appendix A.5. The empty and the 80-byte messages are multiples of 16
    // bytes, so they are padded with a whole block of sixteen 16s.
    {HashTypeMD2, "", "8350e5a3e24c153df2275c9f80692773"},
    {HashTypeMD2, "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
    {HashTypeMD2, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
    {HashTypeMD2, "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
    {HashTypeMD2, Alphabet, "4e8ddff3650292ab5a4108c3aa47940b"},
    {HashTypeMD2, AlphaNumeric, "da33def2a42df13975352846c30338cd"},
    {HashTypeMD2, Digits80, "d5976f79d83d3a0dc9806c3c66f3efd8"},
    {HashTypeMD2, MillionA, "8c0a09ff1216ecaf95c8130953c62efd"},

    // RFC 1320, appendix A.5.
    {HashTypeMD4, "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
    {HashTypeMD4, "a", "bde52cb31de33e46245e05fbdbd6fb24"},
    {HashTypeMD4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {HashTypeMD4, "message digest", "d9130a8164549fe818874806e1c7014b"},
    {HashTypeMD4, Alphabet, "d79e1c308aa5bbcdeea8ed63df412da9"},
    {HashTypeMD4, AlphaNumeric, "043f8582f241db351ce627e153e7f0e4"},
    {HashTypeMD4, Digits80, "e33b4ddc9c38f2199c3e7b164fcc0536"},
    // Both padding lengths: up to 55 bytes the length fits the last block, from 56 on
    // it needs one more (reference values from OpenSSL).
    {HashTypeMD4, std::string(55, 'a'), "c889c81dd86c4d2e025778944ea02881"},
    {HashTypeMD4, std::string(56, 'a'), "d5f9a9e9257077a5f08b0b92f348b0ad"},
    {HashTypeMD4, std::string(63, 'a'), "7ea3da77432d44c323671097d1348fc8"},
    {HashTypeMD4, std::string(64, 'a'), "52f5076fabd22680234a3fa9f9dc5732"},
    {HashTypeMD4, std::string(65, 'a'), "330e377bf231f3cacfecc2c182fe7e5b"},
    {HashTypeMD4, MillionA, "bbce80cc6bb65e5c6745e30d4eeca9a4"},

    // RFC 1321, appendix A.5.
    {HashTypeMD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {HashTypeMD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {HashTypeMD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {HashTypeMD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {HashTypeMD5, Alphabet, "c3fcd3d76192e4007dfb496cca67e13b"},
    {HashTypeMD5, AlphaNumeric, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {HashTypeMD5, Digits80, "57edf4a22be3c955ac49da2e2107b67a"},
    {HashTypeMD5, std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {HashTypeMD5, std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {HashTypeMD5, std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {HashTypeMD5, std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {HashTypeMD5, std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {HashTypeMD5, MillionA, "7707d6ae4e027c70eea2a935c2296f21"},

    // Adler-32, reference values from zlib's adler32; the runs of 0xFF wrap both sums
    // many times (5552 is the longest run zlib sums before reducing).
    {HashTypeAdler32, "", "00000001"},
    {HashTypeAdler32, "a", "00620062"},
    {HashTypeAdler32, "abc", "024d0127"},
    {HashTypeAdler32, "Wikipedia", "11e60398"},
    {HashTypeAdler32, std::string(5552, '\xff'), "f18f9b8c"},
    {HashTypeAdler32, std::string(3 * 65536, '\xff'), "075e2cd4"},
    {HashTypeAdler32, std::string(1000000, '\xff'), "3843e1be"},
};

std::string CaseName(const ::testing::TestParamInfo<TDigestCase>& Info)
{
    const char* Type = Info.param.HashType == HashTypeMD2   ? "MD2"
                       : Info.param.HashType == HashTypeMD4 ? "MD4"
                       : Info.param.HashType == HashTypeMD5 ? "MD5"
                                                            : "Adler32";
    return std::string(Type) + "_" + std::to_string(Info.index) + "_" + std::to_string(Info.param.Message.size())
           + "Bytes";
}

class PublishedDigest : public ::testing::TestWithParam<TDigestCase> {};

TEST_P(PublishedDigest, MatchesInOneCallAndInPieces)
{
    const TDigestCase& Case = GetParam();
    EXPECT_EQ(DigestOf(Case.HashType, Case.Message), Case.Expected);
    EXPECT_EQ(DigestOf(Case.HashType, Case.Message, 0, 1), Case.Expected) << "byte by byte";
    // Pieces of 13 and 100 bytes start and end at every position within a block.
    EXPECT_EQ(DigestOf(Case.HashType, Case.Message, 0, 13), Case.Expected);
    EXPECT_EQ(DigestOf(Case.HashType, Case.Message, 0, 100), Case.Expected);
    EXPECT_EQ(DigestOf(Case.HashType, Case.Message, 5, 4096), Case.Expected);
}

TEST_P(PublishedDigest, MatchesFromAnUnalignedBuffer)
{
    const TDigestCase& Case = GetParam();
    const std::string Shifted = "-" + Case.Message;
    EXPECT_EQ(DigestOf(Case.HashType, std::string_view(Shifted).substr(1)), Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, PublishedDigest, ::testing::ValuesIn(DigestCases), CaseName);

// Every split of the long messages would only repeat the short ones at length.
std::vector<TDigestCase> ShortCases()
{
    std::vector<TDigestCase> Cases;
    for (const TDigestCase& Case : DigestCases)
        if (Case.Message.size() <= 200)
            Cases.push_back(Case);
    return Cases;
}

class ShortPublishedDigest : public ::testing::TestWithParam<TDigestCase> {};

TEST_P(ShortPublishedDigest, MatchesWhenSplitAtAnyOffset)
{
    const TDigestCase& Case = GetParam();
    for (size_t Split = 0; Split <= Case.Message.size(); ++Split)
        EXPECT_EQ(DigestOf(Case.HashType, Case.Message, Split), Case.Expected) << "split at " << Split;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ShortPublishedDigest, ::testing::ValuesIn(ShortCases()), CaseName);

} // namespace
