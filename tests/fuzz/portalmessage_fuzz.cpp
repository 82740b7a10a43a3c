// The portal bridge on arbitrary bytes from its host: the records arrive through the host's socket, each host
// message goes to the bridge as the window procedure hands it on, and its second word also drives one of the
// game's own bridge keys, so commands and state changes interleave in every order.
#include "core/gamestate/gamestate.h"
#include "core/online/portalbridge.h"
#include "platform/host/hostchannel.h"
#include "support/headlessengine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

using namespace TS50;

namespace
{
// The bridge's posts to the host, dropped.
class TSink : public IPortalChannel
{
public:
    bool Post(uint32_t, uint32_t) override { return true; }
};

const char* const kKeys[] = {"windowmessage", "loadbroadcast", "sessionready", "mute",     "cmdline",
                             "level",         "sublevel",      "pause",        "breaknow", "score",
                             "gamemode",      "gameover",      "restartbutton"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSink sink;
    // The game state lives with an application: one engine for the whole run, never taken apart (the
    // script registry it would need at exit is gone by then).
    static testsupport::THeadlessEngine* engine = []
    {
        auto* made = new testsupport::THeadlessEngine;
        made->Start();
        return made;
    }();
    (void)engine;
    if (size < 1)
        return 0;
    // The first byte says which bridges the command line asked for.
    ResetPortalBridgeForTest();
    TGameState::Destroy();
    TGameState* state = TGameState::Get();
    if (data[0] & 1)
        CreateVopBridge();
    if (data[0] & 2)
        CreateQuarnBridge();
    if (data[0] & 4)
        CreateOrvelBridge();
    ++data;
    --size;
    SetPortalChannel(&sink);
    uint32_t now = 0;
    SetPortalTickSource([&now] { return now; });

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    // The host's bytes go in first and the host then leaves; a socket holds far more than an input here.
    const size_t sent = size > 65536 ? 65536 : size;
    if (sent)
        (void)!send(ends[1], data, sent, MSG_DONTWAIT);
    close(ends[1]);
    std::unique_ptr<THostChannel> channel = THostChannel::Open(ends[0]);
    if (!channel)
    {
        close(ends[0]);
        return 0;
    }
    uint32_t message = 0, wParam = 0, lParam = 0;
    while (channel->Read(&message, &wParam, &lParam))
    {
        now += lParam & 0xFFFF;
        if (message == THostChannel::kHostMessage)
            state->SetStateInt("windowmessage", int(wParam));
        const char* key = kKeys[lParam % (sizeof(kKeys) / sizeof(kKeys[0]))];
        state->SetState(key, std::to_string(int32_t(wParam)).c_str());
        state->GetState("systemmode");
        state->QueryMuteGame();
        state->QueryRestartMode();
        state->QueryJumpToMenu();
    }
    PortalGetSuspendedTime();
    GetPortalBridgeView();
    channel.reset();
    TGameState::Destroy();
    ResetPortalBridgeForTest();
    SetPortalTickSource(nullptr);
    SetPortalChannel(nullptr);
    return 0;
}
