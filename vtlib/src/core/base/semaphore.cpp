// The counting semaphore on the system semaphore.
#include "core/base/semaphore.h"

#include "core/base/formatstring.h"
#include "core/base/log.h"

#include <semaphore.h>

#include <cerrno>
#include <cstring>

namespace TS50
{
struct TVtSemaphore::TSystemSemaphore
{
    sem_t semaphore;
};

TVtSemaphore::TVtSemaphore() : m_semaphore(std::make_unique<TSystemSemaphore>())
{
    sem_init(&m_semaphore->semaphore, 0, 0);
}

TVtSemaphore::~TVtSemaphore()
{
    sem_destroy(&m_semaphore->semaphore);
}

bool TVtSemaphore::Release()
{
    int value = 0;
    if (sem_getvalue(&m_semaphore->semaphore, &value) == 0 && value >= kMaxCount)
        return false;
    return sem_post(&m_semaphore->semaphore) == 0;
}

int TVtSemaphore::WaitOnce()
{
    return sem_wait(&m_semaphore->semaphore) == 0 ? 0 : errno;
}

bool TVtSemaphore::Acquire()
{
    while (true)
    {
        const int error = WaitOnce();
        if (error == 0)
            return true;
        // A signal only interrupts the wait; nothing went wrong.
        if (error == EINTR)
            continue;
        char buffer[256];
        const char* text = strerror_r(error, buffer, sizeof buffer);
        LogMessage(
            FormatString("Acquire error # %d: %s", static_cast<unsigned long>(error), TSharedString(text)));
        return false;
    }
}
} // namespace TS50
