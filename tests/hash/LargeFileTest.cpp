// A file of more than 4 GiB, beyond what a 32-bit size or offset holds, compared with md5sum.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "HashTestSupport.h"
#include "TestFiles.h"
#include "hash/CryptoAPI.h"
#include "hash/LaneFileHasher.h"

namespace {

constexpr uint64_t GiB = uint64_t(1) << 30;

std::string Md5sumOf(const std::string& Path)
{
    const std::string Command = "md5sum < '" + Path + "'";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (Pipe == nullptr)
        return "md5sum did not start";
    char Sum[33] = {};
    const size_t Got = fread(Sum, 1, 32, Pipe);
    pclose(Pipe);
    return std::string(Sum, Got);
}

bool WriteAt(int Descriptor, std::string_view Bytes, uint64_t Offset)
{
    return pwrite(Descriptor, Bytes.data(), Bytes.size(), static_cast<off_t>(Offset))
           == static_cast<ssize_t>(Bytes.size());
}

TEST(LargeFile, SparseFileOfMoreThan4GiBIsHashedInFull)
{
    TTempFolder Folder;
    const std::string Path = Folder.Path("sparse");
    const uint64_t Tail = 3 * 4096 + 123;
    const uint64_t Size = 4 * GiB + Tail;
    // A hole with marks at the start, across the 4 GiB line and at the very end, so
    // that a size or an offset cut to 32 bits changes the digest.
    const int Descriptor = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(Descriptor, 0);
    const bool Written = ftruncate(Descriptor, static_cast<off_t>(Size)) == 0 && WriteAt(Descriptor, "start", 100)
                         && WriteAt(Descriptor, "across", 4 * GiB - 3) && WriteAt(Descriptor, "end", Size - 3);
    close(Descriptor);
    ASSERT_TRUE(Written) << "cannot make the sparse file";

    std::string Digest;
    EXPECT_EQ(HashFile(HashTypeMD5, Path, Digest), HashErrNone);
    EXPECT_EQ(Digest, Md5sumOf(Path));

    // In lanes too, while small files come and go in the other lanes.
    std::vector<std::string> Paths = {Path};
    for (int I = 0; I < 40; ++I)
        Paths.push_back(Folder.Make("small" + std::to_string(I), std::string(1000 * I, 'v')));
    const std::map<uint64_t, THashResult> Results = HashPathsInLanes(MD5DefaultLaneKind(), Paths);
    ASSERT_EQ(Results.size(), Paths.size());
    for (const auto& [Ticket, Result] : Results)
        EXPECT_EQ(Result.Code, HashErrNone) << Paths[Ticket];
    EXPECT_EQ(Results.at(0).Digest, Digest);
    EXPECT_EQ(Results.at(1).Digest, DigestOf(HashTypeMD5, ""));
    EXPECT_EQ(Results.at(Paths.size() - 1).Digest, DigestOf(HashTypeMD5, std::string(39000, 'v')));

    // The 32-bit size keeps only the low bits; from 2 GiB to 4 GiB it is negative.
    EXPECT_EQ(HashFileSize(Path), static_cast<int32_t>(Tail));
    std::filesystem::resize_file(Path, 3 * GiB);
    EXPECT_EQ(HashFileSize(Path), -static_cast<int32_t>(GiB));
}

} // namespace
