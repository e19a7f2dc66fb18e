#include "core/FileErrorText.h"

#include <cstring>

namespace {

// The description loses trailing blanks and full stops; the whole message then
// ends with a full stop only when its last character sorts above '.'.
std::string FileErrorMessage(const char* Lead, const std::string& Path, std::string Description)
{
    while (!Description.empty() && (static_cast<unsigned char>(Description.back()) <= ' ' || Description.back() == '.'))
        Description.pop_back();
    std::string Message = std::string(Lead) + " \"" + Path + "\". " + Description;
    if (static_cast<unsigned char>(Message.back()) > static_cast<unsigned char>('.'))
        Message += '.';
    return Message;
}

} // namespace

std::string SystemErrorText(int ErrorNumber)
{
    return std::strerror(ErrorNumber);
}

std::string CannotCreateFileText(const std::string& Path, const std::string& Description)
{
    return FileErrorMessage("Cannot create file", Path, Description);
}

std::string CannotOpenFileText(const std::string& Path, const std::string& Description)
{
    return FileErrorMessage("Cannot open file", Path, Description);
}
