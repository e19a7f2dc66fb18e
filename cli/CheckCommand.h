// vloom check: tests every file a checkfile lists exactly as the window's check does,
// and with --audit also names the files of its folder that it does not list.
#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

int RunCheck(const TInvocation& Invocation, TConsole& Console);
