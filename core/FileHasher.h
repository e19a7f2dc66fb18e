// Hashes the files an operation meets: on the caller's thread with one job, or ahead of
// time on worker threads with more, always handing results back in the order asked for.
// While a file is hashed the view keeps processing its events, and an abort stops the
// file promptly.
#pragma once

#include "OperationView.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFileHasher {
public:
    TFileHasher(TOperationView& View, unsigned Jobs);
    ~TFileHasher();
    TFileHasher(const TFileHasher&) = delete;
    TFileHasher& operator=(const TFileHasher&) = delete;

    // True while files announced through Expect would keep the workers busy; never with
    // one job.
    bool WantsMore();
    // A file that Hash will be asked for after those expected before it. Ignored with one
    // job.
    void Expect(const std::string& FileName);
    // HashFile's code and MD5 digest. When the view asks for an abort meanwhile, the
    // hashing stops and the code is not HashErrNone.
    int32_t Hash(const std::string& FileName, std::string& Digest);

private:
    struct TJob {
        std::string FileName;
        int32_t Code = 0;
        std::string Digest;
        bool Done = false;
    };

    int32_t HashHere(const std::string& FileName, std::string& Digest);
    void Work();

    TOperationView& View;
    std::mutex Lock;
    std::condition_variable JobAdded;
    std::condition_variable JobDone;
    std::deque<TJob> Jobs;
    std::size_t FirstUnstarted = 0;
    bool Stopping = false;
    std::atomic<bool> Cancelled = false;
    std::vector<std::thread> Workers;
};
