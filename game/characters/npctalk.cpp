// A villager's small talk: scanning the string tables for its conversations and speaking them line by line.
#include "characters/npctalk.h"

#include "characters/characterlink.h"
#include "characters/npc.h"
#include "characters/npcmanager.h"
#include "common/gameutils.h"
#include "core/app/engineapp.h"
#include "core/files/stringtable.h"

#include <cstring>

using namespace TS50;

namespace
{
// The string table marks a missing label with a text beginning "#".
bool LookUp(TStringTable& strings, const TSharedString& label, TSharedString& text)
{
    text = strings.GetString(label);
    // An empty text counts as found, so a blank line does not end its conversation.
    return text.IsEmpty() || text.CStr()[0] != '#';
}

// The line's text, the villager's label winning over the player's; false when neither exists.
bool FindLine(TStringTable& strings, int conversation, int line, const TSharedString& base, TTalkLine& out)
{
    if (LookUp(strings, TNPCTalk::BuildTalkLabel(conversation, line, base, false), out.text))
    {
        out.byPlayer = false;
        return true;
    }
    if (LookUp(strings, TNPCTalk::BuildTalkLabel(conversation, line, base, true), out.text))
    {
        out.byPlayer = true;
        return true;
    }
    return false;
}
} // namespace

// Only a lower-case prefix is cut: "npcBaker" gives "baker", but "NPCBaker" gives "npcbaker".
TSharedString TNPCTalk::MakeBase(const TSharedString& npcName)
{
    TSharedString base = std::strncmp(npcName.CStr(), "npc", 3) == 0 ? npcName.Substring(3) : npcName;
    base.MakeLower();
    return base;
}

TSharedString TNPCTalk::BuildTalkLabel(int conversation, int line, const TSharedString& base, bool byPlayer)
{
    return base + TSharedString::Printf("_talk%d_%d_%s", conversation, line, byPlayer ? "player" : "npc");
}

// Reads all conversations once. Without a string table the list stays empty, and StartTalk then
// only ends the facing.
TNPCTalk::TNPCTalk(const TSharedString& npcName) : m_npcName(npcName)
{
    TEngineApp* app = TEngineApp::Get();
    TStringTable* strings = app ? app->GetStringTable() : nullptr;
    if (!strings)
        return;
    // Probing for labels that do not exist is expected here, so the table does not log them.
    const bool wasQuiet = strings->SetQuiet(true);
    const TSharedString base = MakeBase(npcName);
    for (int conversation = 1;; ++conversation)
    {
        TTalkLine line;
        if (!FindLine(*strings, conversation, 0, base, line))
            break;
        m_conversations.emplace_back();
        for (int l = 1;; ++l)
        {
            m_conversations.back().push_back(line);
            if (!FindLine(*strings, conversation, l, base, line))
                break;
        }
    }
    // Restores the earlier setting rather than plain false, in case the table was already quiet.
    strings->SetQuiet(wasQuiet);
}

// Finds the villager by name each time instead of keeping a pointer, so a talk that outlasts him
// does nothing here.
void TNPCTalk::SetNPCFacing(bool face) const
{
    ICharacterLink* link = GetCharacterLink();
    TNPCManager* npcs = link ? link->GetNPCManager() : nullptr;
    if (TNPC* npc = npcs ? npcs->GetNPC(m_npcName) : nullptr)
        npc->SetFacePlayer(face);
}

void TNPCTalk::StartTalk()
{
    m_next = 0;
    // Leaves before the random pick, which needs at least one conversation to choose from.
    if (m_conversations.empty())
    {
        SetNPCFacing(false);
        return;
    }
    m_current = static_cast<int>(RandomBelow(static_cast<uint32_t>(m_conversations.size())));
    SayNextLine();
}

void TNPCTalk::SayNextLine()
{
    const bool valid = m_current >= 0 && m_current < static_cast<int>(m_conversations.size());
    if (!valid || m_next >= static_cast<int>(m_conversations[static_cast<size_t>(m_current)].size()))
    {
        SetNPCFacing(false);
        return;
    }
    const TTalkLine& line = m_conversations[static_cast<size_t>(m_current)][static_cast<size_t>(m_next)];
    // Advanced before the bubble opens, so the next call, made through the pointer handed over
    // below, finds the following line. This object must therefore live as long as the bubble may
    // call it.
    ++m_next;
    if (ICharacterLink* link = GetCharacterLink())
        link->OpenTalkSpeechBubble(line.byPlayer ? TSharedString("player") : m_npcName, m_npcName, line.text,
                                   this);
    SetNPCFacing(true);
}
