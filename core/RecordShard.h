// Which part of a list a record belongs to when a check is split into parts run apart,
// possibly on other machines: decided by the record's path alone, so that every run
// puts each record in the same part.
#pragma once

#include <string_view>

// Part Index of Count parts (1 <= Index <= Count); Count 1 is the whole list.
struct TRecordShard {
    unsigned Index = 1;
    unsigned Count = 1;

    bool operator==(const TRecordShard&) const = default;
};

// The part, 1 to Count, that holds the record whose path is ListedPath, as the list
// writes it (separators and escapes included): 1 + the first eight bytes of the MD5 of
// those bytes, read as a big-endian number, modulo Count. The same on every machine.
unsigned RecordShardOf(std::string_view ListedPath, unsigned Count);

// Whether Shard holds the record whose path is ListedPath.
bool ShardHolds(const TRecordShard& Shard, std::string_view ListedPath);
