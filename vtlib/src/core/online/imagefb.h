// TImageFB ("FBBitmap"): an image window that takes its size from its style and stretches its picture to it.
#pragma once

#include "core/window/image.h"

namespace TSFacebook
{
using TS50::TClassId;

class TImageFB : public TS50::TImage
{
public:
    TImageFB() : TImage(true) {}
    static TS50::TWindow* Create();
    static TClassId ClassId();
    const char* GetClassName() const override { return "TImageFB"; }
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }

    void Init(TS50::TWindowStyle& style) override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    void Draw() override;
};
} // namespace TSFacebook
