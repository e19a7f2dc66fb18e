// Helpers shared by the hash library's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "hash/LaneFileHasher.h"

// Hashes Message through HashInit, HashUpdate and HashFinal: a first piece of
// FirstPiece bytes, then pieces of PieceSize bytes (the rest at once for 0).
std::string DigestOf(int32_t HashType, std::string_view Message, size_t FirstPiece = 0, size_t PieceSize = 0);

std::string Repeat(std::string_view Text, size_t Times);

// Bytes that differ from block to block, so a block read twice or skipped shows.
std::string Pattern(size_t Size);

// A change made to a file between two of its blocks, and the code its hashing must end
// with: a file that shrinks cannot be read to its end, one that grows or gets a new time
// has changed while being read.
struct TFileChange {
    const char* Name;
    std::function<void(const std::string& Path)> Change;
    int32_t Code;
};
std::vector<TFileChange> FileChangesBetweenBlocks();

// A file's code and digest, as the hash service or the lanes give them.
struct THashResult {
    int32_t Code;
    std::string Digest;
    friend bool operator==(const THashResult&, const THashResult&) = default;
    friend std::ostream& operator<<(std::ostream& Out, const THashResult& Result)
    {
        return Out << "(" << Result.Code << ", \"" << Result.Digest << "\")";
    }
};

// Hashes Paths in lanes of Kind, ticket I for Paths[I], and gives each ticket's result;
// a ticket reported twice fails. OnBytes, if given, hears of every round of reads.
std::map<uint64_t, THashResult> HashPathsInLanes(
    TLaneKind Kind, const std::vector<std::string>& Paths, const TLaneKeepGoing& KeepGoing = [] { return true; },
    const TLaneBytesRead& OnBytes = {});
