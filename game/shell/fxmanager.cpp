// The effects manager: its loading phases, sounds and speech, effects by name and floating texts.
#include "shell/fxmanager.h"

#include "animals/pet.h"
#include "characters/npcmanager.h"
#include "characters/player.h"
#include "common/gameutils.h"
#include "common/levellink.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/base/application.h"
#include "core/base/config.h"
#include "core/base/formatstring.h"
#include "core/base/log.h"
#include "core/compat40/animatedtexture40.h"
#include "core/files/fileindex.h"
#include "core/files/xmlnode.h"
#include "core/render/enginefunctions.h"
#include "core/render/renderer.h"
#include "core/render/textsprite.h"
#include "core/script/luabind.h"
#include "core/script/script.h"
#include "core/text/textlayout.h"
#include "shell/shellkeys.h"
#include "shell/world.h"
#include "world/model/animatedmodelsprite.h"
#include "world/terrainpathing.h"
#include "world/tileengine.h"

#include <algorithm>
#include <cmath>

using namespace TS50;

namespace
{
// The current world's tile engine and terrain rules, when a world has them.
TTileEngine* WorldTiles()
{
    return TWorld::Get() ? TWorld::Get()->GetTileEngine() : nullptr;
}
TTerrainPathing* WorldPathing()
{
    return TWorld::Get() ? TWorld::Get()->GetTerrainPathing() : nullptr;
}
} // namespace

namespace
{
const char* const kFolders[] = {"fx", "audio/sfx", "audio/speech"};

// The current user's saved state of a decoration; -1 when never saved or without settings.
int ReadState(const TSharedString& key)
{
    TUserSettings* settings = TUserSettings::Get();
    // The -1 differs from a saved 0, so the loader can tell "never saved" from "switched off".
    return settings ? settings->GetIntPreference(key, -1) : -1;
}

// Queued, not committed: the settings' own save commits it.
void WriteState(const TSharedString& key, int value)
{
    TUserSettings* settings = TUserSettings::Get();
    if (settings)
        settings->SetIntPreference(key, value, false);
}
} // namespace

// The clock is shared with the level animations, which advance only as Update moves it on.
TFXManager::TFXManager() : m_clock(std::make_shared<TClock>())
{
    m_assets.SetAutoLoad(false);
    // Without a window script state the manager works as usual but offers no Lua functions.
    if (TScript* script = TScript::FromState(GetWindowScriptState()))
        RegisterLuaApi(*script);
}

TFXManager::~TFXManager()
{
    ReleaseLuaApi();
    m_floatingTexts.clear();
    // Each call erases the entry it is given, so the loop starts again at the first one. The name
    // passed is the map's own key, so the Kill and Remove methods must not read it after the
    // erase.
    while (!m_effects.empty())
        KillParticle(m_effects.begin()->first);
    while (!m_levelAnims.empty())
        RemoveLevelAnim(m_levelAnims.begin()->first);
    while (!m_levelOverlays.empty())
        RemoveLevelOverlay(m_levelOverlays.begin()->first);
    while (!m_namedSounds.empty())
        KillSound(m_namedSounds.begin()->first);
}

void TFXManager::ShowLevelOverlay(int id, const TSharedString& level)
{
    // An unknown id does nothing and saves nothing, unlike StartLevelFx and StartLevelAnim, which
    // save the state even without a record.
    auto it = m_overlayRecords.find(id);
    if (it == m_overlayRecords.end())
        return;
    TSharedString image = it->second.file;
    // A picture saved by ChangeLevelOverlay wins over the one from the level file.
    if (TUserSettings* settings = TUserSettings::Get())
        image = settings->GetStringPreference(FormatString(shellkeys::kOverlayTexture, level, id), image);
    // For a level other than the current one nothing is drawn; only the state is saved, and
    // loading that level reads it.
    if (level == GetCurLevel())
        AddLevelOverlay(it->second.x, it->second.y, FormatString("_levelov_%d", id), image, it->second.kind);
    WriteState(FormatString(shellkeys::kOverlay, level, id), 1);
}

