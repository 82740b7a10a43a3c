// Writes Ogg Speex streams (for tools and test fixtures).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TS50
{
// How a Speex file is written. The header fields can be overridden to make damaged files on purpose.
struct TSpeexWriteOptions
{
    int rate = 22050;
    int channels = 1; // 1 or 2; stereo carries in-band stereo information
    int mode = -1;    // 0 narrow, 1 wide, 2 ultra-wide band; -1 chooses from the rate
    int framesPerPacket = 1;
    int quality = 6;
    bool sizeHeader = true;         // the extra header "WAVESIZE:<decoded bytes>"
    int headerChannels = 0;         // written in place of channels when not 0
    int headerFramesPerPacket = -1; // written in place of framesPerPacket when not -1
};

// An Ogg Speex stream of the interleaved 16-bit samples (frames x channels of them). Empty on failure.
std::string EncodeSpeex(const int16_t* samples, size_t frames, const TSpeexWriteOptions& options);
} // namespace TS50
