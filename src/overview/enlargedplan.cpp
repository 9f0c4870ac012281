// SPDX-License-Identifier: GPL-3.0-or-later
// The enlarged view's plain values: its geometry, the length and position texts and the round
// of the information field.

#include "overview/enlarged.h"

#include "platform/numberformat.h"
#include "platform/textfile.h"

// Computes what the enlarged view shows without touching a control: the rectangles of its parts,
// the length and position texts from the player's replies, and the next step of the information
// field. The functions take all their input as arguments and return values; the two variables here
// are the view's shared state, which the caller updates from those results.
int InfoMode = 0;
QString VideoLength;

namespace {

// Design sizes of the bar in twips.
constexpr double ButtonWidth = 615;
constexpr double BarHeight = 375;
constexpr double FieldWidth = 3735;
constexpr double TonWidth = 375;

} // namespace

// For 16000 x 12000 twips Pic3 is 8000 x 6000 at (4000, 3000) and the bar starts at 9000. The
// buttons stand on the background at 4615, 5230, 5845 and 6460, one button's width in from the
// left, and Ton follows at 7075.
EnlargedLayout enlargedLayout(double width, double height)
{
    EnlargedLayout layout;
    layout.pic3 = QRectF(width / 4, height / 4, width / 2, height / 2);
    const double barTop = layout.pic3.bottom();
    const double backWidth = layout.pic3.width() - FieldWidth;
    layout.command[4] = QRectF(layout.pic3.left(), barTop, backWidth, BarHeight);
    layout.command[5] = QRectF(layout.command[4].right(), barTop, FieldWidth, BarHeight);
    double left = layout.pic3.left() + ButtonWidth;
    for (int k = 0; k < 4; ++k) {
        layout.command[k] = QRectF(left, barTop, ButtonWidth, BarHeight);
        left += ButtonWidth;
    }
    layout.ton = QRectF(left, barTop, TonWidth, BarHeight);
    return layout;
}

// Cuts instead of rounding: "12945" gives "12", and "999" gives "".
QString videoLengthText(const QString &lengthReply)
{
    const QString milliseconds = textBeforeNul(lengthReply);
    return milliseconds.left(std::max<qsizetype>(0, milliseconds.size() - 3));
}

QString positionText(const QString &positionReply)
{
    bool ok = false;
    const double milliseconds = textBeforeNul(positionReply).trimmed().toDouble(&ok);
    if (!ok)
        return {};
    const QString written = formatNumber(milliseconds / 1000);
    // The leading digits with at most one ".", blanks skipped, as the number reader takes them.
    QString accepted;
    bool point = false;
    // A decimal comma ends the number like any other foreign character, so "12,3" gives "12".
    for (const QChar c : written) {
        if (c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (!c.isDigit() || c.unicode() > 127)
            break;
        accepted += c;
    }
    // A point without digits after it is dropped: "12." becomes "12".
    if (accepted.endsWith(QLatin1Char('.')))
        accepted.chop(1);
    return accepted;
}

bool videoLengthKnown(const QString &lengthReply)
{
    bool ok = false;
    const qlonglong milliseconds = textBeforeNul(lengthReply).trimmed().toLongLong(&ok);
    return ok && milliseconds > 0;
}

QString positionCaption(const QString &position, const QString &length, bool lengthKnown)
{
    if (!lengthKnown)
        return position + " s";
    return position + "/" + length + " s";
}

QString beforeFirstStar(const QString &text)
{
    return text.section(QLatin1Char('*'), 0, 0);
}

// Steps that have nothing new to show are passed over, and the mode returned is that of the text
// chosen. From mode 3 with empty settings the round starts again at 1, moves on to 2 and shows the
// date, with the position display stopped; if the date is already shown, it ends at the file name.
InfoResult nextInfo(const InfoInput &input)
{
    InfoResult result;
    result.mode = input.mode + 1;
    if (result.mode >= 4) {
        result.mode = 1;
        result.stopsPositionDisplay = true;
    }
    if (result.mode == 1) {
        if (!input.settings.isEmpty() && !input.settings.startsWith(QLatin1Char('*'))) {
            result.text = beforeFirstStar(input.settings);
            return result;
        }
        result.mode = 2;
    }
    if (result.mode == 2) {
        if (input.shown != input.dateText) {
            result.text = input.dateText;
            return result;
        }
        result.mode = 3;
    }
    result.text = input.fileName;
    return result;
}
