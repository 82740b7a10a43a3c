// The host channel over a stream socket: record writes and non-blocking record reads.
#include "platform/host/hostchannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TS50
{
namespace
{
constexpr size_t kRecordSize = 12;
// A post that the socket takes only in part waits this long for the rest, so records stay whole.
constexpr int kPostWaitMs = 200;

void PutWord(unsigned char* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

uint32_t GetWord(const char* at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

bool IsOpenSocket(int descriptor)
{
    struct stat info;
    return descriptor >= 0 && fstat(descriptor, &info) == 0 && S_ISSOCK(info.st_mode);
}

std::unique_ptr<THostChannel> THostChannel::Open(int descriptor)
{
    if (!IsOpenSocket(descriptor))
        return nullptr;
    return std::unique_ptr<THostChannel>(new THostChannel(descriptor));
}

THostChannel::~THostChannel()
{
    close(m_descriptor);
}

bool THostChannel::Post(uint32_t wParam, uint32_t lParam)
{
    if (m_hostGone)
        return false;
    unsigned char record[kRecordSize];
    PutWord(record, kHostMessage);
    PutWord(record + 4, wParam);
    PutWord(record + 8, lParam);
    size_t sent = 0;
    while (sent < kRecordSize)
    {
        const ssize_t n = send(m_descriptor, record + sent, kRecordSize - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
        {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // A host that reads nothing loses the message, never the game its frames; a record begun
            // waits a little for the rest.
            if (sent == 0)
                return false;
            pollfd p = {m_descriptor, POLLOUT, 0};
            if (poll(&p, 1, kPostWaitMs) > 0)
                continue;
        }
        m_hostGone = errno != EAGAIN && errno != EWOULDBLOCK;
        return false;
    }
    return true;
}

bool THostChannel::Read(uint32_t* message, uint32_t* wParam, uint32_t* lParam)
{
    while (m_received.size() < kRecordSize && !m_hostGone)
    {
        char buffer[256];
        const ssize_t n = recv(m_descriptor, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0)
        {
            m_received.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_hostGone = true;
        break;
    }
    if (m_received.size() < kRecordSize)
        return false;
    *message = GetWord(m_received.data());
    *wParam = GetWord(m_received.data() + 4);
    *lParam = GetWord(m_received.data() + 8);
    m_received.erase(0, kRecordSize);
    return true;
}
} // namespace TS50
