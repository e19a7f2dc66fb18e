/*
 * Turns a checkfile into plain strings by reading it with the program's own reader, and builds the
 * expected output of a walk from parts keyed by entry name. Reading failures are thrown, so a test
 * cannot mistake a partial list for a whole one.
 */
#include "CoreTestSupport.h"

#include "TestFiles.h"
#include "core/CheckfileFormat.h"

#include <stdexcept>

std::vector<std::string> RecordsIn(const std::string& Checkfile, std::vector<uint64_t>* UnreadableLines)
{
    TCheckfileReader Reader;
    if (UnreadableLines)
        Reader.OnUnreadableLine([UnreadableLines](uint64_t LineNumber) { UnreadableLines->push_back(LineNumber); });
    std::string Error;
    if (!Reader.Open(Checkfile, Error))
        throw std::runtime_error(Error);
    std::vector<std::string> Records;
    TCheckfileRecord Record;
    TCheckfileReader::TStep Step;
    while ((Step = Reader.Next(Record, Error)) == TCheckfileReader::TStep::Record)
        Records.push_back(Record.ExpectedSum + "|" + Record.RelativePath);
    // The loop stops at the first step that is not a record, which may be the end or a failure.
    if (Step != TCheckfileReader::TStep::End)
        throw std::runtime_error("reading " + Checkfile + " failed: " + Error);
    // The vector's whole size is compared, so callers must pass it in empty.
    if (UnreadableLines && UnreadableLines->size() != Reader.UnreadableLines())
        throw std::runtime_error("the unreadable lines reported and counted differ");
    return Records;
}

TWalkExpectation InListingOrder(const std::string& Folder, const std::map<std::string, TWalkExpectation>& Entries)
{
    TWalkExpectation Joined;
    // The map is sorted by name, so the listing has to lead the loop to give the file system's
    // order.
    for (const std::string& Name : ListingOrder(Folder)) {
        auto Found = Entries.find(Name);
        if (Found == Entries.end())
            continue;
        const TWalkExpectation& Part = Found->second;
        Joined.Lines.insert(Joined.Lines.end(), Part.Lines.begin(), Part.Lines.end());
        Joined.Records.insert(Joined.Records.end(), Part.Records.begin(), Part.Records.end());
    }
    return Joined;
}
