// One thread-local slot.
#pragma once

#include <cstddef>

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
    size_t m_slot; // this slot's place in every thread's values
};
} // namespace TS50
