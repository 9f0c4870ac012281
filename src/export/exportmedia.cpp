#include "export/exportmedia.h"

struct ExportMedia::State
{
    std::function<qint64()> clockMs;
};

ExportMedia::ExportMedia(std::function<qint64()> clockMs, int)
    : m_state(std::make_unique<State>(State{std::move(clockMs)}))
{
}

ExportMedia::~ExportMedia() = default;

MediaDevice *ExportMedia::makeDevice(MediaDevice::Kind, QObject *)
{
    return nullptr;
}

void ExportMedia::presentVideo() {}

void ExportMedia::mixUntil(qint64, std::vector<float> &) {}

void ExportMedia::finish(qint64, qint64, std::vector<float> &) {}

QStringList ExportMedia::problems() const
{
    return {};
}
