// Animated textures: creation with a private atlas, loading the definition and sheet, and drawing frames.
#include "core/anim/animatedtexture.h"

#include "core/asset/assetmanager.h"
#include "core/base/config.h"
#include "core/files/fileindex.h"
#include "core/render/renderer.h"
#include "core/render/surfacetexture.h"
#include "core/render/textureatlas.h"
#include "core/render/texturedata.h"

namespace TS50
{
namespace
{
// The options part of a name: from its first "?", empty without one.
TSharedString OptionsOf(const TSharedString& name)
{
    // The "?" stays in the result, so "walk.xml?keepsurface" gives "?keepsurface", and PathOf
    // returns the part before it, "walk.xml".
    const int question = name.FindChar('?');
    return question < 0 ? TSharedString() : name.Substring(question);
}

TSharedString PathOf(const TSharedString& name)
{
    const int question = name.FindChar('?');
    return question < 0 ? name : name.Substring(0, question);
}

// The value of "key" in the options, up to the next "," or "?"; false when the key is absent.
bool OptionValue(const TSharedString& options, const char* key, TSharedString* value)
{
    // The key carries its own "=", so the value starts right after it. In
    // "?image=a.png,keepsurface" the key "image=" is found at 1, the value starts at 7 and ends at
    // the comma at 12, which gives "a.png".
    const int at = options.Find(key);
    if (at < 0)
        return false;
    const int start = at + TSharedString(key).Length();
    int end = start;
    const int length = options.Length();
    while (end < length && options.CharAt(end) != ',' && options.CharAt(end) != '?')
        ++end;
    *value = options.Substring(start, end - start);
    return true;
}

// The folder of a path, its last "/" or "\" included; empty when it has neither.
TSharedString FolderOf(const TSharedString& path)
{
    // Both separators are searched from the end and the later one wins, so paths that mix them are
    // cut correctly. For "anim/pets/cat.xml" the cut is 9 and the result "anim/pets/". With
    // neither, both are -1 and the result is empty.
    const int slash = path.FindChar('/', TFindFlags(kFindBackwards));
    const int backslash = path.FindChar('\\', TFindFlags(kFindBackwards));
    const int cut = slash > backslash ? slash : backslash;
    return cut < 0 ? TSharedString() : path.Substring(0, cut + 1);
}

bool ContainsNoCase(const TSharedString& text, const char* part)
{
    return text.Find(part, TFindFlags(kFindIgnoreCase)) >= 0;
}
} // namespace

// The body is empty because only the function's address matters: IsKindOf and AsAnimatedTexture
// compare it as the identity of the class.
void TAnimatedTexture::ClassId() {}

TAnimatedTexture::TAnimatedTexture(const TSharedString& name) : m_sequence(new TAnimSequence)
{
    m_sequence->fileName = name;
}

TAnimatedTexture::~TAnimatedTexture() = default;

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(const TSharedString& name, bool loadNow)
{
    // The constructor is protected, so std::make_shared could not reach it. The texture enters the
    // asset cache before its atlas is built, so a lookup of the name during the build finds this
    // object.
    std::shared_ptr<TAnimatedTexture> texture(new TAnimatedTexture(name));
    TAssetManager* manager = GetAssetManager();
    if (manager)
        manager->CacheAsset(name, texture);

    const TSharedString options = OptionsOf(name);
    bool proxyLoad = false;
    if (options.NotEmpty())
    {
        // These options must be set before the load: ReleaseSheet reads keepSheet, and Load passes
        // imageName on as the override of the sheet that the definition names.
        texture->m_sequence->keepSheet = options.Find("keepsurface") >= 0;
        proxyLoad = options.Find("proxyload") >= 0;
        TSharedString image;
        if (OptionValue(options, "image=", &image))
            texture->m_sequence->imageName = image;
    }

    if (proxyLoad)
    {
        // The frames come from an atlas that lists this animation; the texture loads like any asset.
        texture->QueueLoad(false);
        return texture;
    }
    std::shared_ptr<TTextureAtlas> atlas = CreateTextureAtlas(TSharedString());
    // The atlas is stored before Build, which may load at once, so that WaitForFrames can already
    // find it on the texture.
    texture->m_sequence->atlas = atlas;
    atlas->AddTexture(name, texture);
    atlas->Build(loadNow);
    return texture;
}

bool TAnimatedTexture::Load()
{
    // These are copies on purpose. LoadDefinition takes its arguments by reference while the
    // reader overwrites imageName and maskName in the same sequence, so references to the members
    // would lose the overrides.
    const TSharedString image = m_sequence->imageName, mask = m_sequence->maskName;
    return LoadDefinition(image, mask) && LoadImage();
}

// Finds the definition file, reads it into the sequence, then applies the overrides. A name
// without an extension is tried as given, then with ".xml", then with ".anm", the last only when
// "animreadoldscript" is on.
bool TAnimatedTexture::LoadDefinition(const TSharedString& imageOverride, const TSharedString& maskOverride)
{
    TAnimSequence& s = *m_sequence;
    const TSharedString options = OptionsOf(s.fileName);
    TSharedString path = PathOf(s.fileName);
    const bool oldScript = IsEnabled("animreadoldscript");
    if (!FileExists(path))
    {
        if (FileExists(path + ".xml"))
            path = path + ".xml";
        else if (oldScript && FileExists(path + ".anm"))
            path = path + ".anm";
        else
            return false;
    }

    // The sequence is itself a TAnimDefinition, so the readers fill it in place and leave
    // fileName, the atlas and the current frame alone.
    TAnimReadOptions read;
    read.readScript = oldScript;
    bool ok = false;
    if (ContainsNoCase(path, ".xml"))
        ok = ReadAnimationXmlFile(path, s.fileName, s, read);
    else if (oldScript && path.Find(".anm") >= 0)
        ok = ReadAnimationAnmFile(path, s, read);
    if (!ok)
    {
        // What a failed read left behind must not be drawn.
        s.frames.clear();
        return false;
    }

    // The folder comes from the path without options, because a "/" inside an option value would
    // otherwise move the cut. LoadImage looks for the sheet there first.
    s.folder = FolderOf(path);
    if (imageOverride.NotEmpty())
        s.imageName = imageOverride;
    if (maskOverride.NotEmpty())
        s.maskName = maskOverride;
    // The options of the animation's name travel on to the sheet: "walk.xml?keepsurface" with the
    // image "walk.png" leaves "walk.png?keepsurface". This comes after the override, so a replaced
    // image gets them too.
    s.imageName.Append(options);
    return true;
}

bool TAnimatedTexture::LoadImage()
{
    TAnimSequence& s = *m_sequence;
    TAssetManager* manager = GetAssetManager();
    // When the proxy of frame 0 is already cached, the frames have been cut, so the load succeeds
    // without fetching a sheet.
    if (manager && manager->FindAsset(s.fileName + "[0]"))
        return true;

    const int question = s.imageName.FindChar('?');
    // The leading comma lets these options continue the list that the calls below open with
    // "?noqueue" or "?alpha,noqueue".
    const TSharedString imageOptions =
        question < 0 ? TSharedString() : TSharedString(",") + s.imageName.Substring(question + 1);
    TTexturePtr sheet;
    if (s.maskName.NotEmpty())
    {
        // The definition's folder is tried first, then the image name as it stands, so a sheet may
        // be named relative to either.
        sheet = TSurfaceTexture::GetWithMask(s.folder + s.imageName + "?alpha,noqueue" + imageOptions,
                                             s.folder + s.maskName, false);
        if (!sheet)
            sheet = TSurfaceTexture::GetWithMask(s.imageName + "?alpha,noqueue" + imageOptions, s.maskName,
                                                 false);
    }
    else
    {
        sheet = TSurfaceTexture::Get(s.folder + s.imageName + "?noqueue" + imageOptions, false);
        if (!sheet)
            sheet = TSurfaceTexture::Get(s.imageName + "?noqueue" + imageOptions, false);
    }
    if (!sheet)
        return false;
    s.sheet = sheet;
    // A sheet another animation shares may be loaded already; loading it again would pull its pixels away
    // from under that one.
    if (sheet->GetLoadState() == kNotLoaded)
    {
        // Load is called directly here, so this code also has to record the outcome in the sheet's
        // load state. Other animations that share the sheet decide by that state.
        if (!sheet->Load())
        {
            sheet->SetLoadState(kFailed);
            return false;
        }
        sheet->SetLoadState(kLoaded);
    }
    else if (sheet->GetLoadState() != kLoaded)
        return false;
    // Remembered now because HasAlpha must still answer after ReleaseSheet has dropped the sheet.
    s.sheetAlpha = sheet->HasAlpha();
    return true;
}

// The order matters: the atlas cuts its entries out of the sheet that this texture's own load
// supplies. A load that has failed is not waited for, so callers still have to check that the
// frame and its texture exist.
void TAnimatedTexture::WaitForFrames() const
{
    TAnimatedTexture* self = const_cast<TAnimatedTexture*>(this);
    if (GetLoadState() == kNotLoaded)
        self->WaitUntilLoaded();
    if (m_sequence->atlas && m_sequence->atlas->GetLoadState() == kNotLoaded)
        m_sequence->atlas->WaitUntilLoaded();
}

void TAnimatedTexture::CollectFrameTextures(const TSharedString& prefix)
{
    TAnimSequence& s = *m_sequence;
    const TSharedString base = prefix.NotEmpty() ? prefix : s.fileName;
    TAssetManager* manager = GetAssetManager();
    s.frameTextures.clear();
    s.frameTextures.reserve(s.frames.size());
    for (size_t i = 0; i < s.frames.size(); ++i)
    {
        // For "cat.xml" with three frames the names run from "cat.xml[0]" to "cat.xml[2]". A slot
        // is added even when there is no texture for it, so that indexes here match those in
        // frames; Draw skips the null ones.
        const TSharedString name = TSharedString::Printf("%s[%d]", base.CStr(), int(i));
        s.frameTextures.push_back(manager ? AssetCast<TTexture>(manager->FindAsset(name)) : nullptr);
    }
}

// Afterwards PixelSource falls back to the current frame's texture. The manager is handed the
// sheet before this reference goes, while the pointer is still set.
void TAnimatedTexture::ReleaseSheet()
{
    if (m_sequence->keepSheet || !m_sequence->sheet)
        return;
    if (TAssetManager* manager = GetAssetManager())
        manager->DeferRelease(m_sequence->sheet);
    m_sequence->sheet.reset();
}

// Waits for this texture's own load but not for the atlas, since the definition alone gives the
// count. It is 0 when the definition could not be read.
int32_t TAnimatedTexture::GetFrameCount() const
{
    if (GetLoadState() == kNotLoaded)
        const_cast<TAnimatedTexture*>(this)->WaitUntilLoaded();
    return int32_t(m_sequence->frames.size());
}

void TAnimatedTexture::SetFrame(int32_t index)
{
    // A rejected index leaves the current frame unchanged. The value -1 passes both tests, but it
    // still reaches GetFrameCount and so may wait for the load.
    if (index < -1 || index >= GetFrameCount())
        return;
    m_sequence->currentFrame = index;
}

TPoint TAnimatedTexture::GetRegistrationPoint(int32_t index) const
{
    if (index < 0 || index >= GetFrameCount())
        return TPoint(0, 0);
    const TAnimFrame& f = m_sequence->frames[size_t(index)];
    return TPoint(f.regx, f.regy);
}

TRect TAnimatedTexture::GetFrameRect(int32_t index) const
{
    if (index < 0 || index >= GetFrameCount())
        return TRect(0, 0, 0, 0);
    const TAnimFrame& f = m_sequence->frames[size_t(index)];
    // Right and bottom are exclusive: x 10 and w 32 give the edges 10 and 42.
    return TRect(f.x, f.y, f.x + f.w, f.y + f.h);
}

TTexturePtr TAnimatedTexture::GetCurrentFrameTexture() const
{
    WaitForFrames();
    const int32_t current = m_sequence->currentFrame;
    // Two bounds are needed because frames is filled by the definition and frameTextures only
    // later by CollectFrameTextures.
    if (!HasFrame(current) || size_t(current) >= m_sequence->frameTextures.size())
        return nullptr;
    return m_sequence->frameTextures[size_t(current)];
}

TKeyFramedAnimationPtr TAnimatedTexture::GetTimeline(const TSharedString& name) const
{
    // This does not wait for the load; before the definition has been read there is nothing to
    // find.
    auto it = m_sequence->timelines.find(name);
    return it == m_sequence->timelines.end() ? nullptr : it->second;
}

void TAnimatedTexture::Draw(const TDrawParams& params)
{
    // Tested before the wait so that a hidden texture does not force a load.
    if (m_sequence->currentFrame == -1)
        return;
    WaitForFrames();
    // Read only after the wait, so that the index is checked against the frames the load produced.
    const int32_t current = m_sequence->currentFrame;
    if (!HasFrame(current) || size_t(current) >= m_sequence->frameTextures.size())
        return;
    const TTexturePtr& frameTexture = m_sequence->frameTextures[size_t(current)];
    if (!frameTexture)
        return;
    const TAnimFrame& frame = m_sequence->frames[size_t(current)];
    TDrawParams p(params);
    // A registration point brought by the caller wins. Otherwise the frame's own is used and the
    // flag set, so that the frame texture applies it.
    if (!(p.flags & kDrawRegistration))
    {
        p.flags |= kDrawRegistration;
        p.registration = TVec2(float(frame.regx), float(frame.regy));
    }
    if (frame.HasTransform())
    {
        const float* t = frame.transform;
        // The six numbers are an affine transform: t[0] to t[3] are the linear part, t[4] and t[5]
        // the offset, and the fixed 0, 0, 1 complete the matrix.
        const TMat3 f(t[0], t[1], 0.0f, t[2], t[3], 0.0f, t[4], t[5], 1.0f);
        TMat3::Multiply(p.transform, f, p.transform);
    }
    p.alpha *= frame.alpha;
    frameTexture->Draw(p);
}

void TAnimatedTexture::DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags)
{
    TDrawParams params(TVec2(x, y), alpha, scale, flags);
    params.transform.Rotate(angle);
    Draw(params);
}

