// Files as the lists are written: a new file beside the one it replaces, put on disk and
// renamed over it in one step, and streams written into. One implementation per system.
// Calls that fail leave the errno value of why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a path itself names, a link not followed.
enum class TPathKind { Regular, Folder, Stream, Link, Other };

// 0, or the errno value that kept Path from being told (ENOENT: nothing is there).
int KindOfPath(const std::string& Path, TPathKind& Kind);
// Whether every link on the way from Path, which is one, may be followed. On Linux a link in
// a sticky folder that everyone may write (/tmp) is followed only when it is the user's or
// the folder owner's, so that nobody can plant one there that leads another user's list
// over a file of theirs, whether or not the system itself protects such links.
bool MayFollowLinks(const std::string& Path);
// Path absolute, with every link resolved; empty when it cannot be.
std::string ResolvedPath(const std::string& Path);
// 0 when an existing Target may be replaced, else the errno value that keeps it: a file
// without any write permission (the read-only attribute on Windows) is kept, as is one the
// user may not open for writing. Exists tells whether there is one to replace.
int ReplaceableState(const std::string& Target, bool& Exists);
// A file made new at Path, never one already there, open for writing; -1 when not.
int CreateNewFile(const std::string& Path);
// A new file, open for reading and writing, that no folder names: gone once closed.
// In Folder where the system can; -1 when not.
int CreateUnnamedFile(const std::string& Folder);
// Gives the new file on Descriptor what the file it replaces, Target, allows: its
// permission bits, and its owner and group where the user may set them.
bool TakeOverPermissions(int Descriptor, const std::string& Target);
// Opens a stream (a FIFO, a device) for writing, as a shell does: a FIFO waits for its
// reader, and a stop signal that interrupts the wait fails it with EINTR.
int OpenStreamForWriting(const std::string& Path);
// Bytes written, -1 on failure. A signal that interrupts a write waiting for room ends it
// with EINTR, so that a stalled reader cannot hold a run asked to stop.
int64_t WriteSome(int Descriptor, const void* Data, size_t Count);
// Puts the file's data on disk.
bool SyncFile(int Descriptor);
// False with errno when closing shows a write that failed.
bool CloseWritten(int Descriptor);
// Renames Source over Target in one step: a reader sees the old file or the new one.
bool ReplaceWith(const std::string& Source, const std::string& Target);
// Makes a rename in Folder durable where the system can; the renamed file is whole either way.
void SyncFolder(const std::string& Folder);
void RemoveFile(const std::string& Path);
// The number of this process, which keeps temporary names of processes apart.
uint64_t ProcessNumber();
