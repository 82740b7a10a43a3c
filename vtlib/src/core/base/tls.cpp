// The thread-local slot on the standard thread-local storage.
#include "core/base/tls.h"

#include <atomic>
#include <vector>

namespace TS50
{
namespace
{
// Slot numbers are never reused, so a new slot never sees a value stored in an old one.
std::atomic<size_t> g_nextSlot{0};

// The calling thread's values, by slot number.
std::vector<void*>& ThreadValues()
{
    thread_local std::vector<void*> values;
    return values;
}
} // namespace

TVtTLS::TVtTLS() : m_slot(g_nextSlot.fetch_add(1)) {}

TVtTLS::~TVtTLS() = default;

void TVtTLS::SetValue(void* value)
{
    std::vector<void*>& values = ThreadValues();
    if (m_slot >= values.size())
        values.resize(m_slot + 1, nullptr);
    values[m_slot] = value;
}

void* TVtTLS::GetValue() const
{
    const std::vector<void*>& values = ThreadValues();
    return m_slot < values.size() ? values[m_slot] : nullptr;
}
} // namespace TS50