void TFXManager::HideLevelOverlay(int id, const TSharedString& level)
{
    if (level == GetCurLevel())
        RemoveLevelOverlay(FormatString("_levelov_%d", id));
    WriteState(FormatString(shellkeys::kOverlay, level, id), 0);
}

void TFXManager::ChangeLevelOverlay(int id, const TSharedString& image, const TSharedString& level)
{
    if (level == GetCurLevel())
    {
        // Only an overlay on show has a sprite to change; for a hidden one just the saved picture
        // below is updated.
        auto it = m_levelOverlays.find(FormatString("_levelov_%d", id));
        if (it != m_levelOverlays.end())
        {
            const TSpritePtr& sprite = it->second.sprite;
            TTileEngine* tiles = WorldTiles();
            TTerrainPathing* pathing = WorldPathing();
            // The old picture's marks go with it, named by its file without the extension.
            if (const TTexturePtr old = sprite->GetTexture(); old && tiles && pathing)
            {
                // The texture's name is cut at its first dot to match the path given to AddSprite:
                // "terrain/overlays/log.png" becomes "terrain/overlays/log".
                const std::string file = old->GetFileName().CStr();
                pathing->RemoveSprite(TSharedString(file.substr(0, file.find('.')).c_str()), sprite, *tiles);
            }
            sprite->SetTexture(GetTexture(image));
            // The stored path must follow the picture, because RemoveLevelOverlay uses it to take
            // the terrain marks away again.
            it->second.path = image;
            if (tiles && pathing)
                pathing->AddSprite(image, sprite, *tiles);
        }
    }
    // Saved whatever the level, so an overlay that is hidden or elsewhere gets the new picture
    // when it is next shown.
    if (TUserSettings* settings = TUserSettings::Get())
        settings->SetStringPreference(FormatString(shellkeys::kOverlayTexture, level, id), image, false);
}

void TFXManager::AddLevelOverlay(float x, float y, TSharedString name, const TSharedString& image, int kind)
{
    if (name.IsEmpty())
        name = NextInstanceName();
    // A name stands for one overlay at most: adding under a name in use replaces the old one.
    RemoveLevelOverlay(name);
    TLevelOverlayEntry entry;
    entry.path = image;
    entry.sprite = TSprite::Create(static_cast<int32_t>(y), GetTexture(image));
    entry.sprite->GetDrawParams().transform[2] = TVec3(x, y, 1.0f);
    const TTexturePtr texture = entry.sprite->GetTexture();
    // An object overlay is sorted half a picture below its y: y 200 with a height of 101 gives
    // layer 250, since the halving is in whole pixels.
    if (kind == 2 && texture)
        entry.sprite->SetLayer(static_cast<int32_t>(y + static_cast<float>(texture->GetHeight() / 2)));
    TTileEngine* tiles = WorldTiles();
    if (tiles)
    {
        if (kind == 2)
            tiles->AddObjectSprite(entry.sprite);
        else
            tiles->AddGroundSprite(entry.sprite);
        // The terrain rules are told of the picture too; RemoveLevelOverlay undoes this with the
        // same path and sprite.
        if (TTerrainPathing* pathing = WorldPathing())
            pathing->AddSprite(image, entry.sprite, *tiles);
    }
    const TSharedString shadowName = image + "_shadow";
    // The shadow is optional and found by name alone: a picture "log" takes "log_shadow" when such
    // an image exists.
    if (ImageFileExists(shadowName))
    {
        entry.shadow = TSprite::Create(static_cast<int32_t>(y), GetTexture(shadowName));
        if (const TTexturePtr shadow = entry.shadow->GetTexture())
        {
            const float w = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
            const float h = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
            TDrawParams& params = entry.shadow->GetDrawParams();
            // The shadow is hung by its top right corner, half the overlay's width right of and
            // half its height above the overlay's point: an overlay of 100 by 60 at (300, 200)
            // puts that corner at (350, 170).
            params.flags |= kDrawRegistration;
            params.registration = TVec2(static_cast<float>(shadow->GetWidth()), 0.0f);
            params.transform[2] = TVec3(x + w / 2.0f, y - h / 2.0f, 1.0f);
        }
        if (tiles)
            tiles->AddShadowSprite(entry.shadow, true);
    }
    m_levelOverlays[name] = entry;
}

