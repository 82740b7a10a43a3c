// Parsing a whole P3D file into its root message, under the format's limits.
#include "core/p3d/p3dread.h"

#include "core/base/log.h"
#include "core/p3d/p3dfile.pb.h"
#include "core/p3d/p3dpacked.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/stubs/logging.h>

#include <mutex>

namespace TS50
{
namespace
{
void DropRuntimeLine(google::protobuf::LogLevel, const char*, int, const std::string&)
{
    // The runtime's texts (missing required fields, a message too big) would reach the player's console;
    // the failure is logged by the caller in the engine's own words.
}
} // namespace

void InstallP3dLogHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { google::protobuf::SetLogHandler(&DropRuntimeLine); });
}

bool ParseP3dFile(const uint8_t* data, size_t size, TsProtoBuf::P3dFile* file, const TSharedString& name)
{
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    InstallP3dLogHandler();
    file->Clear();
    bool parsed = false;
    if (size <= kP3dMaxBytes)
    {
        google::protobuf::io::CodedInputStream input(size ? data : nullptr, int(size));
        input.SetTotalBytesLimit(int(kP3dMaxBytes));
        input.SetRecursionLimit(kP3dMaxDepth);
        parsed =
            file->ParseFromCodedStream(&input) && input.ConsumedEntireMessage() && CheckPackedBlocks(*file);
    }
    if (!parsed)
    {
        file->Clear();
        LogMessage("TP3dFile : Failed to parse %s", name);
    }
    return parsed;
}
} // namespace TS50
