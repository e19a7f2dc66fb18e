/*
 * Looks up each path's facts and, for regular files, its place, turns them into a sortable rank
 * and returns the sorted indices, leaving the caller's list untouched.
 */
#include "hash/ReadOrder.h"

#include "platform/Files.h"

#include <algorithm>
#include <tuple>

namespace {

struct TReadPlace {
    unsigned Index;
    // Compared in this order.
    bool Unknown; // the file could not be looked at
    uint64_t Device;
    bool Unplaced; // ordered by inode rather than by place
    uint64_t Key;  // the place or the inode number

    // False sorts before true, so each flag puts its files behind the rest. The tuple holds
    // references and must not outlive this TReadPlace.
    auto Rank() const { return std::tie(Unknown, Device, Unplaced, Key); }
};

} // namespace

std::optional<uint64_t> FirstExtentOffset(const std::string& FileName)
{
    return FirstDataPlace(FileName);
}

std::vector<unsigned> ReadOrder(const std::vector<std::string>& FileNames, const TPlaceLookup& Place)
{
    std::vector<TReadPlace> Places;
    Places.reserve(FileNames.size());
    for (unsigned Index = 0; Index < FileNames.size(); ++Index) {
        TFileFacts Status;
        if (!FactsOfPath(FileNames[Index], Status)) {
            // Failures all rank equal, so the stable sort keeps their given order.
            Places.push_back({Index, true, 0, true, 0});
            continue;
        }
        const std::optional<uint64_t> Offset =
            Status.Kind == TFileKind::Regular ? Place(FileNames[Index]) : std::nullopt;
        // A place of 0 still counts as placed. On one device, place 9000 precedes inode 12, since
        // Unplaced is compared before Key.
        Places.push_back({Index, false, Status.Device, !Offset, Offset.value_or(Status.Inode)});
    }
    std::stable_sort(Places.begin(), Places.end(),
                     [](const TReadPlace& Left, const TReadPlace& Right) { return Left.Rank() < Right.Rank(); });
    std::vector<unsigned> Order;
    Order.reserve(Places.size());
    for (const TReadPlace& File : Places)
        Order.push_back(File.Index);
    return Order;
}
