// A file locked by another process, as a program that has the file open would hold it.
#pragma once

#include "ChildProcess.h"

#include <string>

// Another process holding a flock (LOCK_EX or LOCK_SH) on Path until destroyed; throws
// when that process cannot take the lock.
class THeldLock {
public:
    THeldLock(const std::string& Path, int Operation);

private:
    TChildProcess FHolder;
};
