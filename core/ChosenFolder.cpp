#include "ChosenFolder.h"
std::string NormalisedFolder(std::string_view Chosen)
{
    std::string Folder(Chosen);
    if (!Folder.empty() && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}
