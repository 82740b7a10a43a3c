// A read-only mapping of a whole archive file.
#pragma once

#include "core/files/file.h"
#include "core/files/fileindex.h"

#include <cstddef>
#include <memory>

namespace TS50
{
class ISystem;

// A read-only mapping of a whole archive file.
class TFileMapData
{
public:
    ~TFileMapData();
    bool Map(const TSharedString& path);
    void Unmap();
    const uint8_t* GetBase() const { return m_view; }
    size_t GetSize() const { return m_size; }

private:
    ISystem* m_system = nullptr; // the services that made the view
    const uint8_t* m_view = nullptr;
    size_t m_size = 0;
};

// One entry of the archive list; copies share the mapping.
class TFileMapHandler
{
public:
    virtual ~TFileMapHandler() = default;
    bool Open(const TSharedString& path);
    void Close();
    const uint8_t* GetBase() const { return m_data ? m_data->GetBase() : nullptr; }
    size_t GetSize() const { return m_data ? m_data->GetSize() : 0; }
    const TSharedString& GetName() const { return m_name; }

private:
    std::shared_ptr<TFileMapData> m_data;
    TSharedString m_name;
};

// An archive entry read straight from the mapped view. Writes are accepted and write nothing.
class TFlatFileMap : public TFileData
{
public:
    bool Open(const TSharedString& location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(long offset, int origin) override;
    uint32_t Size() override { return m_size; }
    uint32_t Tell() override { return m_position; }
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override { return 0; }
    bool AtEnd() override { return m_atEnd; }

private:
    int m_mode = 0;
    const uint8_t* m_address = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    bool m_atEnd = true;
};

// Loads the ".vtp" archives of a folder into the index, in ascending name order, before the folder's own
// files are indexed. Only the top of the assets folder carries archives.
void LoadArchivesInFolder(const TSharedString& folder, TFileIndexMap& index);
// Reads one archive's table into the index and maps the archive; loading a path again keeps its number.
void LoadArchive(TFileIndexMap& index, const TSharedString& path);
// The number of archives loaded so far.
int GetArchiveCount();
} // namespace TS50
