/*
 * Redirects a forked child's three standard streams to files, runs the command in it and, once the
 * child has ended, reads those files back. A child that cannot start still reports through its
 * exit status: 126 when the setup fails, 127 when the program cannot be executed.
 */
#include "ChildProcess.h"

#include "CoreTestSupport.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

TChildRun RunChild(const std::vector<std::string>& Command, const std::string& Folder, const std::string& Input,
                   const std::string& Scratch)
{
    const std::string InPath = Scratch + "/child-in";
    const std::string OutPath = Scratch + "/child-out";
    const std::string ErrPath = Scratch + "/child-err";
    WriteBytes(InPath, Input);
    const pid_t Pid = fork();
    if (Pid < 0)
        throw std::runtime_error("fork failed");
    if (Pid == 0) {
        // The files are opened before chdir, so a relative Scratch still means the caller's
        // folder.
        const int In = open(InPath.c_str(), O_RDONLY);
        const int Out = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (In < 0 || Out < 0 || Err < 0 || dup2(In, STDIN_FILENO) < 0 || dup2(Out, STDOUT_FILENO) < 0 ||
            dup2(Err, STDERR_FILENO) < 0 || chdir(Folder.c_str()) != 0)
            _exit(126);
        std::vector<char*> Argv;
        for (const std::string& Argument : Command)
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        Argv.push_back(nullptr);
        execvp(Argv[0], Argv.data());
        _exit(127);
    }
    int Status = 0;
    waitpid(Pid, &Status, 0);
    return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -WTERMSIG(Status), ReadBytes(OutPath), ReadBytes(ErrPath)};
}
