#pragma once
// The media player over Qt Multimedia (the FFmpeg backend where Qt offers it). An asset's
// properties are read by a probing player of its own; the current item is the playing
// player's source. Rates the backend cannot play (backwards) are played by seeking a step
// every tenth of a second, and a periodic time observer ticks on a timer while playing.
#include "platform/av/MediaPlayer.h"

#include <memory>

namespace av {

std::shared_ptr<MediaPlayer> makeQtMediaPlayer();

} // namespace av
