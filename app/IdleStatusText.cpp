/*
 * Builds the idle status text with printf-style formatting: the version fills the first %s and a
 * line feed the second, which ends the first line.
 */
#include "app/IdleStatusText.h"

#include "resources/VersionInfo.h"

QString IdleStatusText()
{
    return QString::asprintf("Veriloom version %s%s"
                             "\u00a9 2026 Veriloom. Free to use, copy and share. "
                             "Provided as is, without warranty of any kind.",
                             FileVersion().c_str(), "\n");
}
