// Ordering of texts as the user reads them: letter case set aside, then the collation
// of the user's locale (the classic locale when the environment names none that exists).
#pragma once

#include <string>
#include <vector>

// Texts that compare equal end up in byte order, so the result does not depend on
// the order they came in.
void SortIgnoringCase(std::vector<std::string>& Texts);
