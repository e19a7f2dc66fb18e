// vloom make: writes a folder's checkfile exactly as the window's "Go!" does.
#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

int RunMake(const TInvocation& Invocation, TConsole& Console);
