// hash_file [--lanes] FILE...: the MD5 of each file through HashFile, or with --lanes
// through HashFilesInLanes (VERILOOM_MD5_LANES picks the kind), one "digest  name" line
// each, in the order given, like md5sum; failures go to standard error and make the exit
// status 1.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "hash/CryptoAPI.h"
#include "hash/LaneFileHasher.h"

namespace {

int Report(const char* Name, int32_t Code, const std::string& Digest)
{
    if (Code == HashErrNone) {
        std::printf("%s  %s\n", Digest.c_str(), Name);
        return 0;
    }
    std::string Text;
    HashErrorText(Code, Text);
    std::fprintf(stderr, "%s: %s\n", Name, Text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    int Status = 0;
    if (argc > 1 && std::strcmp(argv[1], "--lanes") == 0) {
        // Results arrive as files finish; they are printed in the order given.
        int Next = 2;
        int Printed = 2;
        std::map<int, std::pair<int32_t, std::string>> Waiting;
        HashFilesInLanes(
            MD5DefaultLaneKind(),
            [&](TLaneFile* Files, unsigned Most) {
                unsigned Count = 0;
                for (; Count < Most && Next < argc; ++Count, ++Next)
                    Files[Count] = {static_cast<uint64_t>(Next), argv[Next]};
                return Count;
            },
            [&](std::vector<TLaneResult>& Done) {
                for (TLaneResult& Result : Done)
                    Waiting[static_cast<int>(Result.Ticket)] = {Result.Code, std::move(Result.Digest)};
                for (auto First = Waiting.begin(); First != Waiting.end() && First->first == Printed;
                     First = Waiting.erase(First), ++Printed)
                    Status |= Report(argv[Printed], First->second.first, First->second.second);
            },
            [] { return true; });
        return Status;
    }
    for (int I = 1; I < argc; ++I) {
        std::string Digest;
        Status |= Report(argv[I], HashFile(HashTypeMD5, argv[I], Digest), Digest);
    }
    return Status;
}
