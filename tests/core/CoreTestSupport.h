// Fixtures shared by the core tests and those above core: file contents with known sums,
// a view that records what an operation shows, and what a walk is expected to show.
#pragma once

#include "core/WindowLines.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// MD5 sums of the RFC 1321 test inputs used as file contents.
inline constexpr char SumOfEmpty[] = "d41d8cd98f00b204e9800998ecf8427e";
inline constexpr char SumOfA[] = "0cc175b9c0f1b6a831c399e269772661";
inline constexpr char SumOfAbc[] = "900150983cd24fb0d6963f7d28e17f72";
inline constexpr char SumOfMessageDigest[] = "f96b697d7cb7938d525a2f31aaf161d0";

// Records the window's lines and status texts for what an operation reports.
class TRecordingView final : public TReportTextView {
public:
    std::vector<std::string> Lines;
    std::vector<std::string> Statuses;
    // Asked at every abort question with the status shown; true sets the abort flag for good.
    std::function<bool(const std::string& Status)> AbortWhen;

    void AddLine(const std::string& Line) override { Lines.push_back(Line); }
    void SetStatus(const std::string& Text) override { Statuses.push_back(Text); }
    bool AbortRequested() override
    {
        if (!FAbort && AbortWhen && AbortWhen(Statuses.empty() ? std::string() : Statuses.back()))
            FAbort = true;
        return FAbort;
    }

private:
    bool FAbort = false;
};

// Every record of a checkfile as "sum|path", in file order, and the numbers of its
// unreadable lines into UnreadableLines if given; throws when the checkfile cannot be
// opened or its reading fails before the end.
std::vector<std::string> RecordsIn(const std::string& Checkfile, std::vector<uint64_t>* UnreadableLines = nullptr);

// What a walk shows and records for part of a tree.
struct TWalkExpectation {
    std::vector<std::string> Lines;
    std::vector<std::string> Records;
};
// Joins the expectations for the entries of Folder in the file system's listing order;
// entries without an expectation contribute nothing.
TWalkExpectation InListingOrder(const std::string& Folder, const std::map<std::string, TWalkExpectation>& Entries);
