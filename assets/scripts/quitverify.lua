-- Run when the game window is asked to close: saves what is queued and quits.
CommitQueuedSaves()
PostMessage( CreateNamedMessage( kQuitNow, "" ) )
