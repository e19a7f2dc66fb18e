/*
 * Replaces control and bidirectional codes in a line by ASCII marks; MarkLength alone decides
 * which codes get a mark and how long it is, so the text drawn and the length counted agree.
 */
#include "app/VisibleText.h"

#include <algorithm>

namespace {

bool IsControl(char16_t Code)
{
    return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F);
}

bool IsBidiOrSeparator(char16_t Code)
{
    return Code == 0x061C || Code == 0x200E || Code == 0x200F || (Code >= 0x2028 && Code <= 0x202E)
           || (Code >= 0x2066 && Code <= 0x2069);
}

// The mark's length, or 0 for a character drawn as it is.
qsizetype MarkLength(char16_t Code)
{
    if (IsControl(Code))
        return 4;
    if (IsBidiOrSeparator(Code))
        return 6;
    return 0;
}

} // namespace

QString VisibleText(QStringView Line)
{
    QString Shown;
    Shown.reserve(Line.size());
    for (const QChar Character : Line) {
        const char16_t Code = Character.unicode();
        const qsizetype Length = MarkLength(Code);
        if (Length == 0)
            Shown += Character;
        else
            Shown += (Length == 4 ? QStringLiteral("\\x") : QStringLiteral("\\u"))
                     + QString::number(Code, 16).rightJustified(Length - 2, u'0');
    }
    return Shown;
}

qsizetype VisibleLength(QStringView Line)
{
    qsizetype Length = 0;
    // A character without a mark has MarkLength 0 but still counts as one.
    for (const QChar Character : Line)
        Length += std::max<qsizetype>(1, MarkLength(Character.unicode()));
    return Length;
}
