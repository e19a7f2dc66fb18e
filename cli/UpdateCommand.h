// vloom update: brings a folder's checkfile up to date, reading only the files its
// history does not show unchanged.
#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"

int RunUpdate(const TInvocation& Invocation, TConsole& Console);
