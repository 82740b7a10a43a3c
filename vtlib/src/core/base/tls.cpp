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

// The first slots live in a plain array, which has no destructor: the main thread's thread-locals end
// before the static objects do, and a static object's end may still lock a mutex, which reads the thread
// number slot. Later slots go into a vector of the thread's own.
constexpr size_t kFixedSlots = 16;
thread_local void* t_fixedValues[kFixedSlots] = {};

// The calling thread's values beyond the fixed ones, by slot number less kFixedSlots.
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
    if (m_slot < kFixedSlots)
    {
        t_fixedValues[m_slot] = value;
        return;
    }
    std::vector<void*>& values = ThreadValues();
    const size_t index = m_slot - kFixedSlots;
    if (index >= values.size())
        values.resize(index + 1, nullptr);
    values[index] = value;
}

void* TVtTLS::GetValue() const
{
    if (m_slot < kFixedSlots)
        return t_fixedValues[m_slot];
    const std::vector<void*>& values = ThreadValues();
    const size_t index = m_slot - kFixedSlots;
    return index < values.size() ? values[index] : nullptr;
}
} // namespace TS50
