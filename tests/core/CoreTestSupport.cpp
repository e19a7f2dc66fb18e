#include "CoreTestSupport.h"

#include "TestFiles.h"

TWalkExpectation InListingOrder(const std::string& Folder, const std::map<std::string, TWalkExpectation>& Entries)
{
    TWalkExpectation Joined;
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
