// Fixtures shared by the core tests: a view that records what an operation shows,
// temporary folder trees, and a lock held by another process.
#pragma once

#include "OperationView.h"

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// MD5 sums of the RFC 1321 test inputs used as file contents.
inline constexpr char SumOfEmpty[] = "d41d8cd98f00b204e9800998ecf8427e";
inline constexpr char SumOfA[] = "0cc175b9c0f1b6a831c399e269772661";
inline constexpr char SumOfAbc[] = "900150983cd24fb0d6963f7d28e17f72";
inline constexpr char SumOfMessageDigest[] = "f96b697d7cb7938d525a2f31aaf161d0";

class TRecordingView final : public TOperationView {
public:
    std::vector<std::string> Lines;
    std::vector<std::string> Statuses;
    // Asked at every ProcessEvents with the status shown; true sets the abort flag for good.
    std::function<bool(const std::string& Status)> AbortWhen;

    void AddLine(const std::string& Line) override { Lines.push_back(Line); }
    void SetStatus(const std::string& Text) override { Statuses.push_back(Text); }
    void ProcessEvents() override
    {
        if (AbortWhen && AbortWhen(Statuses.empty() ? std::string() : Statuses.back()))
            Abort = true;
    }
    bool AbortRequested() override { return Abort; }

private:
    bool Abort = false;
};

// A fresh folder under the system's temporary folder, removed with all it holds.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return Root; }
    // Root + "/" + Relative, with the folders on the way created.
    std::string Make(const std::string& Relative, const std::string& Content) const;
    std::string MakeFolder(const std::string& Relative) const;

private:
    std::string Root;
};

void WriteBytes(const std::string& Path, const std::string& Content);
std::string ReadBytes(const std::string& Path);
// The names in Folder in the order the file system lists them, "." and ".." left out.
std::vector<std::string> ListingOrder(const std::string& Folder);

// What a walk shows and records for part of a tree.
struct TWalkExpectation {
    std::vector<std::string> Lines;
    std::vector<std::string> Records;
};
// Joins the expectations for the entries of Folder in the file system's listing order;
// entries without an expectation contribute nothing.
TWalkExpectation InListingOrder(const std::string& Folder, const std::map<std::string, TWalkExpectation>& Entries);

// Another process holding a flock (LOCK_EX or LOCK_SH) on a file until destroyed.
class THeldLock {
public:
    THeldLock(const std::string& Path, int Operation);
    ~THeldLock();
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;

private:
    pid_t Child = -1;
    int Release = -1;
};
