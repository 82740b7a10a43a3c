// The circle timer sprite: its quarter images turned about the dial's centre by the progress.
#include "common/circletimer.h"

using namespace TS50;

namespace
{
// Draws a round progress dial by turning quarter images about one centre. Draw combines the
// sprite's params with its parent's and puts the dial between the children below layer 0 and the
// rest. DrawDial paints from back to front: ring, partial fill quarter, complete fill quarters,
// hand, overlay. That order is needed, because the partial quarter is a whole image turned back,
// and what sticks out behind it is hidden by what is drawn after it.
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kHalfTurn = 3.1415927f;

// Params that place the image's pivot at the dial's centre.
TDrawParams Pivoted(const TDrawParams& params, float x, float y)
{
    // Works on a copy, so each image starts from the unturned params of the caller.
    TDrawParams out(params);
    out.flags |= kDrawRegistration;
    out.registration = TVec2(x, y);
    return out;
}

// The image's pivot at its bottom-left corner: the quarter lies above and to the right of the centre.
TDrawParams QuarterParams(const TDrawParams& params, const TTexturePtr& texture)
{
    return Pivoted(params, 0.0f, static_cast<float>(texture->GetHeight()));
}
} // namespace

void TCircleTimer::ClassId() {}

TCircleTimer::TCircleTimer(int32_t layer, const TTexturePtr& background, const TTexturePtr& fill,
                           const TTexturePtr& hand, const TTexturePtr& fillAlternate,
                           const TTexturePtr& overlay)
    : TSprite(layer), m_background(background), m_fill(fill), m_fillAlternate(fillAlternate), m_hand(hand),
      m_overlay(overlay)
{
}

TCircleTimer::~TCircleTimer() = default;

TSpritePtr CreateCircleTimer(int32_t layer, const TTexturePtr& background, const TTexturePtr& fill,
                             const TTexturePtr& hand, const TTexturePtr& fillAlternate,
                             const TTexturePtr& overlay)
{
    return std::make_shared<TCircleTimer>(layer, background, fill, hand, fillAlternate, overlay);
}

void TCircleTimer::SetProgress(float progress)
{
    m_progress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

void TCircleTimer::Draw(const TDrawParams& parentParams, int32_t depth)
{
    if (!IsVisible())
        return;
    const TDrawParams local = GetDrawParams().Concat(parentParams);
    TVtList<TSpritePtr>::Iterator it, end;
    if (depth != 0)
    {
        GetChildren().Begin(it.Out());
        GetChildren().End(end.Out());
        // Stops at the first child on layer 0 or above, and the loop after the dial goes on from
        // there, which relies on the children being in layer order. A depth of 0 draws the dial
        // alone; a negative one never counts down to 0, so it sets no limit.
        for (; it != end && (*it)->GetLayer() < 0; ++it)
            (*it)->Draw(local, depth - 1);
    }
    DrawDial(local);
    if (depth != 0)
        for (; it != end; ++it)
            (*it)->Draw(local, depth - 1);
}

void TCircleTimer::DrawDial(const TDrawParams& params)
{
    if (m_background)
    {
        TDrawParams p = QuarterParams(params, m_background);
        for (int i = 0; i < 4; ++i)
        {
            m_background->Draw(p);
            p.transform.Rotate(kQuarterTurn);
        }
    }

    const float progress = m_progress;
    // An empty fill skips both the partial and the complete quarters.
    const TTexturePtr fill = m_progressHidden ? TTexturePtr() : (m_warning ? m_fillAlternate : m_fill);
    if (progress > 0.0f && progress < 1.0f)
    {
        // At progress 0.6, q is 2 complete quarters and r is 0.6, the part of the third still
        // open. The image is turned by 180 - 54 = 126 degrees and ends at 216, which is 0.6 of a
        // circle; its first 54 degrees lie under the second complete quarter.
        const int q = static_cast<int>(progress * 4.0f);
        const float r = 1.0f - (progress * 4.0f - static_cast<float>(q));
        if (fill)
        {
            // The partial quarter turned back so that its leading edge stands at the progress angle.
            TDrawParams p = QuarterParams(params, fill);
            p.transform.Rotate(static_cast<float>(q) * kQuarterTurn - r * kHalfTurn / 2.0f);
            fill->Draw(p);
        }
        if (q == 0 && m_background)
        {
            // Covers what the partial quarter shows before the start of the dial.
            TDrawParams p = QuarterParams(params, m_background);
            // At progress 0.1 the partial quarter reaches from -54 to 36 degrees; no complete
            // quarter follows to hide the part before 0, so the ring's last quarter is drawn over
            // it again.
            p.transform.Rotate(-kQuarterTurn);
            m_background->Draw(p);
        }
    }
    if (fill)
    {
        TDrawParams p = QuarterParams(params, fill);
        // Progress 1 gives all 4 quarters here, and the partial step above is skipped for it.
        const int complete = static_cast<int>(progress * 4.0f);
        for (int i = 0; i < complete; ++i)
        {
            fill->Draw(p);
            p.transform.Rotate(kQuarterTurn);
        }
    }

    if (m_hand)
    {
        TDrawParams p = Pivoted(params, static_cast<float>(m_hand->GetWidth()) / 2.0f,
                                static_cast<float>(m_hand->GetHeight()));
        // Drawn twice: once upright as the mark of the start, then at the progress, where 0.25 is
        // a quarter turn.
        m_hand->Draw(p);
        p.transform.Rotate(progress * 2.0f * kHalfTurn);
        m_hand->Draw(p);
    }

    if (m_overlay)
        m_overlay->Draw(params);
}
