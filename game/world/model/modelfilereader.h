// The reader of the game's binary model files (".p3d" with the magic "vt3d"): header, chunks and values.
#pragma once

#include "core/base/matrix.h"
#include "core/base/sharedstring.h"
#include "core/files/file.h"

#include <cstdint>
#include <memory>

// Layout: "vt3d", int32 major 0, int32 minor 0, then chunks of a four-character tag, an int32 payload length
// and the payload, little-endian throughout. These files share the ending of the engine's P3D containers
// but never pass through the asset manager.
class TModelFileReader
{
public:
    // "%s: mesh %s is damaged (%s) and was left out." with the file, mesh and reason.
    static const char* const kRefusedMesh;
    // "%s: the %s chunk is damaged and was read no further." with the file and tag.
    static const char* const kDamagedChunk;

    // A reader at the first chunk, or null: silently when the file cannot be opened, after a log line when
    // its header is wrong.
    static std::unique_ptr<TModelFileReader> Open(const TS50::TSharedString& fileName);
    ~TModelFileReader();

    bool ReadHeader();
    // Moves to the next chunk and hands out its tag; false at the end of the chunks.
    bool NextChunk(char tag[4]);

    // Each reads one value at the current position; false when the file did not deliver all of it (the
    // value is then left as it was, or a string takes what arrived).
    bool ReadString(TS50::TSharedString& value);
    bool ReadInt16(int16_t& value);
    bool ReadInt32(int32_t& value);
    bool ReadFloat(float& value);
    bool ReadMatrix(TS50::TMat4& value);

    // Bytes from the current position to the end of the current chunk, never past the end of the file.
    int32_t BytesLeft();
    const TS50::TSharedString& GetFileName() const { return m_fileName; }

    static bool IsTag(const char tag[4], const char* name);

private:
    explicit TModelFileReader(const TS50::TSharedString& fileName) : m_fileName(fileName) {}
    bool ReadBytes(void* bytes, long count);

    TS50::TSharedString m_fileName;
    TS50::TFile m_file;
    int32_t m_nextChunk = -1;
    long m_size = 0;
};
