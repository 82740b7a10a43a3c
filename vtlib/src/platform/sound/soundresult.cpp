/*
 * Translates sound result codes into a symbolic name and a one-sentence description. Both lookups
 * search one table through the same linear helper, so name and description come from the same row.
 * A code without a row gets fixed fallback text, and callers receive no null. The strings are
 * literals that live as long as the program and must not be freed.
 */
#include "platform/sound/sounddevice.h"

namespace TS50
{
namespace
{
struct TResultText
{
    TSoundResult result;
    const char* name;
    const char* description;
};

// A new code needs a row here, or both lookups report it as unknown.
const TResultText kResultTexts[] = {
    {kSoundOk, "SOUND_OK", "The call succeeded."},
    {kSoundErrGeneric, "SOUND_E_FAIL", "The call failed for an unknown reason."},
    {kSoundErrInvalidParam, "SOUND_E_INVALIDPARAM", "An invalid parameter was passed to the call."},
    {kSoundErrInvalidCall, "SOUND_E_INVALIDCALL", "The call is not valid for this object or in its state."},
    {kSoundErrOutOfMemory, "SOUND_E_OUTOFMEMORY", "There is not enough memory for the call."},
    {kSoundErrBadFormat, "SOUND_E_BADFORMAT", "The wave format is not supported."},
    {kSoundErrControlUnavailable, "SOUND_E_CONTROLUNAVAIL", "The buffer was not created with this control."},
    {kSoundErrNoDriver, "SOUND_E_NODRIVER", "No sound output is available."},
    {kSoundErrNoDevice, "SOUND_E_NODEVICE", "The sound device has been released."},
    {kSoundErrFile, "SOUND_E_FILE", "The sound file could not be written."},
};

const TResultText* Find(TSoundResult result)
{
    for (const TResultText& text : kResultTexts)
        if (text.result == result)
            return &text;
    return nullptr;
}
} // namespace

const char* GetSoundResultName(TSoundResult result)
{
    const TResultText* text = Find(result);
    return text ? text->name : "SOUND_E_UNKNOWN";
}

const char* GetSoundResultDescription(TSoundResult result)
{
    const TResultText* text = Find(result);
    return text ? text->description : "An unknown sound result code.";
}
} // namespace TS50
