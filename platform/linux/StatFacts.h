// The facts of a file as Linux's stat family gives them, shared by the files and the
// folders of this layer.
#pragma once

#include "platform/Files.h"

#include <sys/stat.h>

TFileFacts FactsFrom(const struct stat& Status);
