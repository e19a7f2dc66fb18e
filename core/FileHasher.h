// Hashes the files an operation meets ahead of time on worker threads, many files at once
// in the MD5 lanes (VERILOOM_MD5_LANES picks their kind). With more than one job, each job
// is a worker reading many files at once. With one job, one worker reads one file at a
// time, taking the files requested ahead a window at a time in the order of their places
// on the disk (ReadOrder.h), while the caller walks on or waits. Files are requested in
// the order the operation will need them, and their results collected in that same
// order, each with the path it was requested for, so that the operation can tell that a
// result belongs to the file it is at before it records it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hash/MD5Lanes.h"
#include "hash/OrderedLaneHasher.h"

// A file's result: the path it was requested for, HashFile's code and MD5 digest.
struct THashedFile {
    std::string Path;
    int32_t Code = 0;
    std::string Digest;
};

// The text of the internal error when the result for Hashed (empty: none) came back
// while the operation was at Expected; such a result is never recorded.
std::string MisfiledResultText(const std::string& Expected, const std::string& Hashed);

class TFileHasher {
public:
    // Asked about every 50 ms while a result is awaited; false stops the hashing.
    using TKeepGoing = std::function<bool()>;

    // The files that one job reads in the order of their places, at most.
    static constexpr unsigned DefaultReadWindow = 256;

    // Hooks tell the one-job reader where files lie and who is read; tests replace them.
    // With one job, ReadWindow files at most are read in one order; a window of one
    // requests no file ahead, so that each file is read only once it is awaited.
    TFileHasher(unsigned Jobs, TKeepGoing KeepGoing, TReadOrderHooks Hooks = {},
                unsigned ReadWindow = DefaultReadWindow);
    ~TFileHasher();
    TFileHasher(const TFileHasher&) = delete;
    TFileHasher& operator=(const TFileHasher&) = delete;

    // True while the files requested so far would not keep the workers busy: with one
    // job, while one more would not make two windows outstanding, so that the reader
    // takes a whole window to order while the next one gathers. Like Request and
    // Collect, for the thread that requests.
    bool WantsMore() const;
    // A file to be collected after every file requested before it.
    void Request(std::string FileName);
    // Files requested and not yet collected.
    uint64_t Outstanding() const { return FNextRequest - FNextCollect; }
    // The result of the oldest file requested and not yet collected (with nothing
    // outstanding, an empty path and HashErrRead). When KeepGoing says stop meanwhile,
    // the code is not HashErrNone.
    THashedFile Collect();
    // Bytes of the files hashed so far, counted block by block; safe from any thread.
    uint64_t BytesHashed() const;

private:
    using TTicket = uint64_t;
    struct TJob {
        std::string FileName;
        int32_t Code = 0;
        std::string Digest;
        bool Done = false;
    };

    // Hands the requests made since the last time to the workers.
    void Send();
    // Waits until the oldest file handed to the workers is done, then takes the results
    // of it and of the done files right after it; false when KeepGoing says stop.
    bool TakeFinished();
    void Work();

    TKeepGoing FKeepGoing;
    const TReadOrderHooks FHooks;
    const unsigned FReadWindow;
    // One worker that reads one file at a time, in the order of the files' places.
    bool FInReadOrder = false;
    const TLaneKind FLaneKind;
    const std::size_t FJobsPerWorker;
    std::mutex FLock;
    std::condition_variable FJobAdded;
    std::condition_variable FJobDone;
    // Only the requesting thread uses these: requests not yet sent (all of them with no
    // workers), results taken but not yet collected, and the tickets to come.
    std::deque<std::string> FUnsent;
    std::deque<TJob> FCollected;
    TTicket FNextRequest = 0;
    TTicket FNextCollect = 0;
    // Shared with the workers under FLock.
    std::deque<TJob> FJobs;
    TTicket FFirstTicket = 0; // the ticket of FJobs.front()
    std::size_t FFirstUnstarted = 0;
    bool FStopping = false;
    bool FAwaited = false; // the requesting thread waits for a result
    std::atomic<bool> FCancelled = false;
    std::atomic<uint64_t> FBytesHashed = 0;
    std::vector<std::thread> FWorkers;
};
