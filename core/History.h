// The history beside a checkfile: an SQLite database that remembers, per record, the
// file's size, modification time and identity when it was hashed, and when it was last
// found intact. It only adds facts about records the checkfile agrees with; the checkfile
// stays the truth, and a history that cannot be used is left alone with one warning.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The history's path for a checkfile: the checkfile's name behind a dot, in its folder, so
// that walks leave it out as hidden; SQLite's side files add "-journal" to it.
std::string HistoryPathFor(const std::string& CheckfilePath);

// What the file system says about a file, compared to tell whether it changed.
struct TRecordedFacts {
    int64_t Size = 0;
    int64_t ModifiedNs = 0; // nanoseconds since the epoch
    uint64_t Device = 0;
    uint64_t Inode = 0;
};

// The facts of Path (symbolic links followed); false with errno set.
bool ReadFileFacts(const std::string& Path, TRecordedFacts& Facts);

// Two modification times are the same when they lie less than Resolution apart: a copy
// that rounded a time to its file system's step did not change it.
bool SameTime(int64_t A, int64_t B, int64_t Resolution);

struct THistoryEntry {
    TRecordedFacts Facts;
    std::string Digest;
    int64_t HashedAt = 0; // seconds since the epoch
    int64_t HashedRun = 0;
    std::optional<int64_t> IntactAt; // seconds since the epoch
};

// Records are keyed by their path below the checkfile's folder with '/' between folders.
// Every failure of SQLite turns the history off for the rest of the run with Problem()
// set; the caller warns once and goes on without it. Writes are batched in transactions
// that commit every BatchSize writes, so that a killed run loses at most one batch;
// look-ups share the open transaction.
class THistory {
public:
    static constexpr int SchemaVersion = 1;
    static constexpr int BatchSize = 2000;

    THistory() = default;
    THistory(const THistory&) = delete;
    THistory& operator=(const THistory&) = delete;
    // Commits what is pending.
    ~THistory();

    // Opens the history at Path; Create makes a new one where there is none. False with
    // Problem() set: no such file (without Create), not a database, another schema, a
    // file without write permission, or one SQLite cannot write.
    bool Open(const std::string& Path, bool Create);
    bool Usable() const { return FDb != nullptr; }
    const std::string& Problem() const { return FProblem; }

    // Starts a run that hashes files: the run of an earlier attempt that never finished
    // goes on, so that what it committed counts as this run's. Returns the run.
    int64_t BeginRun();
    // Whether a run began by BeginRun of an earlier attempt never finished.
    bool ResumesRun() const { return FResumed; }
    // The run's work is in the checkfile: the next BeginRun starts a new run.
    void FinishRun();

    // A number the program keeps beside the records, by name.
    std::optional<int64_t> Value(const char* Name);
    void SetValue(const char* Name, int64_t Value);

    std::optional<THistoryEntry> Find(const std::string& Key);
    void Put(const std::string& Key, const THistoryEntry& Entry);
    void MarkIntact(const std::string& Key, int64_t When);
    void Remove(const std::string& Key);
    // How many entries there are; none when that cannot be read.
    std::optional<uint64_t> Count();
    // Every key, in no particular order.
    void ForEachKey(const std::function<void(const std::string& Key)>& OnKey);
    // Every entry with its key, in no particular order.
    void ForEachEntry(const std::function<void(const std::string& Key, const THistoryEntry& Entry)>& OnEntry);
    // Commits the pending writes; false (with Problem()) when that failed.
    bool Commit();

private:
    bool Fail(const char* What);
    bool Execute(const char* Sql);
    bool Prepare(sqlite3_stmt*& Statement, const char* Sql);
    // Counts a write of the open transaction, and commits once the batch is full.
    void Wrote();
    bool ReadSchema(bool& Empty);
    // Steps through the rows of Sql, whose first column is the key.
    void EachRow(const char* Sql, const std::function<void(const std::string& Key, sqlite3_stmt* Row)>& OnRow);
    void Close();

    sqlite3* FDb = nullptr;
    std::string FPath;
    std::string FProblem;
    sqlite3_stmt* FFind = nullptr;
    sqlite3_stmt* FPut = nullptr;
    sqlite3_stmt* FIntact = nullptr;
    sqlite3_stmt* FRemove = nullptr;
    int FPending = 0;
    bool FInTransaction = false;
    bool FResumed = false;
    int64_t FRun = 0;
};
