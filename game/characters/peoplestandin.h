// Stand-in of the player, speech bubbles and talks until the characters land.
#pragma once

#include "core/base/sharedstring.h"
#include "core/base/vector.h"
#include "core/render/texture.h"
#include "characters/charactersfake.h"
#include "shell/loadingstep.h"

#include <memory>

class IDestination;
class TClickMarker;
class TPet;
class TStable;
class TInventory;
class TPlaceholderFigure;

// The player: a point that walks straight toward its goal at a fixed speed, taking its targets from the
// click marker and arriving at their destinations, shown by the placeholder figure when the sample figures
// are there. A loading step of weight 1.
class TPlayer : public ILoadingStep
{
public:
    static constexpr float kSpeed = 150.0f;

    TPlayer();
    ~TPlayer() override;

    int GetWeight() override { return 1; }
    bool Load(int& units) override;

    const TS50::TVec2& GetPosition() const { return m_position; }
    void SetPosition(const TS50::TVec2& position);
    // The walk's destination while walking, else the position.
    TS50::TVec2 GetGoalPosition() const { return m_walking ? m_goal : m_position; }
    bool IsWalking() const { return m_walking; }
    void WalkTo(const TS50::TVec2& target);
    void Stop();
    void SetMoveEasing(bool easeOut, bool easeIn);
    bool GetEaseOut() const { return m_easeOut; }
    bool GetEaseIn() const { return m_easeIn; }
    // Takes the next target when it has none, walks, and tells the destination on arrival.
    int Update(unsigned dtMs, TClickMarker& marker);

    TPet* GetPet() const { return m_pet.get(); }
    // A pet for the stable's current animal (none without one).
    void CreatePet(TStable* stable);
    // Stand-in of the new player's set-up: nothing to set up yet.
    bool SetUpNewPlayer();
    void ReturnUnfinishedCrafts(TInventory& inventory);
    // The player's picture for the social network: the stand-in has no avatar to draw and answers false.
    bool CreateSocialPhoto() { return false; }
    void RenderIcon() { ++m_iconRenders; }
    int GetIconRenderCount() const { return m_iconRenders; }
    // Test hook of the stand-in: a pet of that species, none for an empty one.
    void SetPetSpecies(const TS50::TSharedString& species);
    // The picture kept for the last crafted piece, empty when there is none; the stand-in crafts nothing, so
    // only its test hook sets one.
    TS50::TTexturePtr GetLastCraftTexture() const { return m_lastCraftTexture; }
    void SetLastCraftTexture(const TS50::TTexturePtr& texture) { m_lastCraftTexture = texture; }

    int GetWalkCount() const { return m_walkCount; }
    TPlaceholderFigure* GetFigure() const { return m_figure.get(); }

private:
    TS50::TVec2 m_position;
    TS50::TVec2 m_goal;
    bool m_walking = false;
    bool m_easeOut = true;
    bool m_easeIn = true;
    int m_walkCount = 0;
    int m_iconRenders = 0;
    std::unique_ptr<TPet> m_pet;
    std::unique_ptr<TPlaceholderFigure> m_figure;
    TS50::TTexturePtr m_lastCraftTexture;
    void PlaceFigure();
};

// The outfit slot of a name (skin, eyes, eyebrows, mouth, facialhair, glasses, hat, bot, top, jacket, hair,
// held: 0 to 11), 12 for any other name.
int FindOutfitSlot(const TS50::TSharedString& name);

// A speech bubble opened at a screen point; the stand-in only keeps what it shows.
class TSpeechBubble
{
public:
    TSpeechBubble(int x, int y, const TS50::TSharedString& text, bool facing)
        : m_x(x), m_y(y), m_text(text), m_facing(facing)
    {
    }
    const TS50::TSharedString& GetText() const { return m_text; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    bool IsFacing() const { return m_facing; }

private:
    int m_x, m_y;
    TS50::TSharedString m_text;
    bool m_facing;
};

// A villager's talk sequence waiting on a speech bubble.
class TNPCTalk
{
public:
    virtual ~TNPCTalk() = default;
    // The bubble it waited on closed.
    virtual void Continue() {}
};