// The sheet wins while it is held, so Lock, Clear and Save then work on the whole sheet rather
// than on one frame. Only the fallback waits for the frames.
TTexturePtr TAnimatedTexture::PixelSource() const
{
    if (m_sequence->sheet)
        return m_sequence->sheet;
    return GetCurrentFrameTexture();
}

void TAnimatedTexture::CopyRect(int32_t x, int32_t y, const TRect* source, const TTexturePtr& destination)
{
    // Takes the current frame's texture even while the sheet is held, unlike the calls that go
    // through PixelSource.
    if (TTexturePtr frame = GetCurrentFrameTexture())
        frame->CopyRect(x, y, source, destination);
}

bool TAnimatedTexture::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    if (TTexturePtr source = PixelSource())
        return source->Lock(pixels, pitch, mode);
    *pixels = nullptr;
    *pitch = 0;
    return false;
}

void TAnimatedTexture::Unlock()
{
    if (m_sequence->sheet)
        m_sequence->sheet->Unlock();
}

int32_t TAnimatedTexture::GetWidth() const
{
    const int32_t current = m_sequence->currentFrame;
    // GetFrameCount has to be asked first because it waits for the load; HasFrame only looks at
    // the frames already there.
    if (GetFrameCount() == 0 || !HasFrame(current))
        return 0;
    return m_sequence->frames[size_t(current)].w;
}

