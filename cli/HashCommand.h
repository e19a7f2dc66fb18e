// vloom hash: the digest of each file, two spaces and its name, as md5sum writes
// them (names escaped as md5sum escapes them); "-" is standard input.
#pragma once

#include "Arguments.h"
#include "Console.h"

int RunHash(const TInvocation& Invocation, TConsole& Console);
