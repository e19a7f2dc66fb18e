// The checkfile: three comment lines, then one record per file, the 32-digit MD5 sum,
// a vertical bar and the file's path below the described folder with '\' between
// folders. Every line ends in CR LF; bytes are written exactly as the names are held.
#pragma once

#include "core/ChecksumLists.h"
#include "core/ListDestination.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The fixed name under which a checkfile is written, and by which the walk
// recognises an earlier one.
inline constexpr char CheckFileName[] = "VLOOM-sums.MD5";

inline constexpr char ProductWebAddress[] = "https://veriloom.example.org/";
inline constexpr std::size_t MaxRelativePathLength = 10000;

// One scanned file: its full path ('/' between folders) and its MD5 digest text.
struct TMD5Node {
    std::string FileName;
    std::string MD5Sum;
};
using TMD5NodeArray = std::vector<TMD5Node>;

// Folder/CheckFileName, for a Folder normalised by NormalisedFolder.
std::string CheckfilePathIn(const std::string& Folder);
// FileName's path below Folder as its record holds it: '\' between folders, at most
// MaxRelativePathLength characters.
std::string RecordedPath(const std::string& Folder, const std::string& FileName);

// Writes CheckfilePathIn(Folder) for the nodes, which all lie below Folder. The new file is
// complete and on disk before it replaces an old one; on failure the old one is left as
// it was, nothing else remains, and ErrorText holds the "Cannot create file" message.
// An old checkfile without any write permission bit, or one the user may not open for
// writing, is never replaced ("Permission denied"); a replaced one passes its read,
// write and execute bits to the new, and its owner and group where the user may set them.
// Anything else at that name (a folder, a symbolic link, a FIFO) is left alone and
// refused. When is the generation time shown in the header, in local time.
bool WriteCheckfile(const std::string& Folder, const std::string& VersionText, std::time_t When,
                    const TMD5NodeArray& Nodes, std::string& ErrorText);

// Where a list goes and in which format: a file replaced as WriteCheckfile replaces a
// checkfile, or Stream (standard output), with Path naming it in messages. A checkfile
// has its header, CR LF line ends and '\\' between folders; md5sum's lines
// (Md5sumLine) have no header, LF line ends and '/' between folders.
struct TListTarget {
    std::string Path;
    TListFormat Format = TListFormat::Checkfile;
    std::ostream* Stream = nullptr;
    // The user named Path (FindDestination's FollowsLinks): a symbolic link leads to what
    // it names, and a FIFO or a character device is written into. Otherwise, as for the
    // checkfile in its folder, anything but a regular file is refused.
    bool Named = false;
    // The regular file behind Stream, by device and inode, if it is one (standard output
    // redirected into a file): a walk leaves it out as it leaves out a list file.
    std::optional<std::pair<uint64_t, uint64_t>> StreamFile{};
};

// Writes the nodes, which all lie below Folder, to Target, their paths relative to
// Folder. Every line reaches a stream in a write of its own. On failure Description
// says why, as CannotCreateFileText (FileErrorText.h) words it after Target.Path.
bool WriteList(const TListTarget& Target, const std::string& Folder, const std::string& VersionText, std::time_t When,
               const TMD5NodeArray& Nodes, std::string& Description);

// Takes one line of a list, its line end included; false when it cannot.
using TListWriter = std::function<bool(const std::string& Line)>;
// Hands the record lines of a list to a writer in order; false as soon as it is.
using TRecordLines = std::function<bool(const TListWriter& Write)>;
// Node's line in a list of Format whose paths are relative to Folder, line end included.
std::string ListLine(TListFormat Format, const std::string& Folder, const TMD5Node& Node);
// WriteList for record lines made before with ListLine, in Target.Format.
bool WriteList(const TListTarget& Target, const std::string& VersionText, std::time_t When, const TRecordLines& Records,
               std::string& Description);

