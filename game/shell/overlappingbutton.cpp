// The overlapping button: the pixel test of its image and the yielding to overlapping buttons above it.
#include "shell/overlappingbutton.h"

#include "core/render/sprite.h"
#include "core/window/image.h"

using namespace TS50;

namespace
{
// Finds the first image among a window's children.
class TOverlapHitTestSpider : public TWindowSpider
{
public:
    bool Visit(TWindow* window) override
    {
        if (TImage* image = TImage::DynamicCast(window))
        {
            // Returning false ends the walk, so a later image cannot replace the first one found.
            m_found = image;
            return false;
        }
        return true;
    }
    TImage* m_found = nullptr;
};
} // namespace

TWindow* TOverlappingButton::Create()
{
    return new TOverlappingButton();
}

TClassId TOverlappingButton::ClassId()
{
    return MakeClassId(&TOverlappingButton::Create);
}

const char* TOverlappingButton::GetClassName() const
{
    return "TOverlappingButton";
}

bool TOverlappingButton::IsKindOf(TClassId id) const
{
    return id == ClassId() || TButton::IsKindOf(id);
}

bool TOverlappingButton::HitTestPixel(const TPoint& point)
{
    // With the test off, the button's whole rectangle counts, see-through parts included.
    if (!m_pixelHitTest)
        return true;
    TOverlapHitTestSpider spider;
    WalkChildren(spider);
    // With no picture to test against, the point is accepted, so a button without an image still
    // takes the mouse.
    if (!spider.m_found || !spider.m_found->GetTexture())
        return true;
    // The image's top-left corner at the origin, so the point reads the pixel it lies on.
    TSpritePtr sprite = TSprite::Create(0, spider.m_found->GetTexture());
    sprite->GetDrawParams().flags = kDrawRegistration;
    return sprite->HitTest(point, TDrawParams(TVec2(0.0f, 0.0f), 1.0f, 1.0f, 0), 1, -1);
}

bool TOverlappingButton::HitTestOverlap(const TPoint& point)
{
    if (!HitTestPixel(point))
        return false;
    TWindow* parent = GetParent();
    if (!parent)
        return true;
    // Kept in screen coordinates so that each candidate below can turn it into its own, wherever
    // it sits in the window tree.
    const TPoint screen = ClientToScreen(point);
    // The window found may be a label or image inside a button, so the loop climbs through its
    // parents. Reaching this button, perhaps from one of its own children, means nothing above it
    // took the point; reaching the shared parent means no overlapping button did.
    for (TWindow* w = parent->FindChildAt(ClientToParent(point), -1); w && w != this && w != parent;
         w = w->GetParent())
    {
        // The other button's own setting decides how much it takes: with its pixel test off,
        // HitTestPixel is true at once and this button yields wherever the two overlap.
        TOverlappingButton* other = WindowCast<TOverlappingButton>(w);
        if (other && (other->GetFlags() & (kWinEnabled | kWinVisible)) != 0 &&
            other->HitTestPixel(other->ScreenToClient(screen)))
            return false;
    }
    return true;
}

bool TOverlappingButton::OnMouseDown(const TPoint& point)
{
    if (HitTestOverlap(point))
        return TButton::OnMouseDown(point);
    OnMouseLeave();
    return false;
}

bool TOverlappingButton::OnMouseUp(const TPoint& point)
{
    // A release on a refused point never reaches TButton::OnMouseUp, even when the press began on
    // this button.
    if (HitTestOverlap(point))
        return TButton::OnMouseUp(point);
    OnMouseLeave();
    return false;
}

bool TOverlappingButton::OnMouseMove(const TPoint& point)
{
    if (HitTestOverlap(point))
        return TButton::OnMouseMove(point);
    // Each move is tested anew, so sliding from an opaque pixel to a clear one ends the hover look
    // although the mouse is still inside the rectangle.
    OnMouseLeave();
    return false;
}
