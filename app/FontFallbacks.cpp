#include "app/FontFallbacks.h"

#include <QFont>
#include <QStringList>

// Each list is in order of preference. TForm1 calls this before setupUi, so the fallbacks are
// known when its widgets are built.
void InstallFontFallbacks()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList{QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                           QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans"),
                                           QStringLiteral("Nimbus Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               QStringList{QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                           QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Nimbus Mono PS")});
}
