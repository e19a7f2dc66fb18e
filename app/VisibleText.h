// Report lines hold names from the disk and from checkfiles, and a name may carry any
// character. Drawn as they are, a line break would start a line that looks like a
// result, and control or bidirectional codes would vanish, reorder the text or show
// as a box, depending on the fonts installed. They are drawn as plain ASCII marks
// instead, the same whatever the fonts: "\x" and two hexadecimal digits for the C0
// controls, DEL and the C1 controls, "\u" and four for the bidirectional controls and
// the line and paragraph separators.
#pragma once

#include <QString>
#include <QStringView>

// Line as drawn: every such character replaced by its mark, all else as it is.
QString VisibleText(QStringView Line);
// The number of characters VisibleText(Line) has.
qsizetype VisibleLength(QStringView Line);
