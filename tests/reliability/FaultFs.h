// A small file system in memory, mounted through FUSE in a fresh folder for as long as
// the object lives, whose files and folders misbehave on purpose: reads that fail from
// an offset on, opens that fail, listings that fail at once or after some entries, sizes
// that say less or more than a file holds, files that change as they are read, and reads
// that take their time. Files are
// served without the kernel's cache, so every read reaches the file system. Mounting
// needs /dev/fuse and the right to mount (root, as a rule).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct TFaultFile {
    std::string Contents;
    int64_t ShownSize = -1;       // the size the file claims; -1 for its true one
    int64_t FailReadsAt = -1;     // a read that would reach this offset fails with EIO
    bool FailOpen = false;        // opening fails with EIO
    bool ChangesWhenRead = false; // its modification time moves with every read served
};

struct TFaultFolder {
    // Listing fails with EIO once this many entries ("." and ".." among them) were given;
    // -1 never.
    int FailListingAfter = -1;
};

class TFaultFs {
public:
    TFaultFs();
    // Unmounts, whatever still uses the file system.
    ~TFaultFs();
    TFaultFs(const TFaultFs&) = delete;
    TFaultFs& operator=(const TFaultFs&) = delete;

    // Before Mount: Relative is below the root, folders on the way are made as needed.
    void AddFile(const std::string& Relative, TFaultFile File);
    void AddFolder(const std::string& Relative, TFaultFolder Folder = {});
    // Every read waits this long before it is answered.
    void SetReadDelay(std::chrono::milliseconds Delay) { FReadDelay = Delay; }

    // False, with the reason in Why, when FUSE is not available here.
    bool Mount(std::string& Why);
    // The mounted root.
    const std::string& Root() const { return FRoot; }
    // Waits until Count reads have reached the file system.
    void WaitForReads(uint64_t Count);

private:
    struct TNode;
    friend struct TFaultFsCalls;
    const TNode* Find(const char* Path) const;
    // Makes the node Path, and the folders on its way, unless it exists.
    void AddNode(const std::string& Path);

    std::string FRoot;
    std::map<std::string, TNode> FNodes; // by path from the root, "/" for the root itself
    std::atomic<std::chrono::milliseconds> FReadDelay{std::chrono::milliseconds(0)};
    std::mutex FLock;
    std::condition_variable FReadStarted;
    uint64_t FReadsStarted = 0;
    struct fuse* FFuse = nullptr;
    std::thread FLoop;
};
