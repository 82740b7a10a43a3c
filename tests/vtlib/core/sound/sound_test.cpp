/*
 * Follows a sound from its request string to a shared asset, through loading, to the instances it
 * plays. Files go into the temporary assets folder and the index is rebuilt before TSound::Get
 * looks for them. Get only finds the file; decoding comes later, through Load, WaitUntilLoaded,
 * Play or a query that needs the data. Tests that play must call StartManager first, because the
 * base fixture does not create a manager in SetUp.
 */
#include "core/sound/sound.h"

#include "core/asset/assetmanager.h"
#include "core/sound/soundinstance.h"
#include "vtlib/core/sound/soundtestsupport.h"

#include <gtest/gtest.h>

namespace TS50
{
namespace
{
class SoundAssetTest : public TSoundTestFolder
{
};

TEST_F(SoundAssetTest, NameOptionsAndExtensionFallback)
{
    WriteFile("assets/music/theme.ogg", "x");
    WriteFile("assets/sfx/click.spx", "x");
    WriteFile("assets/sfx/plain", "x");
    BuildFileIndex();
    // The name is the text before '?', kept as written, with or without an extension. The options
    // match as case-sensitive substrings, not as whole entries: "inmemoryx" still sets the flag,
    // "x=group=7" gives group 7, and "InMemory,Group=3" sets nothing. An empty group number reads
    // as 0.
    const struct
    {
        const char* request;
        const char* name;
        int group;
        bool inMemory;
    } cases[] = {
        {"music/theme?group=1,inmemory", "music/theme", 1, true},
        {"music/theme.ogg?inmemory,group=2", "music/theme.ogg", 2, true},
        {"sfx/click", "sfx/click", 0, false},
        {"sfx/click?group=", "sfx/click", 0, false},
        {"sfx/click?group=-1", "sfx/click", -1, false},
        {"sfx/click?inmemoryx", "sfx/click", 0, true},
        {"sfx/click?InMemory,Group=3", "sfx/click", 0, false},
        {"sfx/plain?x=group=7", "sfx/plain", 7, false},
    };
    for (const auto& c : cases)
    {
        std::shared_ptr<TSound> sound = TSound::Get(c.request, false);
        ASSERT_TRUE(sound) << c.request;
        EXPECT_STREQ(sound->GetName().CStr(), c.name) << c.request;
        EXPECT_EQ(sound->GetGroup(), c.group) << c.request;
        EXPECT_EQ(sound->IsInMemory(), c.inMemory) << c.request;
        // State 0 means not loaded yet. That is why one-byte files are enough here: nothing
        // decodes them.
        EXPECT_EQ(sound->GetLoadState(), 0);
    }
    // An empty name and a name without a file both fail in Get itself, before any load.
    EXPECT_FALSE(TSound::Get("", false));
    EXPECT_FALSE(TSound::Get("sfx/none?group=1", false));
}

TEST_F(SoundAssetTest, SameRequestIsOneAssetWhileAliveAndOptionsMakeAnother)
{
    CopyFixture("tone_22050_mono_0.3.ogg", "sfx/door.ogg");
    std::shared_ptr<TSound> first = TSound::Get("sfx/door", false);
    EXPECT_EQ(TSound::Get("sfx/door", false), first);
    // The option text is part of the identity, so the same file can be held by two assets at once.
    EXPECT_NE(TSound::Get("sfx/door?inmemory", false), first);
    const TSound* address = first.get();
    first->WaitUntilLoaded();
    EXPECT_EQ(first->GetLoadState(), 1);
    // This was the last reference to the asset. The lookup must not keep it alive, or the next Get
    // would return it already loaded.
    first.reset();
    std::shared_ptr<TSound> again = TSound::Get("sfx/door", false);
    EXPECT_EQ(again->GetLoadState(), 0); // a new asset, loaded anew
    (void)address;
    // No load was asked for since the new Get, so GetLength itself has to see to it that the file
    // is read.
    EXPECT_NEAR(again->GetLength(), 0.3f, 1e-4);
    EXPECT_TRUE(again->IsKindOf(&TSound::ClassId));
    EXPECT_STREQ(again->GetClassName().CStr(), "TSound");
    EXPECT_TRUE(again->IsKindOf(&TAsset::ClassId));
}

TEST_F(SoundAssetTest, InMemoryRequestDecodesShortFilesWholeAtLoad)
{
    CopyFixture("tone_22050_mono_1.5.ogg", "a.ogg");
    CopyFixture("tone_44100_stereo_2.0.ogg", "b.ogg");
    // The option alone does not decide: the 1.5 s file becomes a memory source, while the 2.0 s
    // file stays an Ogg source despite "inmemory". Without the option even the short file stays an
    // Ogg source.
    std::shared_ptr<TSound> shortOne = TSound::Get("a?inmemory", false);
    std::shared_ptr<TSound> longOne = TSound::Get("b?inmemory", false);
    std::shared_ptr<TSound> streamed = TSound::Get("a", false);
    ASSERT_TRUE(shortOne->Load() && longOne->Load() && streamed->Load());
    EXPECT_TRUE(dynamic_cast<TMemDataSource*>(shortOne->GetDataSource().get()));
    EXPECT_TRUE(dynamic_cast<TOggDataSource*>(longOne->GetDataSource().get()));
    EXPECT_TRUE(dynamic_cast<TOggDataSource*>(streamed->GetDataSource().get()));
}

TEST_F(SoundAssetTest, FileThatIsNotOggFailsToLoadAndPlayAnswersNull)
{
    StartManager();
    WriteFile("assets/broken.ogg", std::string(4000, 'b'));
    BuildFileIndex();
    std::shared_ptr<TSound> sound = TSound::Get("broken", false);
    // The file exists, so Get succeeds. The bad content shows only when Play loads it, which
    // leaves state 2 and length 0.
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->Play(false, 0.0f));
    EXPECT_EQ(sound->GetLoadState(), 2);
    EXPECT_EQ(sound->GetLength(), 0.0f);
    const std::string log = Log();
    EXPECT_NE(log.find("OGG file could not be opened"), std::string::npos);
    EXPECT_NE(log.find("TSound Loader: No valid sound file found: broken"), std::string::npos);
    // A failed Play must not leave an instance behind in the manager.
    EXPECT_EQ(m_manager->GetInstanceCount(), 0u);

