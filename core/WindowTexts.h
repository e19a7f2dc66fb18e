// What both windows, the Qt one and veriloom.exe, show apart from an operation's lines:
// the status line while idle, the About page's text, and how a make's end is shown.
// UTF-8, lines ended by '\n'.
#pragma once

#include "core/WindowLines.h"

#include <optional>
#include <string>

struct TMakeOutcome;

// The status line while no operation runs: product and version on the first line, the
// notice below it.
std::string IdleStatusText(const std::string& Version);

// The About page: the version line, the notices beside it, the two links, and the
// explanation of the program, paragraphs apart by an empty line.
std::string VersionLabelText(const std::string& Version);
inline constexpr char AboutCopyright[] = "\xc2\xa9 2026 Veriloom";
inline constexpr char AboutTerms[] = "Free to use, copy and share; see the terms below.";
inline constexpr char AboutWarranty[] = "PROVIDED AS IS, WITHOUT WARRANTY OF ANY KIND.";
struct TAboutLink {
    const char* Text;
    const char* Url;
};
inline constexpr TAboutLink EmailLink{"Email: veriloom@example.org", "mailto:veriloom@example.org?subject=Veriloom"};
inline constexpr TAboutLink WebsiteLink{"Website: https://veriloom.example.org/", "https://veriloom.example.org/"};
extern const char AboutText[];

enum class TMessageBox { None, Message, Error };

// How a make's end is shown: a box before the controls come back, then the status line
// and a last report line.
struct TMakeEnding {
    TMessageBox Box = TMessageBox::None;
    std::string BoxText;
    // The status line's new text; nothing leaves it as the operation left it.
    std::optional<std::string> Status;
    std::optional<std::string> ReportLine;
};

// Names shows the checkfile's path, in the box as in the report line.
TMakeEnding MakeEnding(const TMakeOutcome& Outcome, const std::string& Version, TNameStyle Names = nullptr);
