// The hover-text service: a bubble that fades in beside the object under the mouse, plus pinned bubbles.
#pragma once

#include "common/clickable.h"
#include "common/textbubble.h"
#include "core/base/color.h"
#include "core/base/sharedstring.h"
#include "core/base/task.h"
#include "core/base/vector.h"
#include "core/render/sprite.h"

#include <list>
#include <memory>

namespace TS34
{
class TXmlNode;
}

// Parses "config/textsettings.xml" into root and answers its "textsettings" element, or none.
const TS34::TXmlNode* ParseTextSettings(TS34::TXmlNode& root);

// One bubble being shown: three styles (0 normal, 1 refusal, 2 wide) and the fade of the one in use.
class TRolloverEntry
{
public:
    TRolloverEntry(const TS50::TSharedString& fontPath, int fontSize, const TS50::TColor& colour,
                   const TS50::TSharedString& noFontPath, int noFontSize, const TS50::TColor& noColour,
                   bool keepOnScreen);

    std::unique_ptr<TTextBubble> bubbles[3];
    TS50::TVec2 position;
    int bubbleIndex = 0;
    unsigned elapsed = 0;
    TRolloverInfo info;
    bool screenSpace = false;
    bool keepOnScreen = false;
    // Not owned: owners hide themselves when destroyed.
    IClickable* owner = nullptr;
    bool shown = false;
    float fade = 0.0f;
    TS50::TSprite::TSpritePtr icon;
    int holdCount = -1;

    TTextBubble* GetBubble() const;
};

class TRollover;

// Advances the rollover every 16 ms on the application's task list, whatever modal window is on top.
class TRolloverUpdate : public TS50::TAnimTask
{
public:
    explicit TRolloverUpdate(TRollover* rollover);
    bool Animate() override;

private:
    TRollover* m_rollover;
    unsigned m_previous = 0;
    bool m_started = false;
};

// The current bubble goes to the clickable object that claims it with Show on each mouse move; Release
// (on every move) and Update hide it once nobody claims it. Pinned bubbles stay until their owner removes
// them. Owners are raw pointers: a destroyed owner must call Hide and RemovePinnedFor.
class TRollover
{
public:
    // settings: the "textsettings" element, or none for the defaults.
    explicit TRollover(const TS34::TXmlNode* settings);
    virtual ~TRollover();
    TRollover(const TRollover&) = delete;
    TRollover& operator=(const TRollover&) = delete;

    void Show(IClickable* owner);
    void Hide(IClickable* owner);
    bool IsShownFor(IClickable* owner) const;
    void Release();
    void AddPinned(IClickable* owner);
    void RemovePinnedFor(IClickable* owner);
    void Update(unsigned elapsedMs);
    virtual void Draw();

    const TRolloverEntry& GetCurrent() const { return *m_current; }
    const std::list<std::unique_ptr<TRolloverEntry>>& GetPinned() const { return m_pinned; }
    TRolloverUpdate* GetUpdateTask() const { return m_task; }
    int GetDelay() const { return m_delay; }
    const TS50::TSharedString& GetFontPath() const { return m_fontPath; }
    int GetFontSize() const { return m_fontSize; }
    const TS50::TColor& GetColour() const { return m_colour; }
    const TS50::TSharedString& GetNoFontPath() const { return m_noFontPath; }
    int GetNoFontSize() const { return m_noFontSize; }
    const TS50::TColor& GetNoColour() const { return m_noColour; }

    // The fade-in time without a "delay" setting: the bubble shows at once.
    static constexpr int kDefaultDelay = 0;

private:
    std::unique_ptr<TRolloverEntry> MakeEntry() const;
    void Refresh(TRolloverEntry& entry, unsigned elapsedMs);
    void DrawEntry(const TRolloverEntry& entry) const;

    TRolloverUpdate* m_task = nullptr;
    std::unique_ptr<TRolloverEntry> m_current;
    std::list<std::unique_ptr<TRolloverEntry>> m_pinned;
    int m_delay = kDefaultDelay;
    TS50::TSharedString m_fontPath;
    int m_fontSize = 10;
    TS50::TColor m_colour{0.0f, 0.0f, 0.0f, 1.0f};
    TS50::TSharedString m_noFontPath;
    int m_noFontSize = 10;
    TS50::TColor m_noColour{0.0f, 0.0f, 0.0f, 1.0f};
};
