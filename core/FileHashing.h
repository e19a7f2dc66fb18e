// How an operation hashes one file. The walk and the check call it once per file, so a
// caller may hash differently (e.g. ahead of time) without a second walk.
#pragma once

#include "CryptoAPI.h"

#include <cstdint>
#include <functional>
#include <string>

// Returns HashFile's error code; on success Digest holds the lowercase digest text.
using FileHashFunction = std::function<int32_t(const std::string& FileName, std::string& Digest)>;

inline int32_t HashFileMD5(const std::string& FileName, std::string& Digest)
{
    return HashFile(HashTypeMD5, FileName, Digest);
}
