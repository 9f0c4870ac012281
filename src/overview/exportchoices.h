// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the video of "Als Video speichern …" is to be like, asked before its file: the picture
// size (1280 × 720, 1920 × 1080, 3840 × 2160 and the screen's own size), the frames per second
// (25, 30, 50, 60) and the quality (export/exportoptions.h), with the estimated size of the
// file beside them. The export's command line has the same choices (--size, --fps, --quality).
//
// The last choice is kept in the settings file (app/settingsfile.h), section [Export], keys
// "Size" (WIDTHxHEIGHT), "Fps" and "Quality" (the option's word); a value that is missing or
// not one of the choices gives the default (1920 × 1080, 30, "mittel").

#include "export/exportoptions.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

struct VideoChoices
{
    QSize size{1920, 1080};
    int fps = 30;
    ExportQuality quality = ExportQuality::Medium;

    friend bool operator==(const VideoChoices &, const VideoChoices &) = default;
};

// The sizes offered for a screen of `screen` pixels: the three fixed ones and, where it is
// none of them, the screen's own, made even and no larger than the largest.
[[nodiscard]] QList<QSize> offeredVideoSizes(QSize screen);

// The choices kept in the settings file, and keeping new ones there (false when it cannot be
// written; the choice still counts for this video).
[[nodiscard]] VideoChoices keptVideoChoices();
[[nodiscard]] bool keepVideoChoices(const VideoChoices &choices);

// The export's options for the choices: --size, --fps and --quality with their values.
[[nodiscard]] QStringList videoChoiceArguments(const VideoChoices &choices);

// "Geschätzte Größe: etwa 45 MB" for a show of `showMs` milliseconds.
[[nodiscard]] QString estimateText(const VideoChoices &choices, qint64 showMs);

// The dialog: three lists, the estimate under them, "Weiter …" (the default) and "Abbrechen".
class VideoChoicesDialog : public QDialog
{
    Q_OBJECT
public:
    VideoChoicesDialog(const VideoChoices &initial, QSize screen, qint64 showMs,
                       QWidget *parent);

    [[nodiscard]] VideoChoices choices() const;

    QComboBox *Size = nullptr;
    QComboBox *Fps = nullptr;
    QComboBox *Quality = nullptr;
    QLabel *Estimate = nullptr;
    QPushButton *Next = nullptr;
    QPushButton *Cancel = nullptr;

private:
    void showEstimate();

    qint64 m_showMs = 0;
};
