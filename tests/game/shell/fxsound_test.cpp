// Sound effects and speech of the effects manager on the stepped mixer: started from the level's scripts,
// replaced by name, muted one-shots, pausing and killing.
#include "gametestsupport.h"

#include "core/base/config.h"
#include "core/sound/sound.h"
#include "core/sound/soundinstance.h"
#include "core/sound/soundmanager.h"
#include "platform/sound/sounddevice.h"
#include "platform/soundmanagerdata.h"
#include "shell/fxmanager.h"

#include <filesystem>

using namespace TS50;
using shelltest::TSteppedSoundGameTest;

namespace
{
// Runs the game on a mixer that the tests advance with Step(), so what is playing at each check
// does not depend on real time.
class FXSoundTest : public TSteppedSoundGameTest
{
protected:
    void SetUp() override
    {
        TSteppedSoundGameTest::SetUp();
        // The tones must be in place before OpenGame(), which loads the sounds and speech that the
        // tests look up. All three are the same 1.5 s recording.
        for (const char* name : {"sfx/chime.ogg", "sfx/splash.ogg", "speech/molly_1.ogg"})
            CopyTone("tone_22050_mono_1.5.ogg", std::string("audio/") + name);
    }
    // The playing instances of the manager's sound effect of that file.
    std::vector<std::shared_ptr<TSoundInstance>> Playing(const char* file)
    {
        std::shared_ptr<TSound> sound =
            Fx()->GetAssetMap().GetSound(TSharedString((std::string("audio/sfx/") + file + ".ogg").c_str()));
        std::vector<std::shared_ptr<TSoundInstance>> found;
        for (const auto& instance : GetSoundManager()->GetInstances())
            if (sound && instance->GetSound() == sound && !instance->IsKilled() && !instance->IsDonePlaying())
                found.push_back(instance);
        return found;
    }
    // Needs a running world, so call it after OpenGame().
    TFXManager* Fx() const { return World()->GetFXManager(); }
};
} // namespace

TEST_F(FXSoundTest, ScriptsPlaySoundEffectsOnceOrLoopedAndANameReplacesItsSound)
{
    // A fatal failure inside OpenGame() would return from that function alone; this macro ends the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    ASSERT_NE(Fx()->GetAssetMap().GetSound("audio/sfx/chime.ogg"), nullptr) << Log();
    ASSERT_TRUE(Lua("PlaySound({ file = 'chime' })")) << Log();
    Step();
    std::vector<std::shared_ptr<TSoundInstance>> chimes = Playing("chime");
    ASSERT_EQ(chimes.size(), 1u) << Log();
    // Kept so that the first instance stays alive and its address cannot be reused by the one that
    // replaces it.
    const std::shared_ptr<TSoundInstance> first = chimes[0];
    EXPECT_FALSE(first->IsLooping());
    // Sound effects play in volume group 0.
    EXPECT_EQ(first->GetGroup(), 0);
    EXPECT_TRUE(Fx()->HasNamedSound("sound:chime"));

    // The same file without a name stops the first playing.
    ASSERT_TRUE(Lua("PlaySound({ file = 'chime' })"));
    Step();
    chimes = Playing("chime");
    ASSERT_EQ(chimes.size(), 1u);
    EXPECT_NE(chimes[0], first);

    // A named loop plays beside it until killed by its name.
    ASSERT_TRUE(Lua("PlaySound({ file = 'splash', name = 'rain', loop = true })"));
    Step();
    ASSERT_EQ(Playing("splash").size(), 1u);
    EXPECT_TRUE(Playing("splash")[0]->IsLooping());
    Step(100);
    EXPECT_EQ(Playing("splash").size(), 1u) << "a loop outlasts its 1.5 s file";
    EXPECT_TRUE(Playing("chime").empty()) << "a one-shot ends with its file";
    // The sound is killed by the name it was given, not by its file name "splash".
    ASSERT_TRUE(Lua("KillSound('rain')"));
    Step();
    EXPECT_TRUE(Playing("splash").empty());
    EXPECT_FALSE(Fx()->HasNamedSound("rain"));

    // A sound kept in another format is never asked for.
    ASSERT_TRUE(Lua("PlaySound({ file = 'nosuch' })"));
    EXPECT_NE(Log().find("ERROR: Trying to play sound audio/sfx/nosuch.ogg but it does not exist."),
              std::string::npos);
}

