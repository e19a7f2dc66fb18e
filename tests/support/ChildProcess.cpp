/*
 * Runs a function or a program in a forked child and carries its input, output and errors over
 * three pipes. The parent and the child each close the ends they do not use, because a reader sees
 * the end of a pipe only when every writing end is closed. The usual order is to write the input,
 * close it, read until the end and then wait. Wait keeps the status, so it can be called again,
 * and the destructor calls it too.
 */
#include "ChildProcess.h"

#include <csignal>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One write may take only part of the data, so the rest is offered again until nothing is left.
bool WriteAll(int Fd, std::string_view Data)
{
    while (!Data.empty()) {
        const ssize_t Written = write(Fd, Data.data(), Data.size());
        if (Written <= 0)
            return false;
        Data.remove_prefix(static_cast<std::size_t>(Written));
    }
    return true;
}

// Returns when every writing end of the pipe is closed, or with what it has so far when a read
// fails.
std::string ReadToEnd(int Fd)
{
    std::string Text;
    char Block[65536];
    for (ssize_t Got; (Got = read(Fd, Block, sizeof Block)) > 0;)
        Text.append(Block, static_cast<std::size_t>(Got));
    return Text;
}

// Setting the descriptor to -1 makes a second call harmless: by then the same number might belong
// to another open file.
void CloseOnce(int& Fd)
{
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
}

// Whether a user who is neither owner nor in the group may pass through Folder and every
// folder above it.
bool OthersMayEnter(const std::filesystem::path& Folder)
{
    for (std::filesystem::path Step = Folder;; Step = Step.parent_path()) {
        struct stat Status {};
        if (stat(Step.c_str(), &Status) != 0 || (Status.st_mode & S_IXOTH) == 0)
            return false;
        // The root is its own parent, which ends the climb: /tmp/x is tested as /tmp/x, /tmp and
        // /.
        if (Step == Step.parent_path())
            return true;
    }
}

} // namespace

