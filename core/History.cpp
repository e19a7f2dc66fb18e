/*
 * Keeps a SQLite database with one record per path: a file's facts, its digest, when and in which
 * run it was hashed, and when it was last marked intact. Open comes first; it checks or creates
 * the tables and prepares the statements that Find, Put, MarkIntact and Remove reuse. These share
 * one lazily opened transaction, committed when enough writes have gathered. A failed step ends in
 * Fail, which keeps the reason and closes the database; later calls then do nothing or return an
 * empty result until Open succeeds again. BeginRun and FinishRun bracket a run, so that one cut
 * short can be recognised.
 */
#include "core/History.h"

#include "core/CheckfileFormat.h"
#include "platform/Files.h"

#include <cerrno>
#include <sqlite3.h>

namespace {

// "VlHs": tells this program's history from any other SQLite database.
constexpr int ApplicationId = 0x566c4873;
// A lock held by another connection is waited for up to five seconds; after that the call fails,
// and the history is closed like on any other error.
constexpr int BusyTimeoutMs = 5000;

// The path is a BLOB, so keys compare byte for byte and need not be valid UTF-8. A NULL in
// intact_at means the record was never marked intact.
constexpr char CreateSql[] = "CREATE TABLE records("
                             " path BLOB PRIMARY KEY,"
                             " size INTEGER NOT NULL,"
                             " modified_ns INTEGER NOT NULL,"
                             " device INTEGER NOT NULL,"
                             " inode INTEGER NOT NULL,"
                             " md5 TEXT NOT NULL,"
                             " hashed_at INTEGER NOT NULL,"
                             " hashed_run INTEGER NOT NULL,"
                             " intact_at INTEGER"
                             ") WITHOUT ROWID;"
                             "CREATE INDEX records_by_intact_at ON records(intact_at);"
                             "CREATE TABLE state(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";

// SQLite never finds a text value equal to a blob, so keys must always be bound this way to match
// the path column. SQLITE_TRANSIENT makes SQLite copy the bytes, as the binding outlasts the call
// and Key may not.
void BindKey(sqlite3_stmt* Statement, int Index, const std::string& Key)
{
    sqlite3_bind_blob64(Statement, Index, Key.data(), Key.size(), SQLITE_TRANSIENT);
}

// The state value Name, or nothing.
std::optional<int64_t> StateValue(sqlite3* Db, const char* Name, bool& Failed)
{
    // Failed is set on an error but never cleared, so BeginRun can pass one flag through two
    // look-ups and test it once. A name that is not there is no failure.
    sqlite3_stmt* Statement = nullptr;
    std::optional<int64_t> Value;
    if (sqlite3_prepare_v2(Db, "SELECT value FROM state WHERE name = ?1", -1, &Statement, nullptr) != SQLITE_OK) {
        Failed = true;
        return Value;
    }
    sqlite3_bind_text(Statement, 1, Name, -1, SQLITE_STATIC);
    const int Step = sqlite3_step(Statement);
    if (Step == SQLITE_ROW)
        Value = sqlite3_column_int64(Statement, 0);
    else if (Step != SQLITE_DONE)
        Failed = true;
    sqlite3_finalize(Statement);
    return Value;
}

// No value means the row is deleted; deleting a name that is not there succeeds too. Outside a
// transaction the change is committed at once, inside one it waits for that commit.
bool SetState(sqlite3* Db, const char* Name, std::optional<int64_t> Value)
{
    sqlite3_stmt* Statement = nullptr;
    const char* Sql =
        Value ? "INSERT OR REPLACE INTO state(name, value) VALUES(?1, ?2)" : "DELETE FROM state WHERE name = ?1";
    if (sqlite3_prepare_v2(Db, Sql, -1, &Statement, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_text(Statement, 1, Name, -1, SQLITE_STATIC);
    if (Value)
        sqlite3_bind_int64(Statement, 2, *Value);
    const bool Done = sqlite3_step(Statement) == SQLITE_DONE;
    sqlite3_finalize(Statement);
    return Done;
}

// First is the column where EntryColumns begins: 0 in Find, 1 in ForEachEntry, where the path
// comes first and the digest is therefore column 5. The offsets here must follow the order of
// EntryColumns.
THistoryEntry EntryAt(sqlite3_stmt* Statement, int First)
{
    THistoryEntry Entry;
    Entry.Facts.Size = sqlite3_column_int64(Statement, First);
    Entry.Facts.ModifiedNs = sqlite3_column_int64(Statement, First + 1);
    // SQLite integers are signed, so a number of 2^63 or more is stored as a negative one; the
    // cast back restores it, as -1 becomes 2^64 - 1 again.
    Entry.Facts.Device = static_cast<uint64_t>(sqlite3_column_int64(Statement, First + 2));
    Entry.Facts.Inode = static_cast<uint64_t>(sqlite3_column_int64(Statement, First + 3));
    const auto* Digest = reinterpret_cast<const char*>(sqlite3_column_text(Statement, First + 4));
    Entry.Digest = Digest ? Digest : "";
    Entry.HashedAt = sqlite3_column_int64(Statement, First + 5);
    Entry.HashedRun = sqlite3_column_int64(Statement, First + 6);
    // sqlite3_column_int64 turns NULL into 0, which would look like a time, so the type is asked
    // first.
    if (sqlite3_column_type(Statement, First + 7) != SQLITE_NULL)
        Entry.IntactAt = sqlite3_column_int64(Statement, First + 7);
    return Entry;
}

constexpr char EntryColumns[] = "size, modified_ns, device, inode, md5, hashed_at, hashed_run, intact_at";

} // namespace

std::string HistoryPathFor(const std::string& CheckfilePath)
{
    // Folder keeps its trailing separator: "/d/list.md5" gives "/d/.list.md5.history". The leading
    // dot also makes TFolderWalk skip the history, so it is never listed itself.
    const std::string Folder = CheckfileFolder(CheckfilePath);
    return Folder + "." + CheckfilePath.substr(Folder.size()) + ".history";
}

// On failure Facts is left as it was.
bool ReadFileFacts(const std::string& Path, TRecordedFacts& Facts)
{
    TFileFacts Status;
    if (!FactsOfPath(Path, Status))
        return false;
    Facts.Size = static_cast<int64_t>(Status.Size);
    Facts.ModifiedNs = Status.ModifiedSeconds * 1000000000 + Status.ModifiedNanoseconds;
    Facts.Device = Status.Device;
    Facts.Inode = Status.Inode;
    return true;
}

// The bound is exclusive: with a Resolution of 1 only equal times match, and with 2000000000 times
// 1.5 s apart match while times 2 s apart do not.
bool SameTime(int64_t A, int64_t B, int64_t Resolution)
{
    return (A > B ? A - B : B - A) < Resolution;
}

THistory::~THistory()
{
    Close();
}

// Writes of an unfinished batch are committed here, so closing in the normal way keeps them; on a
// closed history nothing happens.
void THistory::Close()
{
    if (!FDb)
        return;
    if (FInTransaction)
        sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
    // sqlite3_close refuses to close while prepared statements remain. Finalizing a null one does
    // nothing, so an Open that failed halfway can come here too.
    for (sqlite3_stmt* Statement : {FFind, FPut, FIntact, FRemove})
        sqlite3_finalize(Statement);
    FFind = FPut = FIntact = FRemove = nullptr;
    sqlite3_close(FDb);
    FDb = nullptr;
    FInTransaction = false;
}

bool THistory::Fail(const char* What)
{
    // Fetched before the ROLLBACK, which would replace the message. SQLite leaves no handle at all
    // only when it could not allocate one.
    std::string Reason = FDb ? sqlite3_errmsg(FDb) : "out of memory";
    FProblem = What + std::string(": ") + Reason;
    if (FDb && FInTransaction)
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    // Cleared so that Close does not try to commit the batch just rolled back.
    FInTransaction = false;
    Close();
    return false;
}

bool THistory::Execute(const char* Sql)
{
    return sqlite3_exec(FDb, Sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool THistory::Prepare(sqlite3_stmt*& Statement, const char* Sql)
{
    return sqlite3_prepare_v3(FDb, Sql, -1, SQLITE_PREPARE_PERSISTENT, &Statement, nullptr) == SQLITE_OK;
}

bool THistory::ReadSchema(bool& Empty)
{
    sqlite3_stmt* Statement = nullptr;
    // A single statement reads all three values from one state of the database, even if another
    // process is creating the history meanwhile.
    if (sqlite3_prepare_v2(FDb,
                           "SELECT (SELECT application_id FROM pragma_application_id),"
                           " (SELECT user_version FROM pragma_user_version),"
                           " (SELECT count(*) FROM sqlite_schema)",
                           -1, &Statement, nullptr)
        != SQLITE_OK)
        return Fail("cannot read the history");
    if (sqlite3_step(Statement) != SQLITE_ROW) {
        sqlite3_finalize(Statement);
        return Fail("cannot read the history");
    }
    const int Application = sqlite3_column_int(Statement, 0);
    const int Version = sqlite3_column_int(Statement, 1);
    // Only a database without tables and with both numbers still 0, such as a file of zero bytes,
    // may be filled. One that has tables but no application id is refused as foreign.
    Empty = sqlite3_column_int64(Statement, 2) == 0 && Application == 0 && Version == 0;
    sqlite3_finalize(Statement);
    if (!Empty && (Application != ApplicationId || Version != SchemaVersion)) {
        // Set directly and not through Fail, since SQLite has no error of its own to append here.
        FProblem = Application == ApplicationId ? "the history has schema version " + std::to_string(Version) + ", not "
                                                      + std::to_string(SchemaVersion)
                                                : std::string("not a history of this program");
        Close();
        return false;
    }
    return true;
}

bool THistory::Open(const std::string& Path, bool Create)
{
    Close();
    FPath = Path;
    FProblem.clear();
    FResumed = false;
    TFileFacts Status;
    const bool Exists = FactsOfPath(Path, Status);
    if (!Exists && !Create) {
        FProblem = "no history";
        return false;
    }
    // A history without any write permission bit is kept as it is, as a checkfile would be.
    if (Exists && Status.ReadOnly) {
        FProblem = "the history is read-only";
        return false;
    }
    if (Exists && Status.Kind != TFileKind::Regular) {
        FProblem = "the history is not a regular file";
        return false;
    }
    // FactsOfPath follows links, so the checks above judge a link's target; SQLITE_OPEN_NOFOLLOW
    // makes the opening itself fail on a link.
    const int Flags = SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW;
    // SQLite usually hands out a handle even when opening fails; Fail takes the message from it
    // and then closes it.
    if (sqlite3_open_v2(Path.c_str(), &FDb, Flags, nullptr) != SQLITE_OK)
        return Fail("cannot open the history");
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, BusyTimeoutMs);
    // SQLite falls back to reading only when the system denies writing, and still reports success,
    // so it has to be asked.
    if (sqlite3_db_readonly(FDb, "main") == 1) {
        FProblem = "the history is read-only";
        Close();
        return false;
    }
    bool Empty = false;
    if (!ReadSchema(Empty))
        return false;
    if (Empty) {
        // Tables and both numbers go in with one transaction, so a crash cannot leave tables
        // without their id, which ReadSchema would refuse. FInTransaction stays false; if a step
        // fails, closing the connection rolls back.
        const std::string Sql = std::string("BEGIN;") + CreateSql
                                + "PRAGMA application_id = " + std::to_string(ApplicationId)
                                + ";PRAGMA user_version = " + std::to_string(SchemaVersion) + ";COMMIT;";
        if (!Execute(Sql.c_str()))
            return Fail("cannot create the history");
    }
    // Preparing also tests the tables: a missing column makes it fail here instead of at the first
    // look-up.
    const std::string Find = std::string("SELECT ") + EntryColumns + " FROM records WHERE path = ?1";
    if (!Prepare(FFind, Find.c_str())
        || !Prepare(FPut, "INSERT OR REPLACE INTO records(path, size, modified_ns, device, inode, md5, hashed_at,"
                          " hashed_run, intact_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        || !Prepare(FIntact, "UPDATE records SET intact_at = ?2 WHERE path = ?1")
        || !Prepare(FRemove, "DELETE FROM records WHERE path = ?1"))
        return Fail("the history's tables are not as expected");
    // A damaged file often opens and fails only once its pages are read.
    if (!Execute("SELECT count(*) FROM records"))
        return Fail("cannot read the history");
    return true;
}

// Returns the run's number, or 0 when the history is closed. To be called before any Find or write
// opens a batch, because SQLite does not nest BEGIN.
int64_t THistory::BeginRun()
{
    if (!FDb)
        return 0;
    bool Failed = false;
    const std::optional<int64_t> Unfinished = StateValue(FDb, "unfinished_run", Failed);
    const std::optional<int64_t> Last = StateValue(FDb, "last_run", Failed);
    if (Failed) {
        Fail("cannot read the history");
        return 0;
    }
    FResumed = Unfinished.has_value();
    // An unfinished run keeps its number: with last_run 7 and unfinished_run 7 this run is 7
    // again, with last_run 7 alone it is 8, and in a new history it is 1.
    FRun = Unfinished.value_or(Last.value_or(0) + 1);
    if (!Execute("BEGIN") || !SetState(FDb, "last_run", FRun) || !SetState(FDb, "unfinished_run", FRun)
        || !Execute("COMMIT"))
        Fail("cannot write the history");
    return FRun;
}

void THistory::FinishRun()
{
    // The records are committed before the mark goes. A crash in between leaves the run
    // unfinished, and the next BeginRun resumes it, instead of a finished run that lacks records.
    if (!FDb || !Commit())
        return;
    if (!SetState(FDb, "unfinished_run", std::nullopt))
        Fail("cannot write the history");
}

std::optional<int64_t> THistory::Value(const char* Name)
{
    if (!FDb)
        return std::nullopt;
    bool Failed = false;
    const std::optional<int64_t> Found = StateValue(FDb, Name, Failed);
    if (Failed)
        Fail("cannot read the history");
    return Found;
}

// Joins the open batch if there is one, without counting towards its size; otherwise it is
// committed at once.
void THistory::SetValue(const char* Name, int64_t Value)
{
    if (FDb && !SetState(FDb, Name, Value))
        Fail("cannot write the history");
}

// Nothing is returned both for an unknown key and after a failure; in the latter case the history
// is closed.
std::optional<THistoryEntry> THistory::Find(const std::string& Key)
{
    // Look-ups share the batch's transaction: one lock for many, not one each; only
    // writes fill a batch.
    if (!FDb || (!FInTransaction && !(FInTransaction = Execute("BEGIN")))) {
        if (FDb)
            Fail("cannot read the history");
        return std::nullopt;
    }
    BindKey(FFind, 1, Key);
    std::optional<THistoryEntry> Entry;
    const int Step = sqlite3_step(FFind);
    if (Step == SQLITE_ROW)
        Entry = EntryAt(FFind, 0);
    // The row's columns are no longer valid after the reset, so EntryAt must have copied them by
    // now.
    sqlite3_reset(FFind);
    if (Step != SQLITE_ROW && Step != SQLITE_DONE)
        Fail("cannot read the history");
    return Entry;
}

// Called after each successful write by Put, MarkIntact and Remove. A crash loses at most the
// batch still open, which Commit ends and counts anew from 0.
void THistory::Wrote()
{
    if (++FPending >= BatchSize)
        Commit();
}

// Replaces the whole record, so an Entry without IntactAt also wipes an earlier intact mark.
void THistory::Put(const std::string& Key, const THistoryEntry& Entry)
{
    if (!FDb || (!FInTransaction && !(FInTransaction = Execute("BEGIN"))))
        return void(FDb && Fail("cannot write the history"));
    BindKey(FPut, 1, Key);
    sqlite3_bind_int64(FPut, 2, Entry.Facts.Size);
    sqlite3_bind_int64(FPut, 3, Entry.Facts.ModifiedNs);
    sqlite3_bind_int64(FPut, 4, static_cast<int64_t>(Entry.Facts.Device));
    sqlite3_bind_int64(FPut, 5, static_cast<int64_t>(Entry.Facts.Inode));
    sqlite3_bind_text(FPut, 6, Entry.Digest.data(), static_cast<int>(Entry.Digest.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(FPut, 7, Entry.HashedAt);
    sqlite3_bind_int64(FPut, 8, Entry.HashedRun);
    // Bindings survive sqlite3_reset, so without the explicit NULL this record would take the
    // intact time of the one put before it.
    if (Entry.IntactAt)
        sqlite3_bind_int64(FPut, 9, *Entry.IntactAt);
    else
        sqlite3_bind_null(FPut, 9);
    const int Step = sqlite3_step(FPut);
    sqlite3_reset(FPut);
    if (Step != SQLITE_DONE)
        return void(Fail("cannot write the history"));
    Wrote();
}

// An UPDATE that matches no row also ends in SQLITE_DONE: an unknown key is passed over silently,
// adds no record, and still counts towards the batch.
void THistory::MarkIntact(const std::string& Key, int64_t When)
{
    if (!FDb || (!FInTransaction && !(FInTransaction = Execute("BEGIN"))))
        return void(FDb && Fail("cannot write the history"));
    BindKey(FIntact, 1, Key);
    sqlite3_bind_int64(FIntact, 2, When);
    const int Step = sqlite3_step(FIntact);
    sqlite3_reset(FIntact);
    if (Step != SQLITE_DONE)
        return void(Fail("cannot write the history"));
    Wrote();
}

void THistory::Remove(const std::string& Key)
{
    if (!FDb || (!FInTransaction && !(FInTransaction = Execute("BEGIN"))))
        return void(FDb && Fail("cannot write the history"));
    BindKey(FRemove, 1, Key);
    const int Step = sqlite3_step(FRemove);
    sqlite3_reset(FRemove);
    if (Step != SQLITE_DONE)
        return void(Fail("cannot write the history"));
    Wrote();
}

// An empty history gives 0, a closed or failing one nothing. Writes of the open batch are
// included, as they share the connection.
std::optional<uint64_t> THistory::Count()
{
    if (!FDb)
        return std::nullopt;
    sqlite3_stmt* Statement = nullptr;
    std::optional<uint64_t> Entries;
    if (sqlite3_prepare_v2(FDb, "SELECT count(*) FROM records", -1, &Statement, nullptr) == SQLITE_OK
        && sqlite3_step(Statement) == SQLITE_ROW)
        Entries = static_cast<uint64_t>(sqlite3_column_int64(Statement, 0));
    sqlite3_finalize(Statement);
    if (!Entries)
        Fail("cannot read the history");
    return Entries;
}

void THistory::ForEachKey(const std::function<void(const std::string& Key)>& OnKey)
{
    // Only the keys: the walk over every record is not slowed by columns nobody reads.
    EachRow("SELECT path FROM records", [&OnKey](const std::string& Key, sqlite3_stmt*) { OnKey(Key); });
}

void THistory::ForEachEntry(const std::function<void(const std::string& Key, const THistoryEntry& Entry)>& OnEntry)
{
    const std::string Sql = std::string("SELECT path, ") + EntryColumns + " FROM records";
    EachRow(Sql.c_str(),
            [&OnEntry](const std::string& Key, sqlite3_stmt* Statement) { OnEntry(Key, EntryAt(Statement, 1)); });
}

// OnRow runs while the SELECT is still open. SQLite leaves undefined whether rows changed
// meanwhile on this connection still turn up, so a caller that edits records should gather the
// keys first. Key is overwritten by the next row.
void THistory::EachRow(const char* Sql, const std::function<void(const std::string& Key, sqlite3_stmt* Row)>& OnRow)
{
    if (!FDb)
        return;
    sqlite3_stmt* Statement = nullptr;
    if (sqlite3_prepare_v2(FDb, Sql, -1, &Statement, nullptr) != SQLITE_OK)
        return void(Fail("cannot read the history"));
    int Step = SQLITE_ROW;
    std::string Key;
    while ((Step = sqlite3_step(Statement)) == SQLITE_ROW) {
        const auto* Bytes = static_cast<const char*>(sqlite3_column_blob(Statement, 0));
        // SQLite returns a null pointer for a blob of length zero, which must not reach assign.
        Key.assign(Bytes ? Bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(Statement, 0)));
        OnRow(Key, Statement);
    }
    sqlite3_finalize(Statement);
    if (Step != SQLITE_DONE)
        Fail("cannot read the history");
}

bool THistory::Commit()
{
    if (!FDb)
        return false;
    FPending = 0;
    if (!FInTransaction)
        return true;
    // Dropped before the attempt, so after a failed COMMIT neither Fail nor Close tries to end the
    // transaction again; closing the connection rolls it back.
    FInTransaction = false;
    if (!Execute("COMMIT"))
        return Fail("cannot write the history");
    return true;
}
