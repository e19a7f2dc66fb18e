// Where a list goes on disk: a regular file, replaced only once its successor is
// complete, or a stream (a FIFO, a character device such as a terminal) written into.
// Nothing else is ever replaced or removed.
#pragma once

#include <string>

enum class TDestinationKind { File, Stream };

struct TDestination {
    TDestinationKind Kind = TDestinationKind::File;
    // The file to create or replace, symbolic links resolved, or the stream to open.
    std::string Path;
};

// Where a list named Path goes; false with Description (for "Cannot create file") where
// it never goes. A regular file, or nothing yet, is a File. Only when FollowsLinks (a
// path the user named) does a symbolic link lead to what it names by these same rules,
// and a FIFO or a character device become a Stream; a link that leads nowhere is
// refused, as are folders, sockets and block devices. A link in a sticky folder that
// everyone may write (/tmp) is followed only when it is the user's or the folder
// owner's, whether or not the system itself protects such links.
bool FindDestination(const std::string& Path, bool FollowsLinks, TDestination& Destination, std::string& Description);

// A new file beside the destination that replaces it only on Commit; removed otherwise.
class TReplacementFile {
public:
    explicit TReplacementFile(std::string Target);
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;
    ~TReplacementFile();

    // Creates the new file, after the test that the target may be replaced: a file
    // without any write permission bit, or one the user may not open for writing, is
    // kept. A replaced file passes its read, write and execute bits to the new one, and
    // its owner and group where the user may set them. False with errno set.
    bool Create();
    // Buffered; false with errno set.
    bool Write(const std::string& Data);
    // Writes the rest, puts the file on disk and renames it over the target.
    bool Commit();

private:
    bool Flush();

    const std::string FTarget;
    const std::string FFolder;
    std::string FTemporaryPath;
    std::string FPending;
    int FFd = -1;
};

// Writes all of Data in one call where the system takes it so: a line written so reaches
// a pipe whole. False with errno set; EINTR, when a signal interrupted a write that waited
// for a reader to make room, ends it, so that a stalled reader cannot hold a run that is
// asked to stop (signals that ask for nothing restart the call by SA_RESTART).
bool WriteWhole(int Fd, const std::string& Data);
