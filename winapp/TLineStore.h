// The lines of a report, for a view that draws only those on screen: a report may run
// to millions of lines, so they are kept as UTF-8 bytes back to back with one offset
// each instead of one string apiece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TLineStore {
public:
    void Add(std::string_view Line);
    void Clear();
    std::size_t Count() const { return FStarts.size(); }
    std::string_view Line(std::size_t Index) const;
    // The line with the most bytes, so that a view can size its column once per growth.
    std::size_t LongestLine() const { return FLongest; }
    // Counts the Clear calls, so that a view tells a store cleared and filled again from
    // one that only grew.
    std::size_t Clears() const { return FClears; }

private:
    std::string FText;
    std::vector<std::size_t> FStarts;
    std::size_t FLongest = 0;
    std::size_t FClears = 0;
};
