// vloom hash: the digest of each file, two spaces and its name.
#pragma once

#include "Arguments.h"
#include "Console.h"

int RunHash(const TInvocation& Invocation, TConsole& Console);
