/*
 * Sorts texts by a key computed once for each: the bytes are decoded to wide characters, lowered
 * in case and transformed by the locale's collation, so that plain comparison of keys gives the
 * user's order.
 */
#include "core/LocaleOrder.h"

#include <algorithm>
#include <cwchar>
#include <locale>
#include <stdexcept>
#include <utility>

namespace {

std::locale UserLocale()
{
    try {
        return std::locale("");
    } catch (const std::runtime_error&) {
        return std::locale::classic();
    }
}

// Decodes with the locale's encoding. A byte that does not decode stands for itself as a
// lone surrogate, so names that are not valid text still sort, and still differ.
std::wstring Decode(const std::string& Text, const std::locale& Locale)
{
    using TConvert = std::codecvt<wchar_t, char, std::mbstate_t>;
    const TConvert& Convert = std::use_facet<TConvert>(Locale);
    // One wide character for each byte is room enough, since no character decodes from less than a
    // byte; the surplus is cut off at the end.
    std::wstring Wide(Text.size(), L'\0');
    std::mbstate_t State{};
    const char* From = Text.data();
    const char* const FromEnd = From + Text.size();
    wchar_t* To = Wide.data();
    for (;;) {
        const char* FromNext = From;
        wchar_t* ToNext = To;
        Convert.in(State, From, FromEnd, FromNext, To, Wide.data() + Wide.size(), ToNext);
        From = FromNext;
        To = ToNext;
        if (From == FromEnd)
            break;
        *To++ = static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(*From++));
        // The failed sequence may have left a partial state that would spoil the next character.
        State = std::mbstate_t{};
    }
    Wide.resize(static_cast<std::size_t>(To - Wide.data()));
    return Wide;
}

std::wstring SortKey(const std::string& Text, const std::locale& Locale)
{
    std::wstring Wide = Decode(Text, Locale);
    std::use_facet<std::ctype<wchar_t>>(Locale).tolower(Wide.data(), Wide.data() + Wide.size());
    return std::use_facet<std::collate<wchar_t>>(Locale).transform(Wide.data(), Wide.data() + Wide.size());
}

} // namespace

void SortIgnoringCase(std::vector<std::string>& Texts)
{
    const std::locale Locale = UserLocale();
    std::vector<std::pair<std::wstring, std::string>> Keyed;
    Keyed.reserve(Texts.size());
    for (std::string& Text : Texts)
        Keyed.emplace_back(SortKey(Text, Locale), std::move(Text));
    // Pairs compare by key first and then by the original text, which settles ties.
    std::sort(Keyed.begin(), Keyed.end());
    for (std::size_t Index = 0; Index < Texts.size(); ++Index)
        Texts[Index] = std::move(Keyed[Index].second);
}
