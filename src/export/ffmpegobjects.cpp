// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/ffmpegobjects.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// Deleters that pass the address of their own copy of the pointer, because FFmpeg's free functions
// set it to null.
void AvCodecContextFree::operator()(AVCodecContext *context) const
{
    avcodec_free_context(&context);
}

void AvFrameFree::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void AvPacketFree::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}
