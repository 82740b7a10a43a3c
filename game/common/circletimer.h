// The round countdown dial of growing plants: a ring, a fill that grows around it and a hand.
#pragma once

#include "core/render/sprite.h"
#include "core/render/texture.h"

// The dial is built of quarter-circle images whose bottom-left corner is the dial's centre (the sprite's
// position): four background quarters make the ring, the fill quarters follow the progress clockwise from
// the top, and the hand turns once around. The alternate fill quarter is drawn in place of the fill while the
// warning is on.
class TCircleTimer : public TS50::TSprite
{
public:
    static void ClassId();
    TS50::TSharedString GetClassName() const override { return "TCircleTimer"; }
    bool IsKindOf(TClassId id) const override
    {
        return id == &TCircleTimer::ClassId || TSprite::IsKindOf(id);
    }

    TCircleTimer(int32_t layer, const TS50::TTexturePtr& background, const TS50::TTexturePtr& fill,
                 const TS50::TTexturePtr& hand, const TS50::TTexturePtr& fillAlternate,
                 const TS50::TTexturePtr& overlay);
    ~TCircleTimer() override;

    void Draw(const TS50::TDrawParams& parentParams, int32_t depth) override;

    // Clamped to 0..1.
    void SetProgress(float progress);
    float GetProgress() const { return m_progress; }
    // The alternate (warning) fill drawn in place of the fill.
    void SetWarning(bool warning) { m_warning = warning; }
    bool IsWarning() const { return m_warning; }
    // Neither fill is drawn; the ring and hand stay.
    void SetProgressHidden(bool hidden) { m_progressHidden = hidden; }
    bool IsProgressHidden() const { return m_progressHidden; }

private:
    void DrawDial(const TS50::TDrawParams& params);

    float m_progress = 0.0f;
    bool m_warning = false;
    bool m_progressHidden = false;
    TS50::TTexturePtr m_background;
    TS50::TTexturePtr m_fill;
    TS50::TTexturePtr m_fillAlternate;
    TS50::TTexturePtr m_hand;
    TS50::TTexturePtr m_overlay;
};

// A new dial on the layer at progress 0; the caller adds it to a sprite tree.
TS50::TSpritePtr CreateCircleTimer(int32_t layer, const TS50::TTexturePtr& background,
                                   const TS50::TTexturePtr& fill, const TS50::TTexturePtr& hand,
                                   const TS50::TTexturePtr& fillAlternate, const TS50::TTexturePtr& overlay);
