// Names and texts from core are the file system's bytes; the window shows them as the
// locale decodes them.
#pragma once

#include <QString>

#include <string>

inline QString FromLocalBytes(const std::string& Bytes)
{
    return QString::fromLocal8Bit(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
}
