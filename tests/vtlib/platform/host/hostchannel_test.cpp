// The host channel on a socket pair: the records either way, what names no socket, and the window layer
// turning host commands into WM_USER for the window procedure.
#include "core/gamestate/gamestate.h"
#include "platform/host/hostchannel.h"
#include "platform/window/headlesswindowsystem.h"
#include "support/headlessengine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace TS50;
using namespace TS50::Win;

namespace
{
// Plays the host on one end of a socket pair while the channel under test holds the other, so the
// bytes can be checked in both directions without a host process. Record builds the bytes to send
// or expect, and the fixture opens the channel on fds[0] and keeps fds[1] as the host's end. The
// last test hands the channel to the headless engine's platform and follows host records through
// PeekMessage and WindowProc into the game state.
std::string Record(uint32_t message, uint32_t w, uint32_t l)
{
    std::string bytes;
    // Shifting puts the low byte first whatever the machine's byte order: 0x400 becomes 00 04 00
    // 00, and a record is 12 bytes.
    for (uint32_t word : {message, w, l})
        for (int i = 0; i < 4; ++i)
            bytes += char((word >> (8 * i)) & 0xFF);
    return bytes;
}

class HostChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        channel = THostChannel::Open(fds[0]);
        ASSERT_NE(channel, nullptr);
    }
    void TearDown() override
    {
        channel.reset();
        if (fds[1] >= 0)
            close(fds[1]);
    }
    void HostWrites(const std::string& bytes)
    {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::string HostReads()
    {
        char buffer[256];
        // MSG_DONTWAIT keeps a missing record from hanging the test; nothing waiting, a closed
        // peer and an error all give an empty string.
        const ssize_t n = recv(fds[1], buffer, sizeof(buffer), MSG_DONTWAIT);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }

    int fds[2] = {-1, -1};
    std::unique_ptr<THostChannel> channel;
};
} // namespace

TEST_F(HostChannelTest, PostsAreThreeLittleEndianWords)
{
    EXPECT_TRUE(channel->Post(0x74736552u, 0x00747261u));
    EXPECT_EQ(HostReads(), Record(0x400, 0x74736552u, 0x00747261u));
}

TEST_F(HostChannelTest, HostRecordsAreReadWholeAndWithoutWaiting)
{
    uint32_t m = 0, w = 0, l = 0;
    EXPECT_FALSE(channel->Read(&m, &w, &l));
    const std::string two = Record(0x400, 7, 0) + Record(0x400, 4, 0);
    // Five of the 24 bytes: the first word and one byte of the second. The other 19 must complete
    // this record and bring the next.
    HostWrites(two.substr(0, 5));
    EXPECT_FALSE(channel->Read(&m, &w, &l)) << "half a record waits for the rest";
    HostWrites(two.substr(5));
    ASSERT_TRUE(channel->Read(&m, &w, &l));
    EXPECT_EQ(m, 0x400u);
    EXPECT_EQ(w, 7u);
    ASSERT_TRUE(channel->Read(&m, &w, &l));
    EXPECT_EQ(w, 4u);
    EXPECT_FALSE(channel->Read(&m, &w, &l));
    EXPECT_FALSE(channel->IsHostGone());
}

TEST_F(HostChannelTest, AHostThatLeftEndsTheChannelQuietly)
{
    HostWrites(Record(0x400, 5, 0));
    close(fds[1]);
    // Keeps TearDown from closing the same descriptor number twice.
    fds[1] = -1;
    uint32_t m = 0, w = 0, l = 0;
    ASSERT_TRUE(channel->Read(&m, &w, &l)) << "what arrived before is still read";
    EXPECT_FALSE(channel->Read(&m, &w, &l));
    EXPECT_TRUE(channel->IsHostGone());
    EXPECT_FALSE(channel->Post(1, 2)) << "a failed post is only reported, never raised";
}

TEST(HostChannelOpen, OnlyAnOpenSocketIsAHostChannel)
{
    EXPECT_EQ(THostChannel::Open(-1), nullptr);
    EXPECT_EQ(THostChannel::Open(987654), nullptr);
    // A valid descriptor that is no socket, unlike the two numbers above, which fail as
    // descriptors.
    const int file = open("/dev/null", O_RDONLY);
    ASSERT_GE(file, 0);
    EXPECT_EQ(THostChannel::Open(file), nullptr);
    close(file);
}

TEST_F(HostChannelTest, TheWindowLayerHandsHostCommandsToTheWindowProcedureAsWmUser)
{
    testsupport::THeadlessEngine engine;
    engine.Start();
    ASSERT_NE(TGameState::Get(), nullptr);
    // The move below empties the fixture's pointer, so the address is kept for comparison and
    // TearDown's reset finds null.
    THostChannel* raw = channel.get();
    engine.platform->SetHostChannel(std::move(channel));
    EXPECT_EQ(GetPortalChannel(), raw);

    HostWrites(Record(0x400, 7, 0) + Record(0x123, 9, 0) + Record(0x400, 3, 0));
    std::vector<uintptr_t> commands;
    TMessage message;
    while (engine.windows->PeekMessage(&message))
        if (message.message == WM_USER)
        {
            commands.push_back(uintptr_t(message.wParam));
            bool noFurther = false;
            engine.platform->WindowProc(nullptr, message.message, message.wParam, message.lParam, &noFurther);
        }
    EXPECT_EQ(commands, (std::vector<uintptr_t>{7, 3}))
        << "other message numbers are not the host's commands";
    // Each command replaces the state's text, so 3 remains after 7.
    EXPECT_EQ(std::string(TGameState::Get()->GetState("windowmessage").CStr()), "3");

    engine.Stop();
    EXPECT_EQ(GetPortalChannel(), nullptr);
    TGameState::Destroy();
    fds[0] = -1;
}
