// Stand-in of the quest scripts and the reward scene until the quests land.
#pragma once

#include "core/base/sharedstring.h"
#include "quests/questsfake.h"

// One running quest waiting on a speech bubble.
class TQuestScript
{
public:
    virtual ~TQuestScript() = default;
    // The bubble it waited on closed.
    virtual void ContinueAfterSpeech() { m_finished = true; }
    bool IsFinished() const { return m_finished; }

private:
    bool m_finished = false;
};

// The reward scene: closed (not showing) unless a test opens it.
class TRewardScene
{
public:
    void Update(unsigned dtMs) { (void)dtMs; }
    bool IsShowing() const { return m_showing; }
    void SetShowing(bool showing) { m_showing = showing; }

private:
    bool m_showing = false;
};

// Marks a tutorial done: preference "tutorial_" + name = 1, and "++TutorialsSkipped" when skipped.
void MarkDone(const TS50::TSharedString& tutorial, bool skipped, bool silent);
