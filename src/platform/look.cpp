// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/look.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolTip>
#include <QWidget>

// Builds a palette and a font and applies them to one window or, together with the Fusion style,
// to the whole process and its tooltips. The palette starts from shades Qt derives from the button
// and face colours, and explicit roles are then written over them. Windows and tooltips use the
// same palette builder, so a change there reaches both.
QPalette programPalette(const QColor &face)
{
    const QColor text(0, 0, 0);
    const QColor field(255, 255, 255);
    const QColor button(0xe1, 0xe4, 0xea);
    const QColor disabledText(0x80, 0x80, 0x80);
    // Bevel shades (light, mid, dark, shadow) are worked out from the button colour.
    QPalette palette(button, face);
    // Only the two enabled groups get black text and the blue selection here; Disabled gets its
    // grey values below.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
        palette.setColor(group, QPalette::HighlightedText, field);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xa0, 0xa0, 0xa4));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, field);
    palette.setColor(QPalette::Base, field);
    // Has to follow the Base call without a group, which writes white to Disabled too; in the
    // reverse order disabled fields would be white instead of taking the window's face.
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    palette.setColor(QPalette::BrightText, field);
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Link, QColor(0, 0, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xff, 0, 0xff));
    return palette;
}

QFont programFont()
{
    QFont font("MS Sans Serif");
    // The fraction needs this variant, since setPointSize takes whole points.
    font.setPointSizeF(8.25);
    return font;
}

void giveProgramLook(QWidget *window, const QColor &face, const QFont &font)
{
    window->setPalette(programPalette(face));
    window->setFont(font);
}

void useProgramLook()
{
    // Fusion is built into Qt, so its metrics (indicators, frames, margins) are the same
    // everywhere; the desktop's style would size and draw the controls its own way.
    if (QStyle *fusion = QStyleFactory::create("Fusion"))
        QApplication::setStyle(fusion);
    QToolTip::setPalette(programPalette());
    QToolTip::setFont(programFont());
}
