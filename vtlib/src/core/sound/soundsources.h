// The sound decoders a program registers, by file extension, without seeing their insides.
#pragma once

namespace TS50
{
// Registers the Ogg Vorbis builder under "ogg"; the application object does it once.
void RegisterOggDataSource();
// Registers the Speex builder under "spx"; a game that plays Speex sounds does it first thing.
void RegisterSpeexDataSource();
} // namespace TS50
