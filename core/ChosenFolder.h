#pragma once
#include <string>
#include <string_view>
std::string NormalisedFolder(std::string_view Chosen);
