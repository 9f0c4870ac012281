// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fonts.h"

#include <QFont>
#include <QStringList>

// Registers, for three font families, ordered lists of fallbacks that Qt tries when the named
// family is not installed.
void installFontSubstitutions()
{
    QFont::insertSubstitutions("Comic Sans MS", {"Comic Neue", "Comic Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
    QFont::insertSubstitutions("Arial", {"Liberation Sans", "DejaVu Sans"});
}
