/*
 * Gives the tests their input and runs it through the hash service, whole or in pieces, and
 * through the lanes. The checks inside the helpers are non-fatal, so a failure marks the running
 * test and the helper still returns what it has.
 */
#include "HashTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "hash/CryptoAPI.h"

std::string DigestOf(int32_t HashType, std::string_view Message, size_t FirstPiece, size_t PieceSize)
{
    THashContext Context{};
    EXPECT_EQ(HashInit(&Context, HashType), HashErrNone);
    // A first piece longer than the message is cut to it, and the loop below then has nothing
    // left.
    size_t Offset = std::min(FirstPiece, Message.size());
    if (Offset > 0) {
        EXPECT_EQ(HashUpdate(&Context, Message.data(), static_cast<int32_t>(Offset)), HashErrNone);
    }
    while (Offset < Message.size()) {
        const size_t Left = Message.size() - Offset;
        // Ten bytes with a first piece of 3 and pieces of 4 go in as 3, 4 and 3.
        const size_t Piece = PieceSize == 0 ? Left : std::min(PieceSize, Left);
        EXPECT_EQ(HashUpdate(&Context, Message.data() + Offset, static_cast<int32_t>(Piece)), HashErrNone);
        Offset += Piece;
    }
    std::string Digest;
    EXPECT_EQ(HashFinal(&Context, Digest), HashErrNone);
    return Digest;
}

std::string Repeat(std::string_view Text, size_t Times)
{
    std::string Result;
    Result.reserve(Text.size() * Times);
    for (size_t I = 0; I < Times; ++I)
        Result += Text;
    return Result;
}

std::string Pattern(size_t Size)
{
    std::string Bytes(Size, '\0');
    // The product's low byte repeats every 256 bytes, so alone it would make all 4096-byte blocks
    // equal. The block number mixed in sets them apart: byte 0 is 0, byte 4096 is 1.
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<char>((I * 131) ^ (I >> 12));
    return Bytes;
}

std::map<uint64_t, THashResult> HashPathsInLanes(TLaneKind Kind, const std::vector<std::string>& Paths,
                                                 const TLaneKeepGoing& KeepGoing, const TLaneBytesRead& OnBytes)
{
    std::map<uint64_t, THashResult> Results;
    // Shared by all pulls, so each path is handed out once, and a pull after the last path returns
    // 0.
    size_t Next = 0;
    HashFilesInLanes(
        Kind,
        [&](TLaneFile* Files, unsigned Most) {
            unsigned Count = 0;
            for (; Count < Most && Next < Paths.size(); ++Count, ++Next)
                Files[Count] = {Next, Paths[Next]};
            return Count;
        },
        [&](std::vector<TLaneResult>& Done) {
            for (TLaneResult& Result : Done)
                EXPECT_TRUE(Results.emplace(Result.Ticket, THashResult{Result.Code, std::move(Result.Digest)}).second)
                    << "ticket " << Result.Ticket;
        },
        KeepGoing, OnBytes);
    return Results;
}

std::vector<TFileChange> FileChangesBetweenBlocks()
{
    return {
        {"shrinks", [](const std::string& Path) { std::filesystem::resize_file(Path, 1000); }, HashErrRead},
        {"grows", [](const std::string& Path) { std::ofstream(Path, std::ios::app) << "more"; }, HashErrChanged},
        {"touched",
         [](const std::string& Path) {
             // Moving the time back a whole day leaves the size as it was and cannot be lost in a
             // file system's coarse timestamps.
             std::filesystem::last_write_time(Path, std::filesystem::last_write_time(Path) - std::chrono::hours(24));
         },
         HashErrChanged},
    };
}
