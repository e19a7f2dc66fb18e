/*
 * Picks a default number of parallel reads by sampling where a few files' data lies. Only when the
 * sample does not answer InMemory is the storage itself asked whether it reads best one file at a
 * time.
 */
#include "core/StorageKind.h"

#include "core/CheckfileFormat.h"

#include <filesystem>

namespace fs = std::filesystem;

TResidency SampleResidency(const std::string& Path, const TResidencyProbe& Residency)
{
    constexpr int FilesToAsk = 8;
    constexpr int EntriesToLookAt = 256; // so that a tree of empty folders costs little
    std::error_code Error;
    const fs::path Named(Path);
    // A path that cannot be examined counts as a file, so its parent folder is sampled. A bare
    // name has an empty parent, which becomes the current folder.
    const bool NamesFolder = fs::is_directory(Named, Error);
    const fs::path Left = NamesFolder ? fs::path() : Named.filename();
    fs::path Tree = NamesFolder ? Named : Named.parent_path();
    if (Tree.empty())
        Tree = ".";
    int InMemory = 0;
    int Looked = 0;
    // Skipped entries and files of unknown residency use up the 256 looks but not the 8 answers.
    // An iteration error ends the sampling with what was learnt so far.
    for (fs::recursive_directory_iterator Entry(Tree, fs::directory_options::skip_permission_denied, Error);
         !Error && Entry != fs::recursive_directory_iterator() && InMemory < FilesToAsk && Looked < EntriesToLookAt;
         Entry.increment(Error), ++Looked) {
        const fs::path Name = Entry->path().filename();
        // The walk leaves hidden names out, and hashes no checkfile beside the files.
        if (Name.string().starts_with('.')) {
            Entry.disable_recursion_pending();
            continue;
        }
        std::error_code KindError;
        if ((Entry.depth() == 0 && (Name == Left || Name == CheckFileName)) || !Entry->is_regular_file(KindError))
            continue;
        switch (Residency(Entry->path().string())) {
        case TResidency::OnStorage:
            return TResidency::OnStorage;
        case TResidency::InMemory:
            ++InMemory;
            break;
        case TResidency::Unknown:
            break;
        }
    }
    return InMemory > 0 ? TResidency::InMemory : TResidency::Unknown;
}

unsigned DefaultJobsFor(const std::string& Path, const TStorageProbe& Probe)
{
    // A tree read a moment ago reads fastest in parallel even from a spinning disk.
    const TResidency Sample = SampleResidency(Path, Probe.Residency);
    if (Sample == TResidency::InMemory)
        return Probe.Processors;
    if (ReadsBestOneFileAtATime(Path, Probe.SysRoot))
        return 1;
    // With files seen on storage, 4 processors give 8 jobs and 16 give 16; an Unknown sample keeps
    // one per processor.
    return Sample == TResidency::OnStorage ? std::max(Probe.Processors, StorageReadsInFlight) : Probe.Processors;
}
