// A villager's small talk: its conversations found in the string tables by label, spoken bubble by bubble.
#pragma once

#include "core/base/sharedstring.h"

#include <vector>

// One line of a conversation and who speaks it.
struct TTalkLine
{
    bool byPlayer = false;
    TS50::TSharedString text;
};

// Labels are base + "_talk" + conversation + "_" + line + "_npc" or "_player", conversations counted from 1
// and lines from 0; the first missing conversation ends the list.
class TNPCTalk
{
public:
    explicit TNPCTalk(const TS50::TSharedString& npcName);
    virtual ~TNPCTalk() = default;

    bool HasConversations() const { return !m_conversations.empty(); }
    // Picks a conversation at random and shows its first line.
    void StartTalk();
    // Shows the next line (the world calls it again when that line's bubble closes), or ends the talk.
    virtual void SayNextLine();

    // The name without a leading "npc", lower-cased.
    static TS50::TSharedString MakeBase(const TS50::TSharedString& npcName);
    static TS50::TSharedString BuildTalkLabel(int conversation, int line, const TS50::TSharedString& base,
                                              bool byPlayer);

    const std::vector<std::vector<TTalkLine>>& GetConversations() const { return m_conversations; }
    int GetCurrent() const { return m_current; }
    int GetNext() const { return m_next; }

private:
    void SetNPCFacing(bool face) const;

    std::vector<std::vector<TTalkLine>> m_conversations;
    int m_current = 0;
    int m_next = 0;
    TS50::TSharedString m_npcName;
};
