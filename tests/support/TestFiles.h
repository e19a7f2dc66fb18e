// Files for tests: a temporary folder, whole files as bytes, a folder's listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it holds.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FRoot; }
    // Path() + "/" + Relative, whether it exists or not.
    std::string Path(std::string_view Relative) const;
    // Creates or replaces the file Relative with Content, and the folders on the way.
    std::string Make(std::string_view Relative, std::string_view Content) const;
    std::string MakeFolder(std::string_view Relative) const;

private:
    std::string FRoot;
};

// Creates or replaces Path with exactly Content; throws when it cannot.
void WriteBytes(const std::string& Path, std::string_view Content);
// The whole of Path; throws when it cannot be read.
std::string ReadBytes(const std::string& Path);
// The names in Folder in the order the file system lists them, "." and ".." left out.
std::vector<std::string> ListingOrder(const std::string& Folder);
