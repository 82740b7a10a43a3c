// TFBUI_Image ("FBUI_Image"): downloads a picture from a web address and draws it over the whole window.
#pragma once

#include "core/base/task.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <memory>

namespace TS50
{
class IApplication;
class TSimpleHttp;
} // namespace TS50

namespace TSFacebook
{
using TS50::TClassId;
using TS50::TSharedString;

class TFBUI_Image;

// Starts the picture over after a device reset.
class TFBUI_ImageRefreshListener : public TS50::TTask
{
public:
    explicit TFBUI_ImageRefreshListener(TFBUI_Image* window) : m_window(window) {}
    bool Run() override;

private:
    TFBUI_Image* m_window;
};

// Image windows download one at a time: the one whose timer finds the slot free goes next.
class TFBUI_Image : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TClassId ClassId();
    const char* GetClassName() const override { return "TFBUI_Image"; }
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    ~TFBUI_Image() override;

    // Style: "url".
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnTimer() override;
    void Draw() override;
    void Refresh();

    const TS50::TTexturePtr& GetPicture() const { return m_texture; }
    const TSharedString& GetUrl() const { return m_url; }
    bool IsDownloadActive() const;
    // The number the next downloaded file gets.
    static int GetImageCounter();

private:
    void DropDownload();

    std::unique_ptr<TS50::TSimpleHttp> m_http;
    TSharedString m_url;
    TFBUI_ImageRefreshListener* m_refreshListener = nullptr; // owned by the application's list once there
    TS50::IApplication* m_listenerApp = nullptr;
    TS50::TTexturePtr m_texture;
};

// A picture a download left in a user file, read at once so that the file can go right after.
TS50::TTexturePtr LoadDownloadedPicture(const TSharedString& file);
} // namespace TSFacebook
