// vloom check: tests every file a checkfile lists exactly as the window's check does,
// and with --audit also names the files of its folder that it does not list.
#pragma once

#include "Arguments.h"
#include "Console.h"

int RunCheck(const TInvocation& Invocation, TConsole& Console);
