// The folder the user chose, as every part of making a checkfile uses it: normalised
// once, then joined with the names below it, so that "/", repeated slashes and "."
// need no special case anywhere else.
#pragma once

#include <string>
#include <string_view>

// Repeated slashes folded into one, "." components and trailing slashes removed, except
// from "/" itself: "a//./b/" gives "a/b", "/./" gives "/", "./" gives "."; "" stays "".
// ".." stays, as only the file system can tell where it leads.
std::string NormalisedFolder(std::string_view Chosen);

// Name below Folder (normalised, not empty), with one '/' between them: "/a" and "b"
// give "/a/b", "/" and "b" give "/b".
std::string PathInFolder(std::string_view Folder, std::string_view Name);

// 0 when Path names a folder (through links), else the error number that keeps it from
// being walked as one: ENOENT, ENOTDIR for anything else, EACCES, ...
int FolderError(const std::string& Path);

// What follows Folder (normalised, not empty) and its separator in Path, a path below
// it: "/a" and "/a/b/c" give "b/c", "/" and "/b" give "b".
std::string_view PathBelowFolder(std::string_view Folder, std::string_view Path);