void TFXManager::RemoveLevelOverlay(const TSharedString& name)
{
    auto it = m_levelOverlays.find(name);
    if (it == m_levelOverlays.end())
        return;
    // A copy, so the sprites and the path outlive the erased entry until they are taken out of the
    // scene and the terrain rules.
    TLevelOverlayEntry entry = it->second;
    m_levelOverlays.erase(it);
    // The shadow may be null, and without a tile engine a sprite has no parent to leave.
    for (const TSpritePtr& sprite : {entry.sprite, entry.shadow})
        if (sprite && sprite->GetParent())
            sprite->GetParent()->RemoveChild(sprite);
    TTileEngine* tiles = WorldTiles();
    TTerrainPathing* pathing = WorldPathing();
    if (tiles && pathing)
        pathing->RemoveSprite(entry.path, entry.sprite, *tiles);
}

// Walks the level file's entries: "p" is an effect, "o" an overlay and "a" an animation. Each is
// recorded even when it stays off, so it can be started later by its id; of two entries of one
// kind with the same id, the later record replaces the earlier.
void TFXManager::LoadLevelDecorations(const TS34::TXmlNode* fx)
{
    if (!fx)
        return;
    const TSharedString level = GetCurLevel();
    for (size_t i = 0; i < fx->GetChildCount(); ++i)
    {
        const TS34::TXmlNode* entry = fx->GetChild(i);
        if (!entry)
            continue;
        const TSharedString kind = entry->GetName();
        if (kind != "p" && kind != "a" && kind != "o")
            continue;
        TLevelDecoration record;
        record.x = entry->GetChildValue("x").ToFloat();
        record.y = entry->GetChildValue("y").ToFloat();
        const int id = entry->GetChildValue("id").ToInt();
        // Anything but the exact text "false" counts as on, a missing value too.
        const bool on = entry->GetChildValue("v") != "false";
        if (kind == "p")
        {
            const TSharedString s = entry->GetChildValue("s");
            record.file = "fx/" + entry->GetChildValue("type") + ".lua";
            // The kind becomes the layer in StartParticle: 2 stands among the objects, 1 on the
            // ground, 0 on top.
            record.kind = s == "true" ? 2 : (s == "ground" ? 1 : 0);
            // Recorded before the start, since StartLevelFx finds the effect only through this
            // table.
            m_fxRecords[id] = record;
            const int state = ReadState(FormatString(shellkeys::kEffect, level, id));
            // The player's saved state beats the level file: -1 follows "v", 1 starts the effect
            // even when "v" is "false", and 0 keeps it off even when "v" is on.
            if ((state < 0 && on) || state == 1)
                StartLevelFx(id, level, true);
        }
        else if (kind == "o")
        {
            record.file = "terrain/overlays/" + entry->GetChildValue("type");
            // Overlays know only 2 for objects and 0 for the ground; AddLevelOverlay treats every
            // kind but 2 as ground.
            record.kind = entry->GetChildValue("s") == "true" ? 2 : 0;
            m_overlayRecords[id] = record;
            const int state = ReadState(FormatString(shellkeys::kOverlay, level, id));
            if ((state < 0 && on) || state == 1)
                ShowLevelOverlay(id, level);
        }
        else
        {
            record.file = "anims/" + entry->GetChildValue("type") + ".xml";
            m_animRecords[id] = record;
            const int state = ReadState(FormatString(shellkeys::kAnimation, level, id));
            if ((state < 0 && on) || state == 1)
                StartLevelAnim(id, level);
        }
    }
}

void TFXManager::StartLevelFx(int id, const TSharedString& level, bool store)
{
    auto it = m_fxRecords.find(id);
    if (it != m_fxRecords.end())
    {
        TParticleSpec request;
        request.x = it->second.x;
        request.y = it->second.y;
        // The fixed prefix lets the other level methods find the effect by id, and Update reads
        // the id back from it.
        request.name = FormatString("_levelfx_%d", id);
        request.file = it->second.file;
        request.layer = it->second.kind;
        // The store flag also switches culling on for the effect.
        request.cull = store;
        StartParticle(request);
    }
    if (store)
        WriteState(FormatString(shellkeys::kEffect, level, id), 1);
}

