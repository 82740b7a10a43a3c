// One thread-local slot.
#pragma once

#include <memory>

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
    struct TKey;
    std::unique_ptr<TKey> m_key; // null when the system had no slot left
};
} // namespace TS50
