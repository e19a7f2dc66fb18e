/*
 * Runs tables of paths through the folder functions and compares the results as text, so none of
 * the folders named has to exist. Normalising comes first, then the drive roots whose result
 * depends on the platform, then joining a name to a folder and splitting it off again.
 */
#include "core/ChosenFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(ChosenFolderTest, FoldsSlashesAndDotsAndDropsTrailingSlashesButFromTheRoot)
{
    struct TCase {
        const char* Chosen;
        const char* Folder;
    };
    // Parts that are "." vanish, so "./a/./b/." gives "a/b", but when nothing else is left one "."
    // stays, as for ".//.". A ".." is kept, since behind a link "/a/../b" need not be "/b".
    const TCase Cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"///", "/"},
        {"/a/", "/a"},
        {"/a//b//", "/a/b"},
        {"///a", "/a"},
        {"a/", "a"},
        {"a", "a"},
        {"a//b/c///", "a/b/c"},
        {"./", "."},
        {"/a b/ c/", "/a b/ c"},
        {"t//./", "t"},
        {"/./", "/"},
        {".", "."},
        {"./a/./b/.", "a/b"},
        {".//.", "."},
        {"/a/../b", "/a/../b"},
        {"a/.hidden/..x", "a/.hidden/..x"},
        {"", ""},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(NormalisedFolder(Case.Chosen), Case.Folder) << '"' << Case.Chosen << '"';
}

// A drive's root keeps its '/' on Windows, where "C:" alone names the drive's working
// folder; on Linux "C:" is a folder like any other.
TEST(ChosenFolderTest, ADriveRootStaysTheRootOnWindows)
{
#ifdef _WIN32
    const bool OnWindows = true;
#else
    const bool OnWindows = false;
#endif
    struct TCase {
        const char* Chosen;
        const char* OnWindows;
        const char* OnLinux;
    };
    // "C:a/" has no slash right after the colon, so it is no root and loses its slash on both
    // systems.
    const TCase Cases[] = {
        {"C:/", "C:/", "C:"},       {"d://", "d:/", "d:"},  {"C:/data//", "C:/data", "C:/data"},
        {"C:/./a", "C:/a", "C:/a"}, {"C:a/", "C:a", "C:a"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(NormalisedFolder(Case.Chosen), OnWindows ? Case.OnWindows : Case.OnLinux) << Case.Chosen;
}

TEST(ChosenFolderTest, JoinsAndSplitsPathsBelowAFolderWithOneSlash)
{
    struct TCase {
        const char* Folder;
        const char* Name;
        const char* Path;
    };
    const TCase Cases[] = {
        {"/", "etc", "/etc"}, {"/", "VLOOM-sums.MD5", "/VLOOM-sums.MD5"},
        {"/a", "b", "/a/b"},  {"/a/b", "c/d", "/a/b/c/d"},
        {"a", "b", "a/b"},    {".", "b", "./b"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        EXPECT_EQ(PathInFolder(Case.Folder, Case.Name), Case.Path);
        // The split must undo the join. Under "/" the folder already ends in the slash: skipping
        // its length plus one would turn "/etc" into "tc".
        EXPECT_EQ(PathBelowFolder(Case.Folder, Case.Path), Case.Name);
    }
}

} // namespace
