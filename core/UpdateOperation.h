// Bringing a folder's checkfile up to date with the help of its history: only new files
// and files whose size, modification time or identity changed are read; the checkfile
// written is the one a make of the same tree writes.
#pragma once

#include "core/MakeOperation.h"

#include <cstdint>
#include <functional>
#include <string>

enum class TFileChange { New, Changed, Gone };

struct TUpdateCounts {
    uint64_t New = 0;
    uint64_t Changed = 0;
    uint64_t Gone = 0;
    uint64_t Unchanged = 0;
    // Files whose contents were read, and files whose digest came from the history.
    uint64_t Read = 0;
    uint64_t NotRead = 0;
};

struct TUpdateSettings {
    // The version, the clock (also the history's times) and the jobs; the list is always
    // the folder's checkfile.
    TMakeSettings Make;
    // update: an entry the old checkfile agrees with stands for its unchanged file. A
    // make trusts only the entries of its own unfinished earlier attempt.
    bool TrustAgreeing = true;
    // Whether a missing history is created (update) or its absence leaves all to make.
    bool CreateHistory = true;
    // Each new and changed file while the walk meets it, each gone file after the walk.
    std::function<void(TFileChange Change, const std::string& Path)> OnChange = [](TFileChange, const std::string&) {};
    // Told once when the history cannot be used; the run then goes on without it.
    std::function<void(const std::string& Problem)> OnHistoryProblem = [](const std::string&) {};
};

struct TUpdateOutcome {
    TMakeOutcome Make;
    TUpdateCounts Counts;
};

// Walks the chosen folder as a make does, reporting the same events, and writes its
// checkfile; the digests of files the history shows unchanged are taken from it.
// Digests are committed to the history in batches as they are made, so that a run
// stopped or killed goes on at the next one without reading those files again.
TUpdateOutcome UpdateCheckfile(const std::string& ChosenFolder, const TUpdateSettings& Settings, TOperationView& View);
