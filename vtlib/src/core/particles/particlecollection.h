// The particles of one system: one block of floats cut into equal slots, with live and free slot lists.
#pragma once

#include <cstddef>
#include <list>

namespace TS50
{
// Slots move between the two lists by relinking, so creating and removing particles never allocates.
using TParticleList = std::list<float*>;

class TParticleCollection
{
public:
    TParticleCollection() = default;
    virtual ~TParticleCollection();
    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // count slots of floatsPerParticle floats over the given storage (kept by the caller) or over storage
    // of its own; every slot is free, the first created particle takes the last slot.
    void Resize(int count, int floatsPerParticle, float* storage);
    void Reset();

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    int GetStride() const { return m_stride; }
    bool HasFree() const { return !m_free.empty(); }

    // Moves the front free slot to the front of the live list; null when none is free.
    float* Create();
    // Returns a live slot to the front of the free list.
    void Remove(TParticleList::iterator position);

    const TParticleList& GetLive() const { return m_live; }
    TParticleList& GetLive() { return m_live; }
    const TParticleList& GetFree() const { return m_free; }

private:
    float* m_storage = nullptr;
    int m_capacity = 0;
    int m_stride = 0;
    bool m_external = false;
    TParticleList m_live;
    TParticleList m_free;
    int m_count = 0;
};
} // namespace TS50
