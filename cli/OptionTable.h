// The options of vloom in one table: the parser reads it, --help is written from it, and a
// test holds the manual page to it.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

// The commands an option belongs to, as bits.
inline constexpr unsigned ForMake = 1, ForCheck = 2, ForHash = 4, ForInfo = 8, ForUpdate = 16;
// A new command's bit has to join this union, or --help and --version, which carry ForAll, would
// not belong to that command.
inline constexpr unsigned ForAll = ForMake | ForCheck | ForHash | ForInfo | ForUpdate;

// The order here is free, because a row of VloomOptions names its key instead of being found by
// position. Each key has exactly one row; the assertions below do not check that, so add the key
// and its row together.
enum class TOptionKey {
    Help,
    Version,
    Quiet,
    Audit,
    Jobs,
    Type,
    Status,
    IgnoreMissing,
    Warn,
    Json,
    Progress,
    NoProgress,
    Format,
    Output,
    Base,
    Shard,
    Oldest,
    Budget
};

// The rows fill these fields by position, so reordering them silently changes what a row means.
// ValueName and Description are the risky pair: swapped in a row that takes a value, both are
// still non-empty and the assertion on value names passes.
struct TOption {
    char Short; // 0: none
    // Written with its two leading dashes, as "--jobs", while Short is the bare letter.
    std::string_view Long;
    bool TakesValue;
    // One or more For... bits. The combination has to equal the Commands of an entry in
    // OptionGroups, so allowing an option for one more command can also call for a new group.
    unsigned Commands;
    TOptionKey Key;
    std::string_view ValueName;   // what --help calls the value; empty when it takes none
    std::string_view Description; // --help's words for it, on one line; the help wraps them
};

// In the order --help lists them within their group.
inline constexpr TOption VloomOptions[] = {
    {'j', "--jobs", true, ForMake | ForCheck, TOptionKey::Jobs, "N",
     "hash up to N files at once, 1 to 1024 (default: the number of processors; one at a time on spinning "
     "and optical drives whose files are not in memory yet, at least 8 on other storage whose files are "
     "not); the output and the checkfile are the same for every N"},
    {'q', "--quiet", false, ForMake | ForUpdate | ForCheck, TOptionKey::Quiet, "",
     "print only errors, mismatches and the summary"},
    {0, "--json", false, ForMake | ForUpdate | ForCheck, TOptionKey::Json, "",
     "print one JSON object a line for each file and one for the summary, and nothing else (fields: see "
     "the manual page)"},
    {0, "--progress", false, ForMake | ForUpdate | ForCheck, TOptionKey::Progress, "",
     "show the progress line even if standard error is no terminal"},
    {0, "--no-progress", false, ForMake | ForUpdate | ForCheck, TOptionKey::NoProgress, "",
     "never show the progress line"},
    {0, "--format", true, ForMake, TOptionKey::Format, "F",
     "vloom (the default: a checkfile) or md5sum (md5sum's lines)"},
    {'o', "--output", true, ForMake, TOptionKey::Output, "FILE",
     "write the list to FILE instead of into FOLDER ('-': standard output, and the listing goes to "
     "standard error); paths stay relative to FOLDER"},
    {'a', "--audit", false, ForCheck, TOptionKey::Audit, "",
     "also list the files in the base folder that the list does not list"},
    {'b', "--base", true, ForCheck, TOptionKey::Base, "FOLDER",
     "find the listed files below FOLDER instead of the list's folder (for '-', the current folder)"},
    {0, "--shard", true, ForCheck, TOptionKey::Shard, "K/N",
     "test only part K of the list cut into N parts by each record's path, the same part on every machine; "
     "part 1 also reports what concerns the whole list (unreadable lines, PATHs that select nothing, the "
     "audit)"},
    {0, "--oldest", true, ForCheck, TOptionKey::Oldest, "PERCENT",
     "a rolling check: verify only PERCENT of the records, those the history found intact longest ago first, "
     "and record them as verified"},
    {0, "--budget", true, ForCheck, TOptionKey::Budget, "SIZE|DURATION",
     "a rolling check: verify the records found intact longest ago first until SIZE bytes (K, M, G, T: "
     "powers of 1024) were read, or in rounds over the whole list until DURATION (s, min, h, d) has passed"},
    {0, "--status", false, ForCheck, TOptionKey::Status, "", "print nothing; the exit status alone tells the result"},
    {0, "--ignore-missing", false, ForCheck, TOptionKey::IgnoreMissing, "",
     "neither report nor count a listed file that does not exist"},
    {'w', "--warn", false, ForCheck, TOptionKey::Warn, "", "name each line that is not a record, with its line number"},
    {'t', "--type", true, ForHash, TOptionKey::Type, "T", "md2, md4, md5 (the default) or adler32, in any case"},
    {'h', "--help", false, ForAll, TOptionKey::Help, "", "print this help"},
    {'V', "--version", false, ForAll, TOptionKey::Version, "", "print the version"},
};

// Checked at compile time for each row: --jobs passes with true and "N", --quiet with false and an
// empty name. A row with true and an empty name, or false and a name, stops the build.
static_assert(std::all_of(std::begin(VloomOptions), std::end(VloomOptions),
                          [](const TOption& Option) { return Option.TakesValue == !Option.ValueName.empty(); }),
              "an option takes a value exactly when the help names one");

// The groups --help lists the options in, each holding the options of exactly its commands.
struct TOptionGroup {
    // Compared with an option's Commands for equality, not for overlap. --jobs has ForMake |
    // ForCheck, which is 1 | 2 = 3, so it belongs to the group with 3 and to neither the one with
    // 1 nor the one with 2.
    unsigned Commands;
    std::string_view Heading;
};
// No two entries have the same Commands, so an option falls into one group only; a duplicate would
// make it match twice. There is no entry for ForUpdate or ForInfo alone, so an option for just one
// of those commands needs a group added here first.
inline constexpr TOptionGroup OptionGroups[] = {
    {ForMake | ForUpdate | ForCheck, "For make, update and check:"},
    {ForMake | ForCheck, "For make and check:"},
    {ForMake, "For make:"},
    {ForCheck, "For check:"},
    {ForHash, "For hash:"},
    {ForAll, "Everywhere:"},
};

// Guards against an option that matches no group and so would have no heading to stand under in
// the help. It is evaluated at compile time, so a forgotten group stops the build.
static_assert(std::all_of(std::begin(VloomOptions), std::end(VloomOptions),
                          [](const TOption& Option) {
                              // One equal group is enough. --quiet, for example, has 1 | 16 | 2 =
                              // 19 and matches the first entry; the order in which the bits are
                              // written does not matter.
                              return std::any_of(
                                  std::begin(OptionGroups), std::end(OptionGroups),
                                  [&](const TOptionGroup& Group) { return Group.Commands == Option.Commands; });
                          }),
              "every option is in a group of the help");
