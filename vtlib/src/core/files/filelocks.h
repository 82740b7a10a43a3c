// The locks of the file layer, in their only order.
#pragma once

#include "core/base/mutex.h"

namespace TS50
{
// The locks of the file layer, in their only order: the index lock (recursive), then the hide-list lock
// or the archive lock.
TMutex& GetIndexMutex();
TMutex& GetHideListMutex();
TMutex& GetArchiveMutex();

// Holds a lock for a scope without time-out.
using TFileLockScope = TMutexLock;
} // namespace TS50
