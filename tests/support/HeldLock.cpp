/*
 * Takes a flock in a child process, which answers "L" or "E" on its output; the constructor
 * returns only after reading "L", so a test starts with the lock held.
 */
#include "HeldLock.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

THeldLock::THeldLock(const std::string& Path, int Operation)
    : FHolder([&] {
          const int Fd = open(Path.c_str(), O_RDONLY);
          if (!WriteOutput(Fd >= 0 && flock(Fd, Operation) == 0 ? "L" : "E"))
              return 1;
          // Holds the lock until the test closes the other end.
          char Ignored;
          while (read(STDIN_FILENO, &Ignored, 1) > 0) {
          }
          return 0;
      })
{
    if (FHolder.ReadSomeOutput() != "L")
        throw std::runtime_error("the child could not lock " + Path);
}
