// The engine's file layer: virtual names, modes and seeking over disk, archive and memory files.
#pragma once

#include "core/base/sharedstring.h"

#include <cstdint>
#include <string>

namespace TS50
{
// File modes and seek origins of the engine's file layer (these differ from the C library's).
enum : int
{
    kFileRead = 0,
    kFileWrite = 1, // create or truncate
    kFileAppend = 2,
    kFileReadWrite = 3, // an existing file
};
enum : int
{
    kSeekCurrent = 0,
    kSeekBegin = 1,
    kSeekEnd = 2,
};

// What a TFile reads from or writes to: a disk file, a registered block of memory, a scratch buffer or an
// entry of a mapped archive.
class TFileData
{
public:
    virtual ~TFileData() = default;
    virtual bool Open(const TSharedString& location, int mode) = 0;
    virtual void Close() = 0;
    virtual void Unget() = 0;
    virtual void Seek(long offset, int origin) = 0;
    virtual uint32_t Size() = 0;
    virtual uint32_t Tell() = 0;
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    virtual bool AtEnd() = 0;
    virtual const uint8_t* GetBuffer() { return nullptr; }
};

// A file handle over a virtual name. Every operation is safe on a closed handle.
class TFile
{
public:
    TFile();
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // "buffer:" opens a new empty scratch buffer; any other name goes through ResolvePath.
    bool Open(const TSharedString& name, int mode);
    void Close();
    bool IsOpen() const { return m_data != nullptr; }
    long Seek(long offset, int origin);
    long Size();
    long Tell();
    long Read(void* buffer, long count);
    long Write(const void* buffer, long count);
    long WriteString(const TSharedString& text);
    bool AtEnd();
    void Unget();
    const uint8_t* GetBuffer();

private:
    TFileData* m_data = nullptr;
};

// The buffered interface the XML and Lua readers use. OpenFile answers null when the open fails.
TFile* OpenFile(const TSharedString& name, int mode);
TFile* OpenFile(const char* name, int mode);
void FileClose(TFile* file);
long FileSeek(TFile* file, long offset, int origin);
long FileTell(TFile* file);
long FileRead(TFile* file, void* buffer, long count);
long FileWrite(TFile* file, const void* buffer, long count);
bool FileAtEnd(TFile* file);
void FileUngetChar(TFile* file);
// 0-255, or -1 at the end.
int FileGetChar(TFile* file);
bool FileIsClosed(TFile* file);
// Reads one line (CR LF becomes LF) into buffer, at most n - 1 bytes; answers the terminating zero's
// address, or null when the file is at its end afterwards (the text read is still in the buffer).
char* FileReadLine(TFile* file, char* buffer, int n);

// Reads a whole file into bytes; false when it cannot be opened. The size is capped at maxBytes.
bool ReadWholeFile(const TSharedString& name, std::string& bytes, uint32_t maxBytes = 0x7FFFFFFF);

// Makes an existing disk file readable and writable by its owner alone (what holds secrets enciphered
// with the built-in key, which anyone who can read the file can decipher). False when the name is no
// disk file or its mode cannot be changed.
bool KeepFilePrivate(const TSharedString& name);
} // namespace TS50
