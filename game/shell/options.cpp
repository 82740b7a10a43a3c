// The options dialog: live volume sliders, the mute and full-screen switches and "SaveVolumes".
#include "shell/options.h"

#include "common/commonkeys.h"
#include "common/scriptstate.h"
#include "common/usersettings.h"
#include "core/script/luabind.h"
#include "core/sound/soundmanager.h"
#include "core/window/button.h"
#include "core/window/message.h"
#include "core/window/slider.h"

using namespace TS50;

namespace
{
// These names serve both to find the children and to recognise the sender in OnMessage, so they
// must match the slider names in the dialog script.
constexpr const char* kSoundSlider = "sfxlevelslider";
constexpr const char* kMusicSlider = "musiclevelslider";
// On the stored scale of 0 to 1000, so a user without a saved level starts with the slider at
// 0.75.
constexpr int kDefaultLevel = 750;
} // namespace

TOptions::TOptions()
{
    // Bound before any child exists, which works because SaveVolumes looks the sliders up when it
    // is called.
    RegisterLuaApi();
}

TWindow* TOptions::Create()
{
    return new TOptions();
}

TClassId TOptions::ClassId()
{
    return MakeClassId(&TOptions::Create);
}

const char* TOptions::GetClassName() const
{
    return "TOptions";
}

bool TOptions::IsKindOf(TClassId id) const
{
    return id == ClassId() || TWindow::IsKindOf(id);
}

void TOptions::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    TUserSettings* settings = TUserSettings::Get();
    // Each control is optional: a missing child, or one of another type, is skipped. Without
    // settings both toggles show as off.
    if (TButton* fullScreen = WindowCast<TButton>(FindChild("fullscreen")))
        fullScreen->SetToggleState(settings && settings->IsFullScreen());
    // Only a stored value of exactly 1 shows as muted; an absent one reads as 0.
    if (TButton* mute = WindowCast<TButton>(FindChild("mutebox")))
        mute->SetToggleState(settings && settings->GetIntPreference(commonkeys::kSoundOff, 0) == 1);
    // Not quiet: each slider's message sets its group's volume through OnMessage.
    const int sound =
        settings ? settings->GetIntPreference(commonkeys::kSoundLevel, kDefaultLevel) : kDefaultLevel;
    const int music =
        settings ? settings->GetIntPreference(commonkeys::kMusicLevel, kDefaultLevel) : kDefaultLevel;
    // Levels are stored as whole thousandths, so 750 puts the slider at 0.75. SaveVolumes
    // multiplies by the same 1000, and the two factors must stay equal.
    if (TSlider* slider = WindowCast<TSlider>(FindChild(kSoundSlider)))
        slider->SetValue(sound / 1000.0f, false);
    if (TSlider* slider = WindowCast<TSlider>(FindChild(kMusicSlider)))
        slider->SetValue(music / 1000.0f, false);
}

bool TOptions::OnMessage(TMessage* message)
{
    if (!message || message->GetType() != kMsgSliderValChanged)
        return false;
    const TSharedString& name = message->GetText();
    int group;
    if (name == kSoundSlider)
        group = 0;
    else if (name == kMusicSlider)
        group = 1;
    else
        return false;
    // The message supplies only the name; the level is read from the slider itself. If the child
    // is missing or is no slider, the message is left unhandled and the volume unchanged.
    TSlider* slider = WindowCast<TSlider>(FindChild(name));
    if (!slider)
        return false;
    // Without a sound manager no volume is set, yet the message still counts as handled.
    if (TSoundManager* sounds = GetSoundManager())
        sounds->SetGroupVolume(group, slider->GetValue());
    return true;
}

void TOptions::SaveVolumes()
{
    TUserSettings* settings = TUserSettings::Get();
    if (!settings)
        return;
    // The cast drops the fraction, so 0.7509 is stored as 750. A missing slider leaves its stored
    // level as it was.
    if (TSlider* slider = WindowCast<TSlider>(FindChild(kSoundSlider)))
        settings->SetIntPreference(commonkeys::kSoundLevel, static_cast<int>(slider->GetValue() * 1000.0f),
                                   true);
    if (TSlider* slider = WindowCast<TSlider>(FindChild(kMusicSlider)))
    {
        settings->SetIntPreference(commonkeys::kMusicLevel, static_cast<int>(slider->GetValue() * 1000.0f),
                                   true);
        // Comes last, when both levels have been stored; a dialog without the music slider skips
        // it.
        settings->WriteFlashVolume();
    }
}