void TFXManager::StoreLevelFxState(int id, const TSharedString& level)
{
    if (level == GetCurLevel())
        KillParticle(FormatString("_levelfx_%d", id));
    WriteState(FormatString(shellkeys::kEffect, level, id), 0);
}

bool TFXManager::IsLevelFxRunning(int id) const
{
    TFxSpritePtr sprite = GetEffect(FormatString("_levelfx_%d", id));
    // An effect that has ended may stay in the map until the next Update kills it, so being found
    // is not enough.
    return sprite && !sprite->GetParticleSystem()->IsDone();
}

void TFXManager::StartLevelAnim(int id, const TSharedString& level)
{
    auto it = m_animRecords.find(id);
    if (it != m_animRecords.end())
        AddLevelAnim(it->second.x, it->second.y, FormatString("_levelanim_%d", id), it->second.file);
    WriteState(FormatString(shellkeys::kAnimation, level, id), 1);
}

void TFXManager::StoreLevelAnimState(int id, const TSharedString& level)
{
    if (level == GetCurLevel())
        RemoveLevelAnim(FormatString("_levelanim_%d", id));
    WriteState(FormatString(shellkeys::kAnimation, level, id), 0);
}

bool TFXManager::IsLevelAnimRunning(int id) const
{
    auto it = m_levelAnims.find(FormatString("_levelanim_%d", id));
    return it != m_levelAnims.end() && it->second->IsPlaying(-1);
}

void TFXManager::AddLevelAnim(float x, float y, TSharedString name, const TSharedString& file)
{
    if (name.IsEmpty())
        name = NextInstanceName();
    RemoveLevelAnim(name);
    TS40::TAnimatedSprite40Ptr sprite = TS40::TAnimatedSprite40::Create(static_cast<int32_t>(y));
    sprite->SetTexture(TS40::TAnimatedTexture40::Get(file, "", ""));
    sprite->GetDrawParams().transform[2] = TVec3(x, y, 1.0f);
    // Runs on the manager's clock, so the animation stands still whenever Update is not called.
    sprite->SetClock(m_clock);
    // The animation file must name its sequence "DoAnim" to be played here.
    sprite->Play("DoAnim");
    if (TTileEngine* tiles = WorldTiles())
        tiles->AddObjectSprite(sprite);
    m_levelAnims[name] = sprite;
}

void TFXManager::RemoveLevelAnim(const TSharedString& name)
{
    auto it = m_levelAnims.find(name);
    if (it == m_levelAnims.end())
        return;
    // Held by a pointer of its own, so the sprite is still valid after the erase, when its parent
    // lets go of it.
    TS40::TAnimatedSprite40Ptr sprite = it->second;
    m_levelAnims.erase(it);
    if (TSprite* parent = sprite->GetParent())
        parent->RemoveChild(sprite);
}

// One unit for each file in the three folders, counted by walking them without loading.
int TFXManager::GetWeight()
{
    int weight = 0;
    for (const char* folder : kFolders)
    {
        TSharedString cursor;
        while (NextFileInFolder(folder, cursor, false))
            ++weight;
    }
    return weight;
}

