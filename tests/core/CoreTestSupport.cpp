#include "CoreTestSupport.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

TTempFolder::TTempFolder()
{
    std::string Template = (std::filesystem::temp_directory_path() / "veriloom-core-XXXXXX").string();
    if (!mkdtemp(Template.data()))
        throw std::runtime_error("mkdtemp failed");
    Root = Template;
}

TTempFolder::~TTempFolder()
{
    std::error_code Ignored;
    std::filesystem::remove_all(Root, Ignored);
}

std::string TTempFolder::Make(const std::string& Relative, const std::string& Content) const
{
    std::string Path = Root + "/" + Relative;
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
    WriteBytes(Path, Content);
    return Path;
}

std::string TTempFolder::MakeFolder(const std::string& Relative) const
{
    std::string Path = Root + "/" + Relative;
    std::filesystem::create_directories(Path);
    return Path;
}

void WriteBytes(const std::string& Path, const std::string& Content)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Content;
    if (!Out.flush())
        throw std::runtime_error("cannot write " + Path);
}

std::string ReadBytes(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error("cannot read " + Path);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ListingOrder(const std::string& Folder)
{
    std::vector<std::string> Names;
    std::unique_ptr<DIR, int (*)(DIR*)> Dir(opendir(Folder.c_str()), closedir);
    if (!Dir)
        throw std::runtime_error("cannot list " + Folder);
    while (const dirent* Entry = readdir(Dir.get())) {
        std::string Name = Entry->d_name;
        if (Name != "." && Name != "..")
            Names.push_back(Name);
    }
    return Names;
}

TWalkExpectation InListingOrder(const std::string& Folder, const std::map<std::string, TWalkExpectation>& Entries)
{
    TWalkExpectation Joined;
    for (const std::string& Name : ListingOrder(Folder)) {
        auto Found = Entries.find(Name);
        if (Found == Entries.end())
            continue;
        const TWalkExpectation& Part = Found->second;
        Joined.Lines.insert(Joined.Lines.end(), Part.Lines.begin(), Part.Lines.end());
        Joined.Records.insert(Joined.Records.end(), Part.Records.begin(), Part.Records.end());
    }
    return Joined;
}

THeldLock::THeldLock(const std::string& Path, int Operation)
{
    int Locked[2];
    int ReleasePipe[2];
    if (pipe(Locked) != 0 || pipe(ReleasePipe) != 0)
        throw std::runtime_error("pipe failed");
    Child = fork();
    if (Child < 0)
        throw std::runtime_error("fork failed");
    if (Child == 0) {
        close(Locked[0]);
        close(ReleasePipe[1]);
        int Fd = open(Path.c_str(), O_RDONLY);
        char Signal = (Fd >= 0 && flock(Fd, Operation) == 0) ? 'L' : 'E';
        if (write(Locked[1], &Signal, 1) != 1)
            _exit(1);
        char Ignored;
        while (read(ReleasePipe[0], &Ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(Locked[1]);
    close(ReleasePipe[0]);
    Release = ReleasePipe[1];
    char Signal = 0;
    ssize_t Got = read(Locked[0], &Signal, 1);
    close(Locked[0]);
    if (Got != 1 || Signal != 'L')
        throw std::runtime_error("the child could not lock " + Path);
}

THeldLock::~THeldLock()
{
    close(Release);
    int Status = 0;
    waitpid(Child, &Status, 0);
}
