// A window showing one texture.
#pragma once

#include "core/base/drawparams.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <cstdint>

namespace TS50
{
// A window showing one texture: backgrounds, dialog pictures, button layers, slider thumbs. It sizes
// itself to the texture times its scale and can flip and quarter-turn the picture.
class TImage : public TWindow
{
public:
    // marker: the window carries the marker flag; every image window is opaque unless its style says
    // "alpha".
    explicit TImage(bool marker);
    ~TImage() override;

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    void Init(TWindowStyle& style) override;
    void Draw() override;

    // The factory registered as "Bitmap".
    static TWindow* Create();
    static TClassId ClassId();
    static TImage* DynamicCast(TWindow* window);

    void SetTexture(const TTexturePtr& texture, float scale);
    TTexturePtr GetTexture() const { return m_texture; }
    float GetScale() const { return m_scale; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    float GetAlpha() const { return m_alpha; }
    void SetDrawFlags(int32_t flags);
    int32_t GetDrawFlags() const { return m_drawFlags; }
    void SetRotated(bool on);
    bool IsRotated() const { return m_rotated != 0; }

    // The texture of a name (with load options), or of a name and a separate alpha image; none for an
    // empty name or a texture that does not exist. Every stock widget fetches its pictures here.
    static TTexturePtr FetchTexture(const TSharedString& name, const TSharedString& mask = TSharedString());
    // The texture request of an image name with the "alpha" and "mipmap" load options.
    static TSharedString MakeTextureName(const TSharedString& image, bool alpha, bool mipmap);
    // The scale that stretches a texture of w x h to a screen of W x H.
    static float AutoScale(int screenWidth, int screenHeight, int textureWidth, int textureHeight);

private:
    void ApplySize();

    TTexturePtr m_texture;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    int32_t m_drawFlags = 0;
    uint8_t m_rotated = 0;
};
} // namespace TS50