// Called again and again until it returns true. A call loads at most one file and sets the units
// to the files it passed; the cursor and the phase keep the place between calls. An empty folder,
// or the end of one, falls through to the next phase in the same call.
bool TFXManager::Load(int& units)
{
    units = 0;
    if (m_loadPhase == 0)
    {
        while (NextFileInFolder("fx", m_loadCursor, false))
        {
            ++units;
            // The first phase takes only the animations; other files are counted and left for the
            // second.
            if (m_loadCursor.Find(".xml") < 0)
                continue;
            m_assets.AddAsset(m_loadCursor, false, nullptr);
            if (auto texture = m_assets.GetAnimatedTexture(m_loadCursor))
                if (auto frames = texture->GetImage())
                {
                    TSharedString image = frames->GetName();
                    const int dot = image.FindChar('.', TFindFlags(kFindBackwards), image.Length());
                    // The frame sheet's name is kept without its extension, "fx/smoke.png" as
                    // "fx/smoke", to be compared with the file names met in the next phase.
                    m_frameImages.insert(dot >= 0 ? image.Substring(0, dot) : image);
                }
            return false;
        }
        // The cursor is emptied so the second walk of the same folder begins at its first file.
        m_loadCursor = TSharedString();
        m_loadPhase = 1;
    }
    if (m_loadPhase == 1)
    {
        while (NextFileInFolder("fx", m_loadCursor, false))
        {
            ++units;
            // Passes over the animations and the frame sheets they already use, so a sheet is not
            // added again as a plain picture.
            if (m_loadCursor.Find(".xml") >= 0 || m_frameImages.count(m_loadCursor))
                continue;
            m_assets.AddAsset(m_loadCursor, true, nullptr);
            return false;
        }
        m_loadCursor = TSharedString();
        m_loadPhase = 2;
    }
    if (m_loadPhase == 2)
    {
        if (NextFileInFolder("audio/sfx", m_loadCursor, false))
        {
            units = 1;
            // A sound that fails to load is not registered.
            if (auto sound = LoadGroupSound(m_loadCursor, 0, true))
                m_assets.AddAsset(m_loadCursor, true, sound);
            return false;
        }
        m_loadCursor = TSharedString();
        m_loadPhase = 3;
    }
    if (m_loadPhase == 3)
    {
        if (NextFileInFolder("audio/speech", m_loadCursor, false))
        {
            units = 1;
            const TSharedString rest = m_loadCursor.Substring(TSharedString("audio/speech/").Length());
            const int cut = rest.FindChar('_');
            // The speaker is the part before the first underscore: "audio/speech/baker_01.ogg"
            // goes under "baker". A name without one is used whole, with whatever follows.
            const TSharedString key = cut >= 0 ? rest.Substring(0, cut) : rest;
            // The list is made even when the sound then fails to load, so a speaker can have an
            // empty one.
            auto& list = m_speech[key];
            if (auto sound = LoadGroupSound(m_loadCursor, 0, false))
                list.push_back(sound);
            return false;
        }
        m_loadCursor = TSharedString();
        m_loadPhase = 4;
    }
    // Once all phases are done, further calls return true with 0 units.
    return m_loadPhase > 3;
}

TSharedString TFXManager::NextInstanceName()
{
    // One counter serves effects, overlays and animations. Its plain numbers cannot clash with the
    // "_level" names.
    return FormatString("%d", m_instanceCounter++);
}

TFxSpritePtr TFXManager::GetEffect(const TSharedString& name) const
{
    auto it = m_effects.find(name);
    return it == m_effects.end() ? nullptr : it->second;
}

void TFXManager::StartParticle(TParticleSpec request)
{
    // While effects are hidden, requests are dropped and not made up for later.
    if (!m_effectsVisible)
        return;
    if (!FileExists(request.file))
    {
        LogMessage("ERROR: Particle file %s does not exist!", request.file);
        return;
    }
    if (request.name.IsEmpty())
        request.name = NextInstanceName();
    // Comes after the file check, so a request for a missing file leaves a running effect of that
    // name alone.
    KillParticle(request.name);
    TFxSpritePtr sprite =
        CreateFxSprite(static_cast<int32_t>(request.y), request.file, true, request.lifetime);
    sprite->SetCenter(request.center);
    if (request.override)
        sprite->GetParticleSystem()->GetRenderer()->SetTexture(request.override);
    TDrawParams emitter(TVec2(request.x, request.y));
    emitter.transform.Rotate(-request.dir);
    // The first case that holds wins: a screen effect ignores the centre and attach settings, and
    // a centred one ignores the attachment.
    if (request.screen)
    {
        sprite->SetPosition(TVec3(request.x, request.y, 0.0f));
    }
    else if (request.center)
    {
        PlaceCentred(*sprite);
    }
    else if (request.attach.NotEmpty())
    {
        sprite->SetAttachment(request.attach, TVec2(request.x, request.y));
        const TVec2 at = GetAttachPoint(request.attach, TVec2(request.x, request.y));
        // Placed at once, so the effect does not stand at the wrong point until the first Update.
        sprite->SetPosition(TVec3(at.x, at.y, 0.0f));
        TDrawParams origin;
        origin.transform.Rotate(-request.dir);
        // The emitter is only turned, not moved: the sprite's position already carries the place
        // and follows the attach point.
        sprite->SetEmitterTransform(origin);
    }
    else
    {
        sprite->SetEmitterTransform(emitter);
    }
    // Screen effects stay out of the world: the manager draws them itself.
    if (!request.screen)
        if (TTileEngine* tiles = WorldTiles())
        {
            // A centred effect goes on top whatever layer was asked for, as does any layer other
            // than 1 and 2.
            if (request.center || (request.layer != 1 && request.layer != 2))
                tiles->AddTopSprite(sprite);
            else if (request.layer == 2)
                tiles->AddObjectSprite(sprite);
            else
                tiles->AddGroundSprite(sprite);
        }
    if (request.cull)
        sprite->SetCull(true);
    // Stored even without a world; Draw then shows it because it has no parent.
    m_effects[request.name] = sprite;
}