    // Chaining such a sound logs and leaves the instance to end after its own sound.
    WritePcm("ok.pcm", CountingFrames(4410, 1), 44100, 2);
    std::shared_ptr<TSoundInstance> instance = TSound::Get("ok.pcm", false)->Play(false, 0.0f);
    // The added option makes this a separate asset from the one that failed above, so the load
    // inside AddNextSound is a fresh attempt.
    std::shared_ptr<TSound> next = TSound::Get("broken?group=1", false);
    instance->AddNextSound(next);
    instance->AddNextSound(nullptr);
    EXPECT_NE(Log().find("AddNextSound: Next sound failed to load! [broken]"), std::string::npos);
    // 60 passes of 30 ms are 1.8 s, far beyond the 0.1 s of "ok.pcm", so only a wrongly chained
    // sound could keep the instance going.
    Step(60);
    EXPECT_TRUE(instance->IsDonePlaying());
}

TEST_F(SoundAssetTest, StopAllAndSetPausedReachEveryInstanceOfTheSound)
{
    StartManager();
    WritePcm("a.pcm", CountingFrames(30000, 1), 44100, 2);
    WritePcm("b.pcm", CountingFrames(30000, 1), 44100, 2);
    std::shared_ptr<TSound> a = TSound::Get("a.pcm", false);
    std::shared_ptr<TSound> b = TSound::Get("b.pcm", false);
    // One instance loops and one does not, so both kinds are covered. No Step runs in this test,
    // so a2 cannot reach its end by itself and must have been finished by StopAll.
    auto a1 = a->Play(true, 0.0f), a2 = a->Play(false, 0.0f), b1 = b->Play(true, 0.0f);
    a->SetPaused(true);
    EXPECT_TRUE(a1->IsUserPaused() && a2->IsUserPaused());
    EXPECT_FALSE(b1->IsUserPaused());
    a->SetPaused(false);
    EXPECT_FALSE(a1->IsUserPaused());
    a->StopAll();
    EXPECT_TRUE(a1->IsDonePlaying() && a2->IsDonePlaying());
    EXPECT_FALSE(b1->IsDonePlaying());
    EXPECT_EQ(m_manager->GetInstanceCount(), 1u);
    b1->Kill(0.0f);
}
TEST_F(SoundAssetTest, AssetManagerHandsSoundFilesToTheSoundFactory)
{
    CopyFixture("tone_22050_mono_0.3.ogg", "sfx/bell.ogg");
    WriteFile("assets/sfx/voice.spx", "x");
    BuildFileIndex();
    RegisterSoundAssetFactory();
    TAssetManager manager;
    for (const char* request : {"sfx/bell", "sfx/bell.ogg?inmemory", "sfx/voice"})
    {
        // "voice.spx" holds a single byte, yet an asset comes back: choosing the sound factory
        // does not need decodable content.
        TAssetPtr asset = manager.LoadAsset(request, false, true);
        ASSERT_TRUE(asset) << request;
        EXPECT_TRUE(asset->IsKindOf(&TSound::ClassId)) << request;
    }
    std::shared_ptr<TSound> bell = TSound::Get("sfx/bell", false);
    // The manager and TSound::Get share one set of live assets, so while bell is held the same
    // request gives the same pointer.
    EXPECT_EQ(manager.LoadAsset("sfx/bell", false, true), bell);
    manager.ShutdownLoader();
}

} // namespace
} // namespace TS50
