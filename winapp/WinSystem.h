// What the window's logic asks of Windows about paths and the program itself, kept
// apart so that TForm1 holds no system call. Paths are UTF-8.
#pragma once

#include <string>

// The folder of the program's executable, with a trailing '\'.
std::string ProgramFolder();
// Path made absolute against the working folder, with '\' between folders and no
// trailing '\' except a drive root's; as given when Windows cannot tell.
std::string AbsolutePath(const std::string& Path);
bool IsFolder(const std::string& Path);
bool IsFile(const std::string& Path);
// The "FileVersion" of the program's own version resource, for the first language its
// translation table lists: "Value Not Available" without a version resource, empty
// when the resource holds no such string.
std::string VersionText();