void TFXManager::KillParticle(const TSharedString& name)
{
    auto it = m_effects.find(name);
    if (it == m_effects.end())
        return;
    TFxSpritePtr sprite = it->second;
    m_effects.erase(it);
    if (TSprite* parent = sprite->GetParent())
        parent->RemoveChild(sprite);
}

void TFXManager::PlaceCentred(TFxSprite& sprite)
{
    // Kept at the centre of the view: the emitter follows the view and the sprite stands on the world point
    // under the screen's centre. Without a world the view is unscrolled.
    TWorld* world = TWorld::Get();
    const TVec2 t = world ? world->ViewTranslationMinus(TVec2()) : TVec2();
    // The point (400, 300) is the middle of an 800 by 600 view.
    const TVec2 w = world ? world->ScreenToWorld(TVec2(400.0f, 300.0f)) : TVec2(400.0f, 300.0f);
    sprite.SetPosition(TVec3(t.x, t.y, 0.0f));
    sprite.GetDrawParams().transform[2] = TVec3(w.x, w.y, 0.0f);
}

TVec2 TFXManager::GetAttachPoint(const TSharedString& attach, const TVec2& offset) const
{
    // "pet" is the one attachment known here; any other name gives (0, 0).
    if (attach != "pet")
        return TVec2();
    TWorld* world = TWorld::Get();
    TPlayer* player = world ? world->GetPlayer() : nullptr;
    if (!player)
        return TVec2();
    // Without a pet the effect follows the player; without a model sprite (0, offset.x) stays unturned.
    const TPet* pet = player->GetPet();
    const TVec2 from = pet ? pet->GetPosition() : player->GetPosition();
    const std::shared_ptr<TAnimatedModelSprite> sprite = pet ? pet->GetSprite() : nullptr;
    TMat3 turn;
    turn.Rotate(sprite ? -sprite->GetScalar() : 0.0f);
    // The x offset is a distance turned with the pet, while the y offset is added unturned. With
    // no turn, an offset of (30, -10) from (100, 200) gives (100, 220).
    const TVec2 v = TMat3::TransformPoint(TVec2(0.0f, offset.x), turn);
    return TVec2(from.x + v.x, from.y + v.y + offset.y);
}

void TFXManager::PlaySound(const TSharedString& file, const TSharedString& name, bool loop)
{
    // Muting holds back one-shot sounds only; loops still start.
    if (m_oneShotMuted && !loop)
        return;
    // An unnamed sound is filed under its own file, so playing it again restarts it and does not
    // overlap.
    const TSharedString key = name.IsEmpty() ? "sound:" + file : name;
    // Happens before the lookup, so a missing file still silences what played under this name.
    KillSound(key);
    const TSharedString path = "audio/sfx/" + file + ".ogg";
    std::shared_ptr<TSound> sound = m_assets.GetSound(path);
    if (!sound)
    {
        LogMessage("ERROR: Trying to play sound %s but it does not exist.", path);
        return;
    }
    sound->Play(loop, 0.0f);
    m_namedSounds[key] = sound;
}