TChildProcess::TChildProcess(const std::function<int()>& Body)
{
    // Close-on-exec, so that a program run in another child keeps none of these open.
    int In[2];
    int Out[2];
    int Err[2];
    if (pipe2(In, O_CLOEXEC) != 0 || pipe2(Out, O_CLOEXEC) != 0 || pipe2(Err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    FPid = fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        // The copies made by dup2 do not inherit close-on-exec, so the standard streams stay open
        // in a program the child becomes.
        dup2(In[0], STDIN_FILENO);
        dup2(Out[1], STDOUT_FILENO);
        dup2(Err[1], STDERR_FILENO);
        // Without the parent's ends, the child sees the end of its input when the parent
        // closes it.
        for (int Fd : {In[0], In[1], Out[0], Out[1], Err[0], Err[1]})
            close(Fd);
        // This status stands when Body throws.
        int Status = 1;
        try {
            Status = Body();
        } catch (const std::exception& Error) {
            WriteAll(STDERR_FILENO, Error.what());
        }
        // Leaves without running destructors or flushing stdio buffers, so Body has to write its
        // output directly, as WriteOutput does.
        _exit(Status);
    }
    // Were the parent to keep the writing ends of output and errors, its reads would never come to
    // an end.
    close(In[0]);
    close(Out[1]);
    close(Err[1]);
    FInput = In[1];
    FOutput = Out[0];
    FErrors = Err[0];
}

TChildProcess::~TChildProcess()
{
    // The pipes are closed before the wait: a child still reading its input then sees the end, and
    // one blocked on a full output pipe is released, where waiting first could hang.
    CloseOnce(FInput);
    CloseOnce(FOutput);
    CloseOnce(FErrors);
    Wait();
}

std::string TChildProcess::ReadSomeOutput()
{
    char Block[4096];
    const ssize_t Got = read(FOutput, Block, sizeof Block);
    return Got > 0 ? std::string(Block, static_cast<std::size_t>(Got)) : std::string();
}

std::string TChildProcess::ReadOutput()
{
    return ReadToEnd(FOutput);
}

std::string TChildProcess::ReadErrors()
{
    return ReadToEnd(FErrors);
}

void TChildProcess::ReadOutputAndErrors(std::string& Output, std::string& Errors)
{
    pollfd Pipes[2] = {{FOutput, POLLIN, 0}, {FErrors, POLLIN, 0}};
    std::string* Texts[2] = {&Output, &Errors};
    while (Pipes[0].fd >= 0 || Pipes[1].fd >= 0) {
        if (poll(Pipes, 2, -1) < 0)
            return;
        for (int Index = 0; Index < 2; ++Index) {
            // A closed pipe is reported through POLLHUP even though only POLLIN was asked for, so
            // any event leads to a read, and a read of nothing retires the pipe.
            if (Pipes[Index].revents == 0)
                continue;
            char Block[65536];
            const ssize_t Got = read(Pipes[Index].fd, Block, sizeof Block);
            if (Got > 0)
                Texts[Index]->append(Block, static_cast<std::size_t>(Got));
            else
                Pipes[Index].fd = -1;
        }
    }
}

bool TChildProcess::WriteInput(std::string_view Data)
{
    return WriteAll(FInput, Data);
}

void TChildProcess::CloseInput()
{
    CloseOnce(FInput);
}

void TChildProcess::Signal(int Number) const
{
    // After Wait the id is -1, and kill with -1 would signal every process this one may signal.
    if (FPid > 0)
        kill(FPid, Number);
}

int TChildProcess::Wait()
{
    // Only the first call waits, as a child can be reaped once; later calls return the kept
    // status. An exit with 3 gives 3, and an end by signal 9 gives -9.
    if (FPid > 0) {
        int Status = 0;
        waitpid(FPid, &Status, 0);
        FPid = -1;
        FStatus = WIFEXITED(Status) ? WEXITSTATUS(Status) : -WTERMSIG(Status);
    }
    return FStatus;
}

bool WriteOutput(std::string_view Data)
{
    return WriteAll(STDOUT_FILENO, Data);
}

int ExecProgram(const char* Program, const std::vector<std::string>& Arguments)
{
    std::vector<char*> Argv{const_cast<char*>(Program)};
    for (const std::string& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    // execv finds the end of the arguments by this null pointer.
    Argv.push_back(nullptr);
    execv(Program, Argv.data());
    return 127;
}

TProgramRun RunProgram(const std::vector<std::string>& Command, const std::string& Folder, const std::string& Input)
{
    TChildProcess Child([&] {
        // As in a shell, 126 and 127 stand for a command that could not be started: here 126 means
        // the folder could not be entered, and 127 that the exec failed.
        if (chdir(Folder.c_str()) != 0)
            return 126;
        std::vector<char*> Argv;
        for (const std::string& Argument : Command)
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        Argv.push_back(nullptr);
        execvp(Argv[0], Argv.data());
        return 127;
    });
    // Inputs are small: the pipe holds them before the child reads.
    Child.WriteInput(Input);
    // A program that reads its input to the end would otherwise never finish, and the reads below
    // would wait with it.
    Child.CloseInput();
    TProgramRun Run{0, "", ""};
    Child.ReadOutputAndErrors(Run.Out, Run.Err);
    Run.Status = Child.Wait();
    return Run;
}

// FPath is built from FFolder, so FFolder must stay declared before it in the class.
TReachableProgram::TReachableProgram(const std::string& Program)
    : FPath(FFolder.Path(std::filesystem::path(Program).filename().string()))
{
    std::filesystem::copy_file(Program, FPath);
    // The folder is opened to others first, since OthersMayEnter tests it along with every folder
    // above it.
    if (chmod(FFolder.Path().c_str(), 0755) != 0 || chmod(FPath.c_str(), 0755) != 0)
        throw std::runtime_error("cannot open " + FPath + " to other users");
    if (!OthersMayEnter(FFolder.Path()))
        throw std::runtime_error("other users cannot reach the temporary folder " + FFolder.Path());
}
