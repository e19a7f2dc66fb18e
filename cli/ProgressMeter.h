// The progress line: files and bytes done, the rate, and the time left once the
// files ahead have been counted.
#pragma once

#include "cli/ProgressText.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Calls OnFile with the path of every file the operation will hash, in its order, and
// stops soon after KeepGoing returns false.
using TFileEnumeration = std::function<void(const std::function<void(const std::string& Path)>& OnFile,
                                            const std::function<bool()>& KeepGoing)>;

// Counts the files ahead and their sizes on a thread of its own, so that the
// operation starts at once; the operation reports each file it is done with, and the
// bytes it has hashed. Going away stops the count within one file or folder entry.
// Without an enumeration (a list read from standard input) the totals stay unknown.
class TProgressMeter {
public:
    explicit TProgressMeter(TFileEnumeration Enumerate);
    ~TProgressMeter();
    TProgressMeter(const TProgressMeter&) = delete;
    TProgressMeter& operator=(const TProgressMeter&) = delete;

    void FileDone() { ++FFilesDone; }
    // The bytes of all files hashed so far, those still being hashed included.
    void BytesHashed(uint64_t Bytes) { FBytesHashed = Bytes; }
    TProgressFigures Figures() const;

private:
    void Count(const std::string& Path);

    const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
    uint64_t FFilesDone = 0;
    uint64_t FBytesHashed = 0;
    mutable std::mutex FLock;
    std::vector<uint64_t> FBytesBefore{0}; // FBytesBefore[i]: the size of the first i files
    std::atomic<bool> FCounted{false};
    std::atomic<bool> FStopping{false};
    std::thread FCounter;
};