void TFXManager::KillSound(const TSharedString& name)
{
    auto it = m_namedSounds.find(name);
    if (it == m_namedSounds.end())
        return;
    if (it->second)
        it->second->StopAll();
    m_namedSounds.erase(it);
}

void TFXManager::PauseSFX(bool pause)
{
    // Covers every sound still in the map, the villagers' speech included.
    for (auto& entry : m_namedSounds)
        if (entry.second)
            entry.second->SetPaused(pause);
}

void TFXManager::PlayRandomNPCSpeech(const TSharedString& name)
{
    if (GetConfig("voiceoveractive", "1") != "1")
        return;
    // The last speaker is cut off before the new one is looked up, so a villager without lines
    // still ends the earlier speech.
    KillSound("npcrandomspeech");
    TSharedString key = name;
    // The lookup is in lower case while the keys are taken from the file names as they stand, so
    // speech files need lower-case speaker names.
    key.MakeLower();
    auto it = m_speech.find(key);
    if (it == m_speech.end() || it->second.empty())
        return;
    IApplication* app = GetApplication();
    const uint32_t pick = app ? app->Random() : 0;
    // The remainder keeps the choice inside the list: 7 with three lines picks index 1. Without an
    // application it is the first line.
    const auto& sound = it->second[pick % it->second.size()];
    sound->Play(false, 0.0f);
    m_namedSounds["npcrandomspeech"] = sound;
}

void TFXManager::AddFloatingText(const TFloatingTextSpec& request)
{
    // Unless stacking is allowed, a text is dropped when the same words already stand in the same
    // space less than 20 pixels away. At dx 12 and dy 16 the distance is exactly 20, so both are
    // shown.
    if (!request.canstack)
        for (const auto& text : m_floatingTexts)
        {
            const float dx = text->x - request.x, dy = text->y - request.y;
            if (text->screen == request.screen && text->sprite && text->sprite->GetText() == request.text &&
                std::sqrt(dx * dx + dy * dy) < 20.0f)
                return;
        }
    auto record = std::make_unique<TFloatingText>();
    record->sprite =
        TTextSprite::Create(400, 400, 5, request.font, request.size,
                            TColor(request.r / 255.0f, request.g / 255.0f, request.b / 255.0f, 1.0f), 0);
    record->sprite->SetText(request.text);
    record->sprite->GetDrawParams().transform[2] = TVec3(request.x, request.y, 1.0f);
    record->velx = request.velx;
    record->vely = request.vely;
    // These stay at the starting point; Update moves only the sprite, so the stacking test
    // compares where texts began, not where they have drifted.
    record->x = request.x;
    record->y = request.y;
    record->screen = request.screen;
    // Seconds become whole milliseconds, the unit Update counts down in: 1.5 becomes 1500.
    record->life = static_cast<int>(request.life * 1000.0f);
    record->fade = static_cast<int>(request.fade * 1000.0f);
    m_floatingTexts.push_back(std::move(record));
}

