// Runs a program to its end in a folder of the test's choosing, with a given
// standard input, and hands back what it wrote and its exit status.
#pragma once

#include <string>
#include <vector>

struct TChildRun {
    int Status; // the exit status, or minus the number of the signal that ended it
    std::string Out;
    std::string Err;
};

// Command[0] is looked up in PATH unless it holds a '/'. Input and the outputs pass
// through files in Scratch, a folder the caller owns, so that no pipe can fill up.
TChildRun RunChild(const std::vector<std::string>& Command, const std::string& Folder, const std::string& Input,
                   const std::string& Scratch);
