// Slot bookkeeping of a particle system's storage.
#include "core/particles/particlecollection.h"

namespace TS50
{
// Hands out slots of one float block through two pointer lists. Resize makes every slot free;
// Create and Remove relink nodes between free and live and keep the count in step. Only a block
// allocated here is deleted.
TParticleCollection::~TParticleCollection()
{
    Reset();
}

void TParticleCollection::Resize(int count, int floatsPerParticle, float* storage)
{
    if (m_storage && !m_external)
        delete[] m_storage;
    m_storage = nullptr;
    m_live.clear();
    m_free.clear();
    if (count < 0)
        count = 0;
    if (floatsPerParticle < 0)
        floatsPerParticle = 0;
    m_stride = floatsPerParticle * 4;
    m_external = storage != nullptr;
    // The extra float keeps the block non-empty for a zero count; the parentheses zero it.
    m_storage = storage ? storage : new float[static_cast<size_t>(count) * floatsPerParticle + 1]();
    m_capacity = count;
    // Pushing to the front reverses the order: three slots end up as 2, 1, 0.
    for (int i = 0; i < count; ++i)
        m_free.push_front(m_storage + static_cast<size_t>(i) * floatsPerParticle);
    m_count = 0;
}

void TParticleCollection::Reset()
{
    if (m_storage && !m_external)
        delete[] m_storage;
    m_storage = nullptr;
    m_external = false;
    m_capacity = 0;
    m_stride = 0;
    m_count = 0;
    m_live.clear();
    m_free.clear();
}

float* TParticleCollection::Create()
{
    if (m_free.empty())
        return nullptr;
    m_live.splice(m_live.begin(), m_free, m_free.begin());
    ++m_count;
    return m_live.front();
}

void TParticleCollection::Remove(TParticleList::iterator position)
{
    m_free.splice(m_free.begin(), m_live, position);
    --m_count;
}
} // namespace TS50