TEST_F(FXSoundTest, MutedOneShotsLeaveThePlayingSoundAndPauseHoldsEverySoundEffect)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    Fx()->PlaySound("chime", "bell", false);
    Step();
    ASSERT_EQ(Playing("chime").size(), 1u) << Log();
    const std::shared_ptr<TSoundInstance> bell = Playing("chime")[0];

    Fx()->SetOneShotSoundsMuted(true);
    // Under the same name this would normally replace the bell. Muting has to drop the request
    // before the old sound is stopped, or the bell would be lost with nothing in its place.
    Fx()->PlaySound("chime", "bell", false);
    Fx()->PlaySound("splash", "", false);
    Step();
    ASSERT_EQ(Playing("chime").size(), 1u);
    EXPECT_EQ(Playing("chime")[0], bell) << "nothing stopped either";
    EXPECT_TRUE(Playing("splash").empty());
    // The same file that was just refused as a one-shot is accepted as a loop.
    Fx()->PlaySound("splash", "", true);
    Step();
    EXPECT_EQ(Playing("splash").size(), 1u) << "loops still play";
    Fx()->SetOneShotSoundsMuted(false);

    // One sound of each kind is playing here, a one-shot and a loop, so the pause is checked on
    // both.
    ASSERT_TRUE(Lua("PauseSFX(true)"));
    EXPECT_TRUE(bell->IsUserPaused());
    EXPECT_TRUE(Playing("splash")[0]->IsUserPaused());
    ASSERT_TRUE(Lua("PauseSFX(false)"));
    EXPECT_FALSE(bell->IsUserPaused());
    EXPECT_FALSE(Playing("splash")[0]->IsUserPaused());
}

TEST_F(FXSoundTest, SpeechPlaysByLowerCaseNameUnlessVoiceOverIsOff)
{
    ASSERT_NO_FATAL_FAILURE(OpenGame());
    ASSERT_EQ(Fx()->GetSpeech().count("molly"), 1u) << Log();
    // With a single recording for this speaker the random choice has one possible result, which
    // makes the counts below exact.
    ASSERT_EQ(Fx()->GetSpeech().at("molly").size(), 1u);
    const std::shared_ptr<TSound> speech = Fx()->GetSpeech().at("molly")[0];
    auto speaking = [&]
    {
        int count = 0;
        for (const auto& instance : GetSoundManager()->GetInstances())
            if (instance->GetSound() == speech && !instance->IsKilled() && !instance->IsDonePlaying())
                ++count;
        return count;
    };
    // Set explicitly both ways, so the test does not depend on the configured default.
    SetConfig("voiceoveractive", "0");
    ASSERT_TRUE(Lua("PlayRandomNPCSpeech('Molly')"));
    Step();
    EXPECT_EQ(speaking(), 0);
    SetConfig("voiceoveractive", "1");
    ASSERT_TRUE(Lua("PlayRandomNPCSpeech('Molly')"));
    Step();
    EXPECT_EQ(speaking(), 1);
    // The next line cuts the one still playing.
    ASSERT_TRUE(Lua("PlayRandomNPCSpeech('MOLLY')"));
    Step();
    // Still one, not two: speech shares the name "npcrandomspeech", so a new line replaces the one
    // before it.
    EXPECT_EQ(speaking(), 1);
    EXPECT_TRUE(Fx()->HasNamedSound("npcrandomspeech"));
}
