// The level's music and ambience on the stepped mixer: the tracks by level prefix, the gap between music
// tracks and the endless ambient chain.
#include "gametestsupport.h"

#include "core/sound/sound.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundmanager.h"
#include "platform/sound/sounddevice.h"
#include "platform/soundmanagerdata.h"

#include <filesystem>

using namespace TS50;
using shelltest::TSteppedSoundGameTest;

namespace
{
class GameMusicTest : public TSteppedSoundGameTest
{
protected:
    void SetUp() override
    {
        TSteppedSoundGameTest::SetUp();
        // 0.3 s tones under the names the game sorts by.
        for (const char* name : {"grass_music_01.ogg", "grass_env_birds.ogg", "grass_env_brook.ogg",
                                 "grass_other.ogg", "tropics_music_01.ogg", "sub/grass_music_02.ogg"})
            CopyTone("tone_22050_mono_0.3.ogg", std::string("audio/music/") + name);
    }
};
} // namespace

TEST_F(GameMusicTest, TheLevelsTracksAreTakenByPrefixFromTheMusicFolderOnly)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    ASSERT_EQ(m_game->GetMusicTracks().size(), 1u) << Log();
    EXPECT_GE(m_game->GetMusicTracks()[0]->GetName().Find("audio/music/grass_music_01"), 0);
    ASSERT_EQ(m_game->GetAmbientTracks().size(), 2u);
    for (const auto& track : m_game->GetAmbientTracks())
        EXPECT_EQ(track->GetGroup(), 1);
    // The ambience plays from the start, the music after its first gap.
    ASSERT_NE(m_game->GetAmbientInstance(), nullptr);
    EXPECT_EQ(m_game->GetMusicInstance(), nullptr);
}

TEST_F(GameMusicTest, MusicWaitsForItsEndThenTheGapWhileTheAmbienceChainsOn)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    const std::shared_ptr<TSoundInstance> ambience = m_game->GetAmbientInstance();
    ASSERT_NE(ambience, nullptr);
    // The first tick starts the clock; the gap of 250 ms runs in game time.
    Step(10);
    EXPECT_EQ(m_game->GetMusicInstance(), nullptr);
    Step(10);
    ASSERT_NE(m_game->GetMusicInstance(), nullptr) << m_game->GetMusicGap();
    EXPECT_LE(m_game->GetMusicGap(), 0);
    // The 0.3 s track ends: the gap becomes "musicpause" (2.5 s).
    for (int i = 0; i < 60 && m_game->GetMusicInstance(); ++i)
        Step(1);
    EXPECT_EQ(m_game->GetMusicInstance(), nullptr);
    EXPECT_GT(m_game->GetMusicGap(), 2000);
    EXPECT_LE(m_game->GetMusicGap(), 2500);
    // Meanwhile the ambience has moved on through several 0.3 s tracks and still plays.
    Step(60);
    EXPECT_EQ(m_game->GetAmbientInstance(), ambience);
    EXPECT_FALSE(ambience->IsDonePlaying());
}

TEST_F(GameMusicTest, PausingStopsBothTracksUntilResumedAndTheGapDefaultsToASecond)
{
    WriteAsset("config/global.xml", "<global/>");
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    Step(20);
    ASSERT_NE(m_game->GetMusicInstance(), nullptr);
    ASSERT_TRUE(Lua("PauseMusic( true )"));
    EXPECT_TRUE(m_game->GetAmbientInstance()->IsUserPaused());
    EXPECT_TRUE(m_game->GetMusicInstance()->IsUserPaused());
    ASSERT_TRUE(Lua("PauseMusic( false )"));
    EXPECT_FALSE(m_game->GetAmbientInstance()->IsUserPaused());
    EXPECT_FALSE(m_game->GetMusicInstance()->IsUserPaused());
    m_game->StartMusicPause();
    EXPECT_EQ(m_game->GetMusicGap(), 1000);
    EXPECT_EQ(m_game->GetMusicInstance(), nullptr);
}
