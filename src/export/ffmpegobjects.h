// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Owners of the FFmpeg objects that the export's decoders and its encoder hold alike.

#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

struct AvCodecContextFree
{
    void operator()(AVCodecContext *context) const;
};
struct AvFrameFree
{
    void operator()(AVFrame *frame) const;
};
struct AvPacketFree
{
    void operator()(AVPacket *packet) const;
};

using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextFree>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFree>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFree>;
