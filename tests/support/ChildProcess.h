// A function run in a child process of its own, talking to the test through pipes:
// for what only a process shows (exit statuses, signals, locks held by another
// process, limits and mounts that must not touch the test itself).
#pragma once

#include "TestFiles.h"

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

class TChildProcess {
public:
    // Forks; the child runs Body with its standard input, output and error on pipes to
    // this object and ends with the status Body returns, without running exit handlers.
    // An exception out of Body ends it with status 1 and its message on standard error.
    explicit TChildProcess(const std::function<int()>& Body);
    // Closes the pipes, then waits for the child unless Wait already has.
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Blocks until the child writes to its standard output and returns what is there;
    // empty once the child has closed it.
    std::string ReadSomeOutput();
    // Everything the child writes to its standard output, or to its error, until it
    // closes them.
    std::string ReadOutput();
    std::string ReadErrors();
    // Both at once, so that neither pipe fills up while the other is read.
    void ReadOutputAndErrors(std::string& Output, std::string& Errors);
    // Writes all of Data to the child's standard input.
    bool WriteInput(std::string_view Data);
    // The child then reads the end of its standard input.
    void CloseInput();
    void Signal(int Number) const;
    // The child's process id, that of the program it became too.
    pid_t Pid() const { return FPid; }
    // The exit status, or minus the number of the signal that ended the child.
    int Wait();

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
    int FErrors = -1;
    int FStatus = 0;
};

// For a child: writes all of Data to standard output, false when it cannot.
bool WriteOutput(std::string_view Data);

// For a child: becomes Program with Arguments (its own name not counted); returns 127
// only when that fails.
int ExecProgram(const char* Program, const std::vector<std::string>& Arguments);

struct TProgramRun {
    int Status; // the exit status, or minus the number of the signal that ended it
    std::string Out;
    std::string Err;
};

// Runs Command to its end in Folder with Input as its standard input. Command[0] is
// looked up in PATH unless it holds a '/'.
TProgramRun RunProgram(const std::vector<std::string>& Command, const std::string& Folder,
                       const std::string& Input = "");

// A copy of Program that every user may run, in a folder of its own under the system's
// temporary folder, for a test that runs it as another user: the build's own folder may
// lie where only its owner can enter (a checkout under /root). Throws when the
// temporary folder itself is closed to other users.
class TReachableProgram {
public:
    explicit TReachableProgram(const std::string& Program);

    const std::string& Path() const { return FPath; }

private:
    TTempFolder FFolder;
    std::string FPath;
};