int32_t TAnimatedTexture::GetHeight() const
{
    const int32_t current = m_sequence->currentFrame;
    if (GetFrameCount() == 0 || !HasFrame(current))
        return 0;
    return m_sequence->frames[size_t(current)].h;
}

bool TAnimatedTexture::IsSlow() const
{
    return m_sequence->sheet && m_sequence->sheet->IsSlow();
}

bool TAnimatedTexture::IsRenderTarget() const
{
    return m_sequence->sheet && m_sequence->sheet->IsRenderTarget();
}

bool TAnimatedTexture::HasAlpha() const
{
    return m_sequence->sheet ? m_sequence->sheet->HasAlpha() : m_sequence->sheetAlpha;
}

void TAnimatedTexture::Clear()
{
    if (TTexturePtr source = PixelSource())
        source->Clear();
}

bool TAnimatedTexture::Save(const TSharedString& fileName, float quality)
{
    TTexturePtr source = PixelSource();
    return source && source->Save(fileName, quality);
}

bool TAnimatedTexture::GetUvRect(float* umin, float* vmin, float* du, float* dv, bool* rotated) const
{
    *umin = *vmin = 0.0f;
    *du = *dv = 1.0f;
    *rotated = false;
    return false;
}

std::shared_ptr<TAnimatedTexture> AsAnimatedTexture(const TTexturePtr& texture)
{
    // The kind test is what makes the static cast valid. A null texture gives null.
    if (texture && texture->IsKindOf(&TAnimatedTexture::ClassId))
        return std::static_pointer_cast<TAnimatedTexture>(texture);
    return nullptr;
}

std::shared_ptr<TAnimatedTexture> LoadAnimatedTexture(const TSharedString& name, bool loadNow)
{
    // A cached texture is returned as it stands, whatever loadNow says.
    if (TAssetManager* manager = GetAssetManager())
        if (std::shared_ptr<TAnimatedTexture> cached = AssetCast<TAnimatedTexture>(manager->FindAsset(name)))
            return cached;
    TSharedString mask;
    // Checked before Create, which would otherwise leave a texture cached under a name whose mask
    // cannot be found.
    if (OptionValue(OptionsOf(name), "mask=", &mask) && ResolveImageName(mask).IsEmpty())
        return nullptr;
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Create(name, loadNow);
    if (loadNow)
        texture->WaitForFrames();
    return texture;
}

void RegisterAnimationFactories()
{
    for (const char* extension : {"xml", "anm"})
        TAssetManager::RegisterFactory(extension,
                                       [](const TSharedString& name, bool loadNow) -> TAssetPtr
                                       { return LoadAnimatedTexture(name, loadNow); });
}
} // namespace TS50
