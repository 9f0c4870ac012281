// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exportmedia.h"

#include "export/exportdevice.h"

#include <QPointer>

// The devices hold a reference to `context`, so the state lives on the heap at a fixed address.
// The pointers are guarded because a device's QObject parent may delete it first.
struct ExportMedia::State
{
    ExportMediaContext context;
    std::vector<QPointer<ExportDevice>> devices;
};

ExportMedia::ExportMedia(std::function<qint64()> clockMs, int sampleRate)
    : m_state(std::make_unique<State>(
          State{ExportMediaContext{std::move(clockMs), SoundMix(sampleRate), {}}, {}}))
{
}

// A device its parent has already deleted reads as null here, and deleting null does nothing.
ExportMedia::~ExportMedia()
{
    // The devices end first: closing, they tell the mix.
    for (const QPointer<ExportDevice> &device : m_state->devices)
        delete device.data();
}

MediaDevice *ExportMedia::makeDevice(MediaDevice::Kind kind, QObject *parent)
{
    // Drops the entries of devices that are gone, so the list does not grow with every alias
    // opened and closed.
    std::erase_if(m_state->devices, [](const QPointer<ExportDevice> &d) { return d.isNull(); });
    auto *device = new ExportDevice(kind, m_state->context, parent);
    m_state->devices.emplace_back(device);
    return device;
}

void ExportMedia::presentVideo()
{
    for (const QPointer<ExportDevice> &device : m_state->devices)
        if (device)
            device->present();
}

void ExportMedia::mixUntil(qint64 untilMs, std::vector<float> &stereo)
{
    m_state->context.mix.mixUntil(untilMs, stereo);
}

void ExportMedia::finish(qint64 endMs, qint64 fadeMs, std::vector<float> &stereo)
{
    // With an end at 60000 ms and a fade of 3000 ms, the fade runs from 57000 to 60000.
    const SoundMix::Fade fade{endMs - fadeMs, endMs};
    m_state->context.mix.mixUntil(endMs, stereo, &fade);
}

void ExportMedia::addUnreadablePicture(const QString &path)
{
    m_state->context.addProblem(path, ExportMediaContext::Loss::Whole,
                                QStringLiteral("das Bild lässt sich nicht lesen"));
}

void ExportMedia::startOver(float gain)
{
    m_state->context.mix.startOver(gain);
}

// Damaged sound is gathered from the mix at the time of the call. Asking again adds no second
// line, and a file that already has a line keeps that one.
QStringList ExportMedia::problems() const
{
    ExportMediaContext &context = m_state->context;
    for (const QString &path : context.mix.damagedFiles())
        context.addProblem(path, ExportMediaContext::Loss::Part,
                           QStringLiteral("Teile des Tons lassen sich nicht lesen"));
    return context.problems;
}
