// vloom make: writes a folder's checkfile exactly as the window's "Go!" does.
#pragma once

#include "Arguments.h"
#include "Console.h"

int RunMake(const TInvocation& Invocation, TConsole& Console);
