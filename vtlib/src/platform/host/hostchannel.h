// The channel to a hosting portal program: a connected socket passed to the game, carrying host messages.
#pragma once

#include "core/online/portalbridge.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TS50
{
// A connected socket the host program passed to the game (its descriptor is what "-wnd=" gives). Each
// message either way is the record {message, wParam, lParam}: three little-endian 32-bit words. Posts go
// out as message 0x400; the host's records are read without blocking. The channel closes its descriptor.
class THostChannel final : public IPortalChannel
{
public:
    static constexpr uint32_t kHostMessage = 0x400;

    // Null when the descriptor names no open socket.
    static std::unique_ptr<THostChannel> Open(int descriptor);
    ~THostChannel() override;
    THostChannel(const THostChannel&) = delete;
    THostChannel& operator=(const THostChannel&) = delete;

    // Writes {0x400, wParam, lParam}; false when the host is gone or the socket refused it.
    bool Post(uint32_t wParam, uint32_t lParam) override;
    // The next whole record the host sent, without waiting; false when none has arrived yet.
    bool Read(uint32_t* message, uint32_t* wParam, uint32_t* lParam);
    bool IsHostGone() const { return m_hostGone; }
    int GetDescriptor() const { return m_descriptor; }

private:
    explicit THostChannel(int descriptor) : m_descriptor(descriptor) {}

    int m_descriptor;
    std::string m_received;
    bool m_hostGone = false;
};

// The descriptor "-wnd=" gives names an open socket.
bool IsOpenSocket(int descriptor);
} // namespace TS50
