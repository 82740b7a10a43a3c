// The effects service of the level being played: sound effects, NPC speech, particle effects and floating
// texts.
#pragma once

#include "common/loadingstep.h"
#include "core/base/clock.h"
#include "core/base/drawparams.h"
#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/compat40/assetmap40.h"
#include "core/particles/fxsprite.h"
#include "core/render/textsprite.h"
#include "core/render/texture.h"
#include "core/sound/sound.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct lua_State;

namespace TS50
{
class TScript;
}

struct TParticleSpec
{
    float x = 0.0f, y = 0.0f;
    float dir = 0.0f;
    TS50::TSharedString name;
    TS50::TSharedString file;
    TS50::TTexturePtr override;
    bool screen = false;
    bool center = false;
    int layer = 0;
    bool cull = false;
    TS50::TSharedString attach;
    float lifetime = 0.0f;
};

struct TFloatingTextSpec
{
    float x = 0.0f, y = 0.0f;
    float velx = 0.0f, vely = 0.0f;
    TS50::TSharedString text;
    TS50::TSharedString font = "fonts/spartan.mvec";
    int size = 10;
    int r = 0, g = 0, b = 0;
    float life = 0.0f;
    float fade = 0.0f;
    bool screen = false;
    bool canstack = true;
};

struct TFloatingText
{
    float velx = 0.0f, vely = 0.0f;
    float x = 0.0f, y = 0.0f;
    int life = 0;
    int fade = 0;
    std::shared_ptr<TS50::TTextSprite> sprite;
    bool screen = false;
};

namespace TS34
{
class TXmlNode;
}

// One particle-effect or animation entry of the level layout.
struct TLevelDecoration
{
    float x = 0.0f, y = 0.0f;
    TS50::TSharedString file;
    int kind = 0;
};

// One shown level overlay.
struct TLevelOverlayEntry
{
    TS50::TSharedString path;
    TS50::TSpritePtr sprite;
    TS50::TSpritePtr shadow;
};

class TFXManager : public ILoadingStep
{
public:
    TFXManager();
    ~TFXManager() override;
    TFXManager(const TFXManager&) = delete;
    TFXManager& operator=(const TFXManager&) = delete;

    // The files directly in "fx", "audio/sfx" and "audio/speech".
    int GetWeight() override;
    // One asset per call over four phases; true once all are done.
    bool Load(int& units) override;

    // Binds the seven script globals to this manager in the script's state.
    void RegisterLuaApi(TS50::TScript& script);
    // The counterpart at destruction: every global above stops reaching this manager.
    void ReleaseLuaApi();

    void StartParticle(TParticleSpec request);
    void KillParticle(const TS50::TSharedString& name);
    void PlaySound(const TS50::TSharedString& file, const TS50::TSharedString& name, bool loop);
    void KillSound(const TS50::TSharedString& name);
    void PauseSFX(bool pause);
    void PlayRandomNPCSpeech(const TS50::TSharedString& name);
    void AddFloatingText(const TFloatingTextSpec& request);
    void Update(unsigned dt);
    void Draw(const TS50::TDrawParams& view);
    void SetEffectsVisible(bool visible);
    void DumpVisibleEffects();
    void SetOneShotSoundsMuted(bool muted) { m_oneShotMuted = muted; }

