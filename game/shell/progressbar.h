// The in-game medal progress bar: a meter towards the next progress medal, that medal's picture and the count
// of chores done.
#pragma once

#include "core/window/window.h"

namespace TS50
{
class TImage;
class TText;
} // namespace TS50
class TMeterWindow;
class TRolloverWindow;

// Window type "ProgressBar". Its children, found by name anywhere below it and used only when of the right
// class: "progressmeter" (MeterWindow), "progresstext" (Text), "progressicon" (Bitmap) and
// "progressiconrollover" (RolloverWindow). Style key "meterspeed": full sweeps of the meter per second (1.0).
class TProgressBar : public TS50::TWindow
{
public:
    static TS50::TWindow* Create();
    static TS50::TClassId ClassId();

    TProgressBar() = default;
    ~TProgressBar() override = default;

    const char* GetClassName() const override { return "TProgressBar"; }
    bool IsKindOf(TS50::TClassId id) const override;
    void PostChildrenInit(TS50::TWindowStyle& style) override;

    // Moves the meter towards the progress of the current medal (at once without animate) and rewrites the
    // text.
    void Refresh(unsigned elapsedMs, bool animate);
    // Shows the picture and the hover text of the current medal.
    void RefreshMedal();
    // The index of the first progress medal not won yet; the medal count when all are won.
    int GetCurrentMedal() const;

    TMeterWindow* GetMeter() const { return m_meter; }
    float GetMeterSpeed() const { return m_meterSpeed; }

private:
    void AnimateMeter(float target, unsigned elapsedMs, bool animate);

    TMeterWindow* m_meter = nullptr;
    TS50::TText* m_text = nullptr;
    TS50::TImage* m_icon = nullptr;
    TRolloverWindow* m_iconRollover = nullptr;
    float m_meterSpeed = 1.0f;
    int m_currentMedal = 0;
    // The medal whose picture shows; behind the current medal while the meter sweeps on to full.
    int m_shownMedal = 0;
};
