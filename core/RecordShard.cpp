/*
 * Assigns a record to one part of a split check from the MD5 of its path, keeping no state between
 * calls.
 */
#include "core/RecordShard.h"

#include "hash/MD.h"

#include <cstdint>
#include <string>

unsigned RecordShardOf(std::string_view ListedPath, unsigned Count)
{
    TMD5Hasher Hasher;
    MD5Init(Hasher);
    MD5Update(Hasher, ListedPath.data(), ListedPath.size());
    std::string Digest;
    MD5Final(Hasher, Digest);
    // The first 16 hex digits are the first eight bytes, big-endian.
    const uint64_t Number = std::stoull(Digest.substr(0, 16), nullptr, 16);
    // Count must not be 0. Number 10 with Count 4 leaves 2, which gives part 3.
    return 1 + static_cast<unsigned>(Number % Count);
}

bool ShardHolds(const TRecordShard& Shard, std::string_view ListedPath)
{
    return Shard.Count <= 1 || RecordShardOf(ListedPath, Shard.Count) == Shard.Index;
}
