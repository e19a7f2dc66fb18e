// Windows' error codes told as the errno values the layers above know.
#pragma once

// Sets errno from GetLastError() and returns it.
int ErrnoFromLastError();