void TFXManager::Update(unsigned dt)
{
    for (auto it = m_floatingTexts.begin(); it != m_floatingTexts.end();)
    {
        TFloatingText& text = **it;
        text.life -= static_cast<int>(dt);
        if (text.life <= 0)
        {
            it = m_floatingTexts.erase(it);
            continue;
        }
        // Fades over the last part of the life: 250 ms left of a 500 ms fade gives alpha 0.5. With
        // a fade of 0 the test fails for any text still alive, so there is no division by zero.
        if (text.life < text.fade)
            text.sprite->GetDrawParams().alpha =
                static_cast<float>(text.life) / static_cast<float>(text.fade);
        TVec3& at = text.sprite->GetDrawParams().transform[2];
        // Speeds are in pixels a second: 60 over a step of 16 ms moves the text by 0.96.
        at.x += text.velx * static_cast<float>(dt) / 1000.0f;
        at.y += text.vely * static_cast<float>(dt) / 1000.0f;
        ++it;
    }
    // The clock starts after the floating texts, so the figures below measure the effects alone.
    const int start = GetTimer();
    if (m_effectsVisible)
    {
        // Effects that end are killed after the walk, so the map is never changed under it.
        std::vector<TSharedString> done;
        for (auto& entry : m_effects)
        {
            TFxSprite& sprite = *entry.second;
            // Centred and attached effects are moved before their particles advance, so the step
            // uses the current place.
            if (sprite.IsCenter())
                PlaceCentred(sprite);
            else if (sprite.GetAttachName().NotEmpty())
            {
                const TVec2 at = GetAttachPoint(sprite.GetAttachName(), sprite.GetAttachOffset());
                sprite.SetPosition(TVec3(at.x, at.y, 0.0f));
            }
            sprite.Update(dt, TWorld::Get() ? TWorld::Get()->GetScrollPosition() : TVec2());
            if (sprite.IsDone())
                done.push_back(entry.first);
        }
        for (const TSharedString& name : done)
        {
            // A level effect that ended by itself stays off next time.
            if (name.Find("_levelfx_") == 0)
                WriteState(FormatString(shellkeys::kEffect, GetCurLevel(), name.Substring(9).ToInt()), 0);
            KillParticle(name);
        }
    }
    // A ring of the last 100 updates. The sum is always divided by 100, so the average covers
    // slots not yet written as well.
    m_updateTimes[m_updateIndex] = GetTimer() - start;
    m_updateIndex = (m_updateIndex + 1) % 100;
    int sum = 0;
    m_updateMax = m_updateTimes[0];
    for (int ms : m_updateTimes)
    {
        sum += ms;
        m_updateMax = std::max(m_updateMax, ms);
    }
    m_updateAverage = static_cast<float>(sum) / 100.0f;
    // Advances even while effects are hidden, so level animations keep running.
    m_clock->SetTime(m_clock->GetTime() + static_cast<int>(dt));
}

void TFXManager::Draw(const TDrawParams& view)
{
    TRenderer* renderer = GetFrontRenderer();
    if (!renderer)
        return;
    TRender2dScope scope(renderer);
    for (const auto& text : m_floatingTexts)
    {
        // An announcement on the screen stands on a dark plate that fades with it, so it reads over the
        // meadow, a villager or a dialog's title alike; notes in the world (a "+1" over a plot) need none.
        if (text->screen)
        {
            TRect plate = GetTextRect(*text);
            // An empty text has an empty rectangle and gets no plate.
            if (plate.Width() > 0)
            {
                constexpr int kPadX = 10, kPadY = 4;
                DrawColorQuad(TVec2(float(plate.left - kPadX), float(plate.top - kPadY)),
                              float(plate.right + kPadX), float(plate.bottom + kPadY),
                              TColor(0.16f, 0.12f, 0.08f, 0.62f * text->sprite->GetDrawParams().alpha));
            }
        }
        // Screen texts are drawn with a plain transform and stay put; the others move with the
        // view.
        text->sprite->Draw(text->screen ? TDrawParams() : view, -1);
    }
    for (auto& entry : m_effects)
        if (!entry.second->GetParent())
            entry.second->Draw(TDrawParams(), -1);
}

TRect TFXManager::GetTextRect(const TFloatingText& text)
{
    if (!text.sprite)
        return TRect();
    const TVec3& origin = text.sprite->GetDrawParams().transform[2];
    TRect lines = text.sprite->GetLayout().GetBounds(1.0f);
    if (lines.Width() <= 0 || lines.Height() <= 0)
        return TRect();
    const TVec2 offset = text.sprite->GetTextOffset();
    // The layout's bounds are moved to the sprite's place less its text offset, with fractions of
    // a pixel cut off.
    lines.Offset(int32_t(origin.x - offset.x), int32_t(origin.y - offset.y));
    return lines;
}

// Hiding also freezes: Update skips the effects and StartParticle refuses new ones. Those already
// in the map go on from where they stopped once shown again.
void TFXManager::SetEffectsVisible(bool visible)
{
    m_effectsVisible = visible;
    for (auto& entry : m_effects)
        entry.second->SetVisible(visible);
}

void TFXManager::DumpVisibleEffects()
{
    LogMessage("***VISIBLE EFFECTS START***");
    for (auto& entry : m_effects)
        if (entry.second->IsVisible())
            LogMessage("\t%s", entry.first);
    LogMessage("***VISIBLE EFFECTS END***");
}
