#include "core/base/tls.h"

namespace TS50
{
TVtTLS::TVtTLS()
{
    m_valid = pthread_key_create(&m_key, nullptr) == 0;
}

TVtTLS::~TVtTLS()
{
    if (m_valid)
        pthread_key_delete(m_key);
}

void TVtTLS::SetValue(void* value)
{
    if (m_valid)
        pthread_setspecific(m_key, value);
}

void* TVtTLS::GetValue() const
{
    return m_valid ? pthread_getspecific(m_key) : nullptr;
}
} // namespace TS50
