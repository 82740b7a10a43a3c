// The walking character's base, itself the holder of its model sprite and blink state.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>

class TAnimatedModelSprite;

// Base of every walking character of the world (humans and animals); no virtual operations. A new holder has
// no sprite, timer 0, eyes open and blinking off.
class TAnimatedCharacter
{
public:
    TAnimatedCharacter();
    ~TAnimatedCharacter();

    // A new shared reference to the sprite, empty while no model is loaded.
    std::shared_ptr<TAnimatedModelSprite> GetSprite() const;
    // False, respectively nothing, while no model is loaded.
    bool IsVisible() const;
    void SetVisible(bool visible);
    // A new sprite on sort layer 0 for the model; blinking off, eyes open, timer 0.
    void Load(const TS50::TSharedString& model);
    // Leaves the parent sprite, then drops the sprite.
    void Release();
    // Stores both mesh ids and switches blinking on.
    void SetEyeMeshes(int openMesh, int closedMesh);
    // Only while blinking is on.
    void SetEyesOpen(bool open);
    // Flips the eyes at most once per call.
    void UpdateBlink(int elapsedMs);

protected:
    std::shared_ptr<TAnimatedModelSprite> m_sprite;
    int m_blinkTimer = 0;
    bool m_eyesOpen = true;
    bool m_blinking = false;
    int m_openEyeMesh = 0;
    int m_closedEyeMesh = 0;
};
