// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview/exportchoices.h"

#include "app/settingsfile.h"
#include "overview/exportdialog.h"
#include "platform/access.h"
#include "platform/look.h"
#include "platform/profile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the user choose size, frame rate and quality of an exported video and remembers the choice.
// keptVideoChoices() reads the last choice from the settings file, the dialog starts from the
// values it is given and offers fixed lists, and choices() returns what is selected. That result
// can be stored with keepVideoChoices() or turned into command-line arguments, both of which spell
// the values the same way.
const QString Section = QStringLiteral("Export");
// Ascending, with the largest last: offeredVideoSizes() takes the last entry as the upper limit
// for the screen's size.
constexpr QSize FixedSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
constexpr int Rates[] = {25, 30, 50, 60};
constexpr ExportQuality Qualities[] = {ExportQuality::Small, ExportQuality::Medium,
                                       ExportQuality::High};

QString sizeValue(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString sizeCaption(QSize size)
{
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

QString qualityCaption(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::Small:
        return QStringLiteral("Klein (kleinere Datei)");
    case ExportQuality::Medium:
        return QStringLiteral("Mittel");
    case ExportQuality::High:
        return QStringLiteral("Hoch (größere Datei)");
    }
    return {};
}

QString keptValue(const char *key)
{
    return GetPrivateProfileString(Section, QLatin1String(key), QString(), 64, SettingsFile());
}

} // namespace

// Adds the screen's own size to the fixed ones, limited on each side separately and cut to even
// numbers: 1367 x 769 is offered as 1366 x 768, and 5120 x 1440 as 3840 x 1440. A size already in
// the list is not added twice, and one below 320 x 240 is left out.
QList<QSize> offeredVideoSizes(QSize screen)
{
    QList<QSize> sizes(std::begin(FixedSizes), std::end(FixedSizes));
    const QSize largest = FixedSizes[std::size(FixedSizes) - 1];
    QSize own = screen.boundedTo(largest);
    own = QSize(own.width() & ~1, own.height() & ~1);
    if (own.width() >= 320 && own.height() >= 240 && !sizes.contains(own))
        sizes.append(own);
    return sizes;
}

// Each value is checked by itself, so an absent or unusable one keeps its default while the others
// still count.
VideoChoices keptVideoChoices()
{
    VideoChoices choices;
    // An empty answer means the check found nothing wrong; only then may the text be split at "x"
    // and both parts be read.
    if (const QString size = keptValue("Size"); checkExportSize(size).isEmpty()) {
        const QStringList parts = size.split('x');
        choices.size = QSize(parts[0].toInt(), parts[1].toInt());
    }
    if (const QString fps = keptValue("Fps"); checkExportFps(fps).isEmpty())
        choices.fps = fps.toInt();
    choices.quality = qualityNamed(keptValue("Quality")).value_or(choices.quality);
    return choices;
}

// False when there is no settings file to write to or the writing fails. The three keys go out in
// one call.
bool keepVideoChoices(const VideoChoices &choices)
{
    const QString settings = SettingsFileForWriting();
    if (settings.isEmpty())
        return false;
    const QList<ProfileKey> keys{{QStringLiteral("Size"), sizeValue(choices.size)},
                                 {QStringLiteral("Fps"), QString::number(choices.fps)},
                                 {QStringLiteral("Quality"), qualityName(choices.quality)}};
    return writeProfileStrings(Section, keys, settings).outcome == ProfileWrite::Written;
}

QStringList videoChoiceArguments(const VideoChoices &choices)
{
    return {QStringLiteral("--size"), sizeValue(choices.size), QStringLiteral("--fps"),
            QString::number(choices.fps), QStringLiteral("--quality"),
            qualityName(choices.quality)};
}

// Counts in decimal units without decimal places, written the German way whatever the system's
// language: 12,345,678 bytes read as 12 MB.
QString estimateText(const VideoChoices &choices, qint64 showMs)
{
    const qint64 bytes = estimatedVideoBytes(choices.size, choices.quality, showMs);
    return QStringLiteral("Geschätzte Größe: etwa %1")
        .arg(QLocale(QLocale::German).formattedDataSize(bytes, 0, QLocale::DataSizeSIFormat));
}

VideoChoicesDialog::VideoChoicesDialog(const VideoChoices &initial, QSize screen, qint64 showMs,
                                       QWidget *parent)
    : QDialog(parent), m_showMs(showMs)
{
    giveProgramLook(this);
    setWindowTitle(QString::fromUtf8(ExportTitle));
    Size = new QComboBox(this);
    for (const QSize size : offeredVideoSizes(screen)) {
        // Whatever is not among the fixed sizes can only be the screen's own, and its caption says
        // so.
        const bool isScreen = !std::count(std::begin(FixedSizes), std::end(FixedSizes), size);
        Size->addItem(isScreen ? sizeCaption(size) + QStringLiteral(" (Bildschirm)")
                               : sizeCaption(size),
                      size);
    }
    Fps = new QComboBox(this);
    for (const int rate : Rates)
        Fps->addItem(QString::number(rate), rate);
    Quality = new QComboBox(this);
    for (const ExportQuality quality : Qualities)
        Quality->addItem(qualityCaption(quality), int(quality));
    // findData() gives -1 for a value that is not offered, such as a size kept from another
    // screen; the first entry is then selected, so choices() always has data to read.
    Size->setCurrentIndex(std::max(0, Size->findData(initial.size)));
    Fps->setCurrentIndex(std::max(0, Fps->findData(initial.fps)));
    Quality->setCurrentIndex(std::max(0, Quality->findData(int(initial.quality))));
    Estimate = new QLabel(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Bildgröße:"), Size);
    form->addRow(QStringLiteral("Bilder je &Sekunde:"), Fps);
    form->addRow(QStringLiteral("&Qualität:"), Quality);
    auto *buttons = new QDialogButtonBox(this);
    Next = buttons->addButton(QStringLiteral("&Weiter …"), QDialogButtonBox::AcceptRole);
    Next->setDefault(true);
    Cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Estimate);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the lists are filled and set, so the selections above cause no estimates;
    // the single call below writes the first one.
    for (QComboBox *list : {Size, Fps, Quality})
        connect(list, &QComboBox::currentIndexChanged, this, &VideoChoicesDialog::showEstimate);
    showEstimate();
    nameControlsForAccess(this);
}

// Reads the values stored with the entries, not their captions, so the wording can change freely.
// The quality is stored as an int and turned back here.
VideoChoices VideoChoicesDialog::choices() const
{
    return {Size->currentData().toSize(), Fps->currentData().toInt(),
            ExportQuality(Quality->currentData().toInt())};
}

void VideoChoicesDialog::showEstimate()
{
    Estimate->setText(estimateText(choices(), m_showMs));
}
