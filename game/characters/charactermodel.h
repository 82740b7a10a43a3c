// The holder of a character's 3D model sprite and its blinking eyes, shared by people, shops, animals and the
// loading screen.
#pragma once

#include "core/base/sharedstring.h"

#include <memory>

class TAnimatedModelSprite;

// Holds at most one model sprite. A new holder has no sprite, timer 0, eyes open and blinking off; every
// operation on the model does nothing while none is loaded.
class TCharacterModel
{
public:
    TCharacterModel();
    ~TCharacterModel();
    TCharacterModel(const TCharacterModel&) = delete;
    TCharacterModel& operator=(const TCharacterModel&) = delete;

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
