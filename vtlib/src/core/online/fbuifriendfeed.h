// TFBUI_FriendFeed ("FBUI_FriendFeed"): a rotating, fading window of friends' recent posts.
#pragma once

#include "core/online/facebookphotopost.h"
#include "core/render/texture.h"
#include "core/window/window.h"

#include <memory>

namespace TS50
{
class TSimpleHttp;
class TText;
} // namespace TS50

namespace TSFacebook
{
class TFBUI_FriendFeed : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TClassId ClassId();
    const char* GetClassName() const override { return "TFBUI_FriendFeed"; }
    bool IsKindOf(TClassId id) const override;
    bool IsInstanceOf(TClassId id) const override { return IsKindOf(id); }
    TFBUI_FriendFeed();
    ~TFBUI_FriendFeed() override;

    // Style: "picx", "picy", "picwidth", "picheight", "fanpageid", "maxfeeds", "nametruncatelines",
    // "titletruncatelines", "commenttruncatelines", "timer", "fadetime".
    void PostChildrenInit(TS50::TWindowStyle& style) override;
    bool OnTimer() override;
    void PostDraw() override;

    void Start();
    void Stop();
    int NumFriends();

    // Shows the text in the window cut to its leading words and "..." so that it fits in the lines.
    static void SetTextLimited(TS50::TText* window, const TSharedString& text, int lines);

    bool IsStarted() const { return m_started; }
    int GetCurrent() const { return m_current; }
    float GetAlpha() const { return m_alpha; }
    const TS50::TTexturePtr& GetPicture() const { return m_picture; }
    const std::shared_ptr<TFBR_FriendFeed>& GetRequest() const { return m_request; }
    bool IsDownloading() const { return m_download != nullptr; }

private:
    void ShowNext();
    void UpdateFade();
    TS50::TText* FindText(const char* name);

    std::shared_ptr<TFBR_FriendFeed> m_request;
    bool m_started = false;
    int m_current = -1;
    TS50::TTexturePtr m_picture;
    float m_picX = 0, m_picY = 0, m_picWidth = 0, m_picHeight = 0;
    std::unique_ptr<TS50::TSimpleHttp> m_download;
    TSharedString m_fanPageId;
    int m_maxFeeds = 0;
    int m_nameLines = 0, m_titleLines = 0, m_commentLines = 0;
    unsigned m_lastTick = 0;
    unsigned m_remaining = 0;
    unsigned m_itemTime = 0;
    unsigned m_fadeTime = 0;
    float m_alpha = 1.0f;
};
} // namespace TSFacebook
