#pragma once

#include <pthread.h>

namespace TS50
{
// One thread-local slot: every thread sees its own value, null until it stores one.
class TVtTLS
{
public:
    TVtTLS();
    virtual ~TVtTLS();
    TVtTLS(const TVtTLS&) = delete;
    TVtTLS& operator=(const TVtTLS&) = delete;

    void SetValue(void* value);
    void* GetValue() const;

private:
    pthread_key_t m_key;
    bool m_valid = false;
};
} // namespace TS50