    // The layout's "fx" element (may be null): its "p" effects and "a" animations, started by their saved
    // state.
    void LoadLevelDecorations(const TS34::TXmlNode* fx);
    void StartLevelFx(int id, const TS50::TSharedString& level, bool store);
    void StoreLevelFxState(int id, const TS50::TSharedString& level);
    bool IsLevelFxRunning(int id) const;
    void StartLevelAnim(int id, const TS50::TSharedString& level);
    void StoreLevelAnimState(int id, const TS50::TSharedString& level);
    bool IsLevelAnimRunning(int id) const;
    void AddLevelAnim(float x, float y, TS50::TSharedString name, const TS50::TSharedString& file);
    void RemoveLevelAnim(const TS50::TSharedString& name);
    void ShowLevelOverlay(int id, const TS50::TSharedString& level);
    void HideLevelOverlay(int id, const TS50::TSharedString& level);
    void ChangeLevelOverlay(int id, const TS50::TSharedString& image, const TS50::TSharedString& level);
    void AddLevelOverlay(float x, float y, TS50::TSharedString name, const TS50::TSharedString& image,
                         int kind);
    void RemoveLevelOverlay(const TS50::TSharedString& name);
    const TLevelOverlayEntry* GetLevelOverlay(const TS50::TSharedString& name) const
    {
        auto it = m_levelOverlays.find(name);
        return it == m_levelOverlays.end() ? nullptr : &it->second;
    }

    // For "pet" the pet's position plus the offset (the player's without a pet, (0, 0) without a player);
    // (0, 0) for other names.
    TS50::TVec2 GetAttachPoint(const TS50::TSharedString& attach, const TS50::TVec2& offset) const;
    // A centred effect's emitter at the view translation, the sprite on the world point under the screen's
    // centre.
    static void PlaceCentred(TS50::TFxSprite& sprite);

    TS50::TFxSpritePtr GetEffect(const TS50::TSharedString& name) const;
    size_t GetEffectCount() const { return m_effects.size(); }
    const std::list<std::unique_ptr<TFloatingText>>& GetFloatingTexts() const { return m_floatingTexts; }
    // The screen rectangle of a screen-space floating text's lines as drawn now.
    static TS50::TRect GetTextRect(const TFloatingText& text);
    bool HasNamedSound(const TS50::TSharedString& name) const { return m_namedSounds.count(name) != 0; }
    const std::map<TS50::TSharedString, std::vector<std::shared_ptr<TS50::TSound>>>& GetSpeech() const
    {
        return m_speech;
    }
    TS40::TAssetMap40& GetAssetMap() { return m_assets; }
    int GetLoadPhase() const { return m_loadPhase; }
    float GetUpdateAverage() const { return m_updateAverage; }
    int GetUpdateMax() const { return m_updateMax; }

private:
    TS50::TSharedString NextInstanceName();
    int LuaFloatingText(lua_State* L);
    int LuaStartParticle(lua_State* L);
    void LuaKillParticle(TS50::TSharedString name);
    int LuaPlaySound(lua_State* L);
    void LuaPlayRandomNPCSpeech(TS50::TSharedString name);
    void LuaKillSound(TS50::TSharedString name);
    void LuaPauseSFX(bool pause);

    std::list<std::unique_ptr<TFloatingText>> m_floatingTexts;
    std::map<TS50::TSharedString, TS50::TFxSpritePtr> m_effects;
    std::map<TS50::TSharedString, TS40::TAnimatedSprite40Ptr> m_levelAnims;
    std::map<TS50::TSharedString, TLevelOverlayEntry> m_levelOverlays;
    TS50::TClockPtr m_clock;
    int m_instanceCounter = 0;
    TS40::TAssetMap40 m_assets;
    std::set<TS50::TSharedString> m_frameImages;
    std::map<TS50::TSharedString, std::vector<std::shared_ptr<TS50::TSound>>> m_speech;
    std::map<TS50::TSharedString, std::shared_ptr<TS50::TSound>> m_namedSounds;
    std::map<int, TLevelDecoration> m_animRecords;
    std::map<int, TLevelDecoration> m_overlayRecords;
    std::map<int, TLevelDecoration> m_fxRecords;
    int m_loadPhase = 0;
    TS50::TSharedString m_loadCursor;
    bool m_effectsVisible = true;
    int m_updateTimes[100] = {};
    int m_updateIndex = 0;
    float m_updateAverage = 0.0f;
    int m_updateMax = 0;
    bool m_oneShotMuted = false;
};