// Whether WriteList could write to Target, tested before any work: false with the
// "Cannot create file" message for the description WriteList would give, where it would
// refuse the target or could not create the new file beside it. Kind tells whether the
// list will be a file or go into a stream.
bool CanWriteList(const TListTarget& Target, TDestinationKind& Kind, std::string& ErrorText);

// The folder a checkfile describes, with its trailing '/'; empty for a bare file name.
std::string CheckfileFolder(const std::string& CheckfilePath);
// A record's path below Folder (given with its trailing '/'); a reader takes '\' and '/'
// alike between folders.
std::string ListedFilePath(const std::string& Folder, std::string RelativePath);
// Record's path below Folder: as ListedFilePath for a checkfile's record; for the other
// formats a backslash is part of a name.
std::string ListedFilePath(const std::string& Folder, const TCheckfileRecord& Record);

// Reads a list record by record with bounded memory, whatever its size or line
// lengths: a checkfile, md5sum's list or a BSD-style or openssl list (ChecksumLists.h),
// told apart by content. While open, the file is held under a shared lock so that
// cooperating writers keep out.
//
// Lines end at CR, LF or CR LF. The first line that is a record in some format
// (ParseListLine) sets the format of the whole list. A line that is not blank (empty or
// only spaces and tabs), not a comment (';' first, in a checkfile or before the first
// record) and not a record of that format cannot be read: it is never tested but
// counted, so that a damaged list cannot pass for a sound one. A zero byte ends the
// text that can hold records; every non-blank line from there on, the rest of the zero
// byte's own line included, counts as unreadable. A list written by WriteList has no
// such line.
class TCheckfileReader {
public:
    enum class TStep { Record, End, Failed };

    TCheckfileReader() = default;
    TCheckfileReader(const TCheckfileReader&) = delete;
    TCheckfileReader& operator=(const TCheckfileReader&) = delete;
    ~TCheckfileReader();

    // Refuses anything but a regular file and a file under another's exclusive lock,
    // without waiting. On failure ErrorText holds the "Cannot open file" message.
    bool Open(const std::string& Path, std::string& ErrorText);
    // Reads the list from In instead, a stream such as standard input; Name stands for
    // it in messages. In must outlive the reader.
    void Open(std::istream& In, const std::string& Name);
    // The next line that is a record; lines that are not are skipped, and the
    // unreadable ones among them counted.
    TStep Next(TCheckfileRecord& Record, std::string& ErrorText);

    // Lines met so far that could not be read as records.
    uint64_t UnreadableLines() const { return FUnreadableLines; }
    // Called for each unreadable line, with its number counted from 1.
    void OnUnreadableLine(std::function<void(uint64_t LineNumber)> Handler) { FOnUnreadableLine = std::move(Handler); }

private:
    bool NextLine(); // into FLine; false at the end of the text or on a read error
    bool Fail(const std::string& Description, std::string& ErrorText);
    void CountUnreadable();

    bool ParseRecord(TCheckfileRecord& Record);
    int64_t ReadBlock(); // bytes, 0 at the end, -1 with errno set; from the file or the stream

    int FFd = -1;
    std::istream* FIn = nullptr;
    std::optional<TListFormat> FFormat; // set by the first record
    std::string FPath;
    std::vector<char> FBuffer;
    std::size_t FPos = 0;
    std::size_t FLen = 0;
    bool FEnded = false;
    bool FSkipLineFeed = false;
    int FReadError = 0;
    std::string FLine;           // the kept start of the piece of a line last read
    bool FLineBlank = true;      // the whole piece holds only spaces and tabs
    bool FLineAfterZero = false; // the piece follows a zero byte
    uint64_t FLineNumber = 0;    // of the piece
    bool FAfterZero = false;     // a zero byte has been met
    uint64_t FLinesEnded = 0;    // line ends met so far
    uint64_t FLastCounted = 0;   // number of the last line counted as unreadable
    uint64_t FUnreadableLines = 0;
    std::function<void(uint64_t)> FOnUnreadableLine;
};
