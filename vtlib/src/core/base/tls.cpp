// The thread-local slot on the system's thread keys.
#include "core/base/tls.h"

#include <pthread.h>

namespace TS50
{
struct TVtTLS::TKey
{
    pthread_key_t key;
};

TVtTLS::TVtTLS()
{
    auto key = std::make_unique<TKey>();
    if (pthread_key_create(&key->key, nullptr) == 0)
        m_key = std::move(key);
}

TVtTLS::~TVtTLS()
{
    if (m_key)
        pthread_key_delete(m_key->key);
}

void TVtTLS::SetValue(void* value)
{
    if (m_key)
        pthread_setspecific(m_key->key, value);
}

void* TVtTLS::GetValue() const
{
    return m_key ? pthread_getspecific(m_key->key) : nullptr;
}
} // namespace TS50
