// vloom hash: the digest of each file, two spaces and its name, as md5sum writes
// them (names escaped as md5sum escapes them); "-" is standard input.
#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

int RunHash(const TInvocation& Invocation, TConsole& Console);
