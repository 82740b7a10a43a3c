// A villager's record: its tastes as the player reads them.
#include "characters/npcinfo.h"

#include "core/app/engineapp.h"
#include "core/files/stringtable.h"

using namespace TS50;

namespace
{
// Builds the readable list of a villager's likes or dislikes by looking up each key in stored
// order and putting the separator between two texts, so a single key shows no separator and an
// empty list or missing string table gives an empty text.
TSharedString JoinTexts(const std::vector<TSharedString>& keys)
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    if (keys.empty() || !strings)
        return TSharedString();
    const TSharedString separator = strings->GetString("likes_separator");
    TSharedString text;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        if (i > 0)
            text.Append(separator);
        text.Append(strings->GetString(keys[i]));
    }
    return text;
}
} // namespace

TSharedString TNPCInfo::GetLikesText() const
{
    return JoinTexts(likes);
}

TSharedString TNPCInfo::GetDislikesText() const
{
    return JoinTexts(dislikes);
}
