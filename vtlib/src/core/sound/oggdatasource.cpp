// Ogg Vorbis sound data decoded on demand.
#include "core/sound/oggdatasource.h"

#include "core/base/config.h"
#include "core/base/log.h"
#include "core/files/file.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

namespace TS50
{
namespace
{
// Feeds Ogg Vorbis files to libvorbisfile and hands out 16-bit PCM by byte offset. Open picks one
// of two callback sets: one reads a TFile as decoding goes on, the other a heap copy of the
// compressed bytes. After a successful open the decoder owns that input, and the close callback
// frees it when the destructor calls ov_clear. Read depends on a successful Open and seeks when
// the offset differs from where the previous read ended. The builder then decides whether the
// source is used directly or wrapped in a TMemDataSource.
struct TOggMemoryCopy
{
    uint8_t* bytes = nullptr;
    int32_t size = 0;
    int32_t position = 0;
};

// Translates the C library's seek origins to the engine's; SEEK_CUR is handled by the default
// case.
int FileOrigin(int whence)
{
    switch (whence)
    {
    case SEEK_SET:
        return kSeekBegin;
    case SEEK_END:
        return kSeekEnd;
    default:
        return kSeekCurrent;
    }
}

// Follows the fread contract: the result counts whole items, and 0 stands for the end of the data
// as well as for a failed read.
size_t FileReadCallback(void* destination, size_t itemSize, size_t items, void* handle)
{
    TFile* file = static_cast<TFile*>(handle);
    if (itemSize == 0 || items == 0)
        return 0;
    const long got = file->Read(destination, static_cast<long>(itemSize * items));
    if (got <= 0)
        return 0;
    const size_t whole = static_cast<size_t>(got) / itemSize;
    const size_t partial = static_cast<size_t>(got) - whole * itemSize;
    // Steps back over an incomplete last item so that the next read starts on an item boundary.
    // With items of 4 bytes and 10 bytes read, whole is 2 and the file moves back 2 bytes.
    if (partial)
        file->Seek(-static_cast<long>(partial), kSeekCurrent);
    return whole;
}

// Answering 0 tells libvorbisfile that the stream is seekable, which the totals and ov_pcm_seek
// used by this class depend on.
int FileSeekCallback(void* handle, ogg_int64_t offset, int whence)
{
    static_cast<TFile*>(handle)->Seek(static_cast<long>(offset), FileOrigin(whence));
    return 0;
}

// Frees the TFile allocated in Open, either through ov_clear or directly when the stream is
// refused.
int FileCloseCallback(void* handle)
{
    TFile* file = static_cast<TFile*>(handle);
    file->Close();
    delete file;
    return 0;
}

long FileTellCallback(void* handle)
{
    return static_cast<TFile*>(handle)->Tell();
}

size_t MemoryReadCallback(void* destination, size_t itemSize, size_t items, void* handle)
{
    TOggMemoryCopy* copy = static_cast<TOggMemoryCopy*>(handle);
    size_t count = itemSize * items;
    const size_t left = static_cast<size_t>(copy->size - copy->position);
    // Limits the copy to what remains: at position 8 of 10, a request for 4 bytes gives 2. At the
    // end the count becomes 0, which the decoder takes as the end of the data.
    if (count > left)
        count = left;
    std::memcpy(destination, copy->bytes + copy->position, count);
    copy->position += static_cast<int32_t>(count);
    return count;
}

// Keeps the position between 0 and size, because MemoryReadCallback subtracts it from size and
// converts the result to an unsigned type. For example, SEEK_END with offset -100 on 60 bytes
// gives -40, which becomes 0. An unknown origin returns -1 and leaves the position alone.
int MemorySeekCallback(void* handle, ogg_int64_t offset, int whence)
{
    TOggMemoryCopy* copy = static_cast<TOggMemoryCopy*>(handle);
    ogg_int64_t target;
    switch (whence)
    {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = copy->position + offset;
        break;
    case SEEK_END:
        target = copy->size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0)
        target = 0;
    if (target > copy->size)
        target = copy->size;
    copy->position = static_cast<int32_t>(target);
    return 0;
}

int MemoryCloseCallback(void* handle)
{
    TOggMemoryCopy* copy = static_cast<TOggMemoryCopy*>(handle);
    delete[] copy->bytes;
    delete copy;
    return 0;
}

long MemoryTellCallback(void* handle)
{
    return static_cast<TOggMemoryCopy*>(handle)->position;
}

TOggDataSourceBuilder& OggBuilder()
{
    // Static storage keeps the pointer given to the registration valid for the rest of the run.
    static TOggDataSourceBuilder builder;
    return builder;
}
} // namespace

TOggDataSource::~TOggDataSource()
{
    if (m_decoder)
    {
        // ov_clear calls the close callback, which frees the input, but does not free the
        // OggVorbis_File itself; hence the separate delete afterwards.
        ov_clear(m_decoder);
        delete m_decoder;
    }
}

bool TOggDataSource::Open(const TSharedString& name, bool streaming)
{
    OggVorbis_File* decoder = new OggVorbis_File();
    std::memset(decoder, 0, sizeof(OggVorbis_File));

    TFile* file = new TFile();
    if (!file->Open(name, kFileRead) && !file->Open(name + ".ogg", kFileRead))
    {
        delete file;
        delete decoder;
        return false;
    }

    int result;
    void* input;
    ov_callbacks callbacks;
    if (streaming)
    {
        callbacks = {FileReadCallback, FileSeekCallback, FileCloseCallback, FileTellCallback};
        input = file;
    }
    else
    {
        TOggMemoryCopy* copy = new TOggMemoryCopy();
        // The size is found by seeking to the end; without the seek back, the read below would
        // start there and get nothing.
        file->Seek(0, kSeekEnd);
        long size = file->Tell();
        file->Seek(0, kSeekBegin);
        if (size < 0)
            size = 0;
        copy->bytes = new uint8_t[size ? size : 1];
        const long got = file->Read(copy->bytes, size);
        // Records what was really read, so a short read shortens the stream instead of exposing
        // unfilled bytes. An empty file gives size 0.
        copy->size = static_cast<int32_t>(got > 0 ? got : 0);
        file->Close();
        delete file;
        callbacks = {MemoryReadCallback, MemorySeekCallback, MemoryCloseCallback, MemoryTellCallback};
        input = copy;
    }

    result = ov_open_callbacks(input, decoder, nullptr, 0, callbacks);
    if (result < 0)
    {
        LogMessage("OGG file could not be opened");
        // A refused stream is not cleared by the reader, so the input is still ours to close.
        callbacks.close_func(input);
        delete decoder;
        return false;
    }

    vorbis_info* info = ov_info(decoder, -1);
    m_sampleRate = static_cast<int32_t>(info->rate);
    m_channels = info->channels;
    m_length = ov_time_total(decoder, -1);
    const ogg_int64_t frames = ov_pcm_total(decoder, -1);
    // Size in decoded bytes, at 2 bytes per sample: 44100 stereo frames make 44100 * 2 * 2 =
    // 176400. A negative total is an error code and counts as 0.
    m_size = frames > 0 ? static_cast<uint64_t>(frames) * static_cast<uint64_t>(m_channels) * 2u : 0u;
    ov_pcm_seek(decoder, 0);
    m_position = 0;
    // Stored last, so after a failed first Open the member is still null and Read returns 0.
    m_decoder = decoder;
    return true;
}

// offset and count are bytes of decoded PCM, not of the compressed file. The result is less than
// count when the stream ends or decoding fails.
uint32_t TOggDataSource::Read(uint8_t* destination, uint32_t offset, uint32_t count)
{
    if (!m_decoder || m_channels <= 0)
        return 0;
    if (offset != m_position)
    {
        m_position = offset;
        // Converts bytes to frames: in stereo, offset 4096 is frame 1024. The division drops a
        // remainder, so offsets should lie on a frame boundary.
        ov_pcm_seek(m_decoder, offset / (2u * static_cast<uint32_t>(m_channels)));
    }
    uint32_t written = 0;
    while (written < count)
    {
        int bitstream = 0;
        // One ov_read call may return far less than asked, hence the loop. The arguments 0, 2, 1
        // select little-endian, 16-bit, signed samples.
        const long got = ov_read(m_decoder, reinterpret_cast<char*>(destination + written),
                                 static_cast<int>(count - written), 0, 2, 1, &bitstream);
        // 0 is the end of the stream; a negative answer is a hole or a bad link, which ends the data here.
        if (got <= 0)
            break;
        written += static_cast<uint32_t>(got);
    }
    // Matches the decoder's new place, so a caller reading on from here causes no seek.
    m_position += written;
    return written;
}

TSoundDataSourcePtr TOggDataSourceBuilder::Create(const TSharedString& name, bool streaming)
{
    auto source = std::make_shared<TOggDataSource>();
    if (!source->Open(name, streaming))
        return TSoundDataSourcePtr();
    // Length plays no part for streaming: even a one-second sound keeps decoding from its file.
    if (streaming)
        return source;
    if (source->GetLength() < 2.0 || IsEnabled("keepogguncompressed"))
        return std::make_shared<TMemDataSource>(source);
    return source;
}

void RegisterOggDataSource()
{
    RegisterSoundDataSourceBuilder("ogg", &OggBuilder());
}
} // namespace TS50
