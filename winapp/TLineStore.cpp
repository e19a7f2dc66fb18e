/*
 * Appends each line's bytes to one string and finds them again from its start offset up to the
 * next line's start or the end of the text.
 */
#include "winapp/TLineStore.h"

void TLineStore::Add(std::string_view Line)
{
    FStarts.push_back(FText.size());
    FText += Line;
    // The first line is compared with itself, so FLongest stays 0; ties keep the earlier line.
    if (Line.size() > this->Line(FLongest).size())
        FLongest = FStarts.size() - 1;
}

void TLineStore::Clear()
{
    FText.clear();
    FText.shrink_to_fit();
    FStarts.clear();
    FStarts.shrink_to_fit();
    FLongest = 0;
    ++FClears;
}

std::string_view TLineStore::Line(std::size_t Index) const
{
    if (Index >= FStarts.size())
        return {};
    const std::size_t End = Index + 1 < FStarts.size() ? FStarts[Index + 1] : FText.size();
    return std::string_view(FText).substr(FStarts[Index], End - FStarts[Index]);
}
