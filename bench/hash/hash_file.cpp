// hash_file FILE...: the MD5 of each file through HashFile, one "digest  name" line
// each, like md5sum; failures go to standard error and make the exit status 1.

#include <cstdio>
#include <string>

#include "CryptoAPI.h"

int main(int argc, char** argv)
{
    int Status = 0;
    for (int I = 1; I < argc; ++I) {
        std::string Digest;
        const int32_t Code = HashFile(HashTypeMD5, argv[I], Digest);
        if (Code == HashErrNone) {
            std::printf("%s  %s\n", Digest.c_str(), argv[I]);
        } else {
            std::string Text;
            HashErrorText(Code, Text);
            std::fprintf(stderr, "%s: %s\n", argv[I], Text.c_str());
            Status = 1;
        }
    }
    return Status;
}
