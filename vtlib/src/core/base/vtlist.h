// The engine's list container and the order its Sort uses.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace TS50
{
// The order TVtList::Sort uses. Shared pointers compare by their ownership record, plain pointers by
// address, other types by their own less-than. A type without a less-than cannot be sorted (Sort answers
// false). An element type with an order of its own (sprites by layer) specialises this template before
// the first list of it is made.
template <class T> struct TVtListLess
{
private:
    template <class U>
    static auto Probe(int) -> decltype(std::declval<const U&>() < std::declval<const U&>(), std::true_type());
    template <class U> static std::false_type Probe(...);

public:
    static constexpr bool kOrdered = decltype(Probe<T>(0))::value;

    bool operator()(const T& a, const T& b) const
    {
        if constexpr (kOrdered)
            return a < b;
        else
            return false;
    }
};

template <class U> struct TVtListLess<std::shared_ptr<U>>
{
    static constexpr bool kOrdered = true;
    bool operator()(const std::shared_ptr<U>& a, const std::shared_ptr<U>& b) const
    {
        return a.owner_before(b);
    }
};

template <class U> struct TVtListLess<U*>
{
    static constexpr bool kOrdered = true;
    bool operator()(U* a, U* b) const { return std::less<U*>()(a, b); }
};

// The engine's list interface: an ordered sequence reached only through virtual operations, walked with
// heap-allocated polymorphic iterators, so that code walking window or sprite children does not care
// whether the storage is linked or an array. Elements are held by value.
template <class T> class TVtList
{
public:
    // One position in one list. Made on the heap by the list (Begin, End, ...) or by Clone; the caller owns
    // it, usually by holding it in an Iterator.
    class TIteratorData
    {
    public:
        virtual void Clone(TIteratorData** out) const = 0;
        virtual ~TIteratorData() = default;
        virtual const T* Get() const = 0;
        virtual T* Get() = 0;
        virtual void Next() = 0;
        virtual void Prev() = 0;
        // True when other is an iterator of the same kind at the same position of the same list.
        virtual bool Equals(const TIteratorData* other) const = 0;

    protected:
        // Whether two iterators are of one class. A walk compares with the end on every step, so the common
        // case of one type_info object is tested before the full comparison.
        static bool SameKind(const TIteratorData* a, const TIteratorData* b)
        {
            if (!a || !b)
                return false;
            const std::type_info& ta = typeid(*a);
            const std::type_info& tb = typeid(*b);
            return &ta == &tb || ta == tb;
        }
    };

    // Owns one heap iterator. Copies clone it, so a copy moves on its own.
    class Iterator
    {
    public:
        Iterator() : m_data(nullptr) {}
        explicit Iterator(TIteratorData* owned) : m_data(owned) {}
        Iterator(const Iterator& other) : m_data(nullptr)
        {
            if (other.m_data)
                other.m_data->Clone(&m_data);
        }
        Iterator(Iterator&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
        ~Iterator() { delete m_data; }

        Iterator& operator=(const Iterator& other)
        {
            if (this != &other)
            {
                delete m_data;
                m_data = nullptr;
                if (other.m_data)
                    other.m_data->Clone(&m_data);
            }
            return *this;
        }
        Iterator& operator=(Iterator&& other) noexcept
        {
            std::swap(m_data, other.m_data);
            return *this;
        }

        // Frees the held iterator and hands out the slot for a list to fill: list.Begin(it.Out()).
        TIteratorData** Out()
        {
            delete m_data;
            m_data = nullptr;
            return &m_data;
        }
        // The held iterator, for Insert and Erase; the holder keeps it.
        TIteratorData* Data() const { return m_data; }

        T& operator*() const { return *m_data->Get(); }
        T* operator->() const { return m_data->Get(); }
        Iterator& operator++()
        {
            m_data->Next();
            return *this;
        }
        bool operator==(const Iterator& other) const
        {
            if (!m_data || !other.m_data)
                return m_data == other.m_data;
            return m_data->Equals(other.m_data);
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        TIteratorData* m_data;
    };

    // Both need a non-empty list.
    virtual T& Front()
    {
        Iterator it;
        Begin(it.Out());
        return *it;
    }
    virtual T& Back()
    {
        Iterator it;
        End(it.Out());
        it.Data()->Prev();
        return *it;
    }

    // Each hands out a new heap iterator. A reverse iterator's element is the one before its stored position.
    virtual void Begin(TIteratorData** out) const = 0;
    virtual void Begin(TIteratorData** out) = 0;
    virtual void End(TIteratorData** out) const = 0;
    virtual void End(TIteratorData** out) = 0;
    virtual void RBegin(TIteratorData** out) const = 0;
    virtual void RBegin(TIteratorData** out) = 0;
    virtual void REnd(TIteratorData** out) const = 0;
    virtual void REnd(TIteratorData** out) = 0;

    // A copy of value before the iterator's position. The iterator is neither freed nor moved. An iterator
    // of another list is refused (false).
    virtual bool Insert(TIteratorData* position, const T& value) = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool PushBack(const T& value) = 0;
    virtual bool PushFront(const T& value) = 0;
    // Nothing happens on an empty list.
    virtual bool PopBack() = 0;
    virtual bool PopFront() = 0;
    // Removes the element the iterator stands at, which leaves that iterator invalid. An iterator of another
    // list, or one at the end, is refused (false).
    virtual bool Erase(TIteratorData* position) = 0;
    virtual bool Clear() = 0;
    // Stable, by TVtListLess<T>.
    virtual bool Sort() = 0;

    // Copies every element of other to the end, in order; false when a PushBack is refused. Appending a list
    // to itself doubles it.
    virtual bool Append(const TVtList& other)
    {
        Iterator it;
        other.Begin(it.Out());
        if (&other == this)
        {
            // Walk only the elements that were there: the end moves while we push.
            for (int n = Size(); n > 0; --n, ++it)
            {
                const T copy(*it);
                if (!PushBack(copy))
                    return false;
            }
            return true;
        }
        for (;;)
        {
            Iterator end;
            other.End(end.Out());
            if (it == end)
                return true;
            if (!PushBack(*it))
                return false;
            ++it;
        }
    }

    virtual int Size() const = 0;
    virtual bool IsRandomAccess() const = 0;
    virtual ~TVtList() = default;
};

template <class T> class TVtLinkList;

// A position in a link list: the node, or the list's end.
template <class T> class TVtLinkListIter : public TVtList<T>::TIteratorData
{
public:
    using TIteratorData = typename TVtList<T>::TIteratorData;
    using TItems = std::list<T>;

    TVtLinkListIter(TItems* items, typename TItems::iterator pos) : m_items(items), m_pos(pos) {}

    void Clone(TIteratorData** out) const override { *out = new TVtLinkListIter(*this); }
    const T* Get() const override { return &*m_pos; }
    T* Get() override { return &*m_pos; }
    void Next() override { ++m_pos; }
    void Prev() override { --m_pos; }
    bool Equals(const TIteratorData* other) const override
    {
        if (!TIteratorData::SameKind(other, this))
            return false;
        const auto* o = static_cast<const TVtLinkListIter*>(other);
        return o->m_items == m_items && o->m_pos == m_pos;
    }

    TItems* m_items;
    typename TItems::iterator m_pos;
};

// Walks from the back; its element is the node before the stored position.
template <class T> class TVtLinkListReverseIter : public TVtList<T>::TIteratorData
{
public:
    using TIteratorData = typename TVtList<T>::TIteratorData;
    using TItems = std::list<T>;

    TVtLinkListReverseIter(TItems* items, typename TItems::iterator pos) : m_items(items), m_pos(pos) {}

    void Clone(TIteratorData** out) const override { *out = new TVtLinkListReverseIter(*this); }
    const T* Get() const override { return &*std::prev(m_pos); }
    T* Get() override { return &*std::prev(m_pos); }
    void Next() override { --m_pos; }
    void Prev() override { ++m_pos; }
    bool Equals(const TIteratorData* other) const override
    {
        if (!TIteratorData::SameKind(other, this))
            return false;
        const auto* o = static_cast<const TVtLinkListReverseIter*>(other);
        return o->m_items == m_items && o->m_pos == m_pos;
    }

    TItems* m_items;
    typename TItems::iterator m_pos;
};

// The doubly linked list: iterators stay valid while their element stays in the list.
template <class T> class TVtLinkList : public TVtList<T>
{
public:
    using TIteratorData = typename TVtList<T>::TIteratorData;

    TVtLinkList() = default;

    void Begin(TIteratorData** out) const override
    {
        *out = new TVtLinkListIter<T>(Items(), Items()->begin());
    }
    void Begin(TIteratorData** out) override { *out = new TVtLinkListIter<T>(&m_items, m_items.begin()); }
    void End(TIteratorData** out) const override { *out = new TVtLinkListIter<T>(Items(), Items()->end()); }
    void End(TIteratorData** out) override { *out = new TVtLinkListIter<T>(&m_items, m_items.end()); }
    void RBegin(TIteratorData** out) const override
    {
        *out = new TVtLinkListReverseIter<T>(Items(), Items()->end());
    }
    void RBegin(TIteratorData** out) override
    {
        *out = new TVtLinkListReverseIter<T>(&m_items, m_items.end());
    }
    void REnd(TIteratorData** out) const override
    {
        *out = new TVtLinkListReverseIter<T>(Items(), Items()->begin());
    }
    void REnd(TIteratorData** out) override
    {
        *out = new TVtLinkListReverseIter<T>(&m_items, m_items.begin());
    }

    bool Insert(TIteratorData* position, const T& value) override
    {
        if (auto* f = dynamic_cast<TVtLinkListIter<T>*>(position); f && f->m_items == &m_items)
        {
            m_items.insert(f->m_pos, value);
            return true;
        }
        if (auto* r = dynamic_cast<TVtLinkListReverseIter<T>*>(position); r && r->m_items == &m_items)
        {
            m_items.insert(r->m_pos, value);
            return true;
        }
        return false;
    }

    bool IsEmpty() const override { return m_items.empty(); }

    bool PushBack(const T& value) override
    {
        m_items.push_back(value);
        return true;
    }
    bool PushFront(const T& value) override
    {
        m_items.push_front(value);
        return true;
    }
    bool PopBack() override
    {
        if (!m_items.empty())
            m_items.pop_back();
        return true;
    }
    bool PopFront() override
    {
        if (!m_items.empty())
            m_items.pop_front();
        return true;
    }

    bool Erase(TIteratorData* position) override
    {
        if (auto* f = dynamic_cast<TVtLinkListIter<T>*>(position); f && f->m_items == &m_items)
        {
            if (f->m_pos == m_items.end())
                return false;
            m_items.erase(f->m_pos);
            return true;
        }
        if (auto* r = dynamic_cast<TVtLinkListReverseIter<T>*>(position); r && r->m_items == &m_items)
        {
            if (r->m_pos == m_items.begin())
                return false;
            m_items.erase(std::prev(r->m_pos));
            return true;
        }
        return false;
    }

    bool Clear() override
    {
        m_items.clear();
        return true;
    }

    bool Sort() override
    {
        if constexpr (TVtListLess<T>::kOrdered)
        {
            m_items.sort(TVtListLess<T>());
            return true;
        }
        else
        {
            return false;
        }
    }

    int Size() const override { return static_cast<int>(m_items.size()); }
    bool IsRandomAccess() const override { return false; }
    ~TVtLinkList() override = default;

private:
    // Iterators of a constant list still carry a changeable position; the constness is the caller's promise.
    std::list<T>* Items() const { return const_cast<std::list<T>*>(&m_items); }

    std::list<T> m_items;
};
} // namespace TS50

// A position in a vector list: an element slot, or one past the last.
template <class T> class TVtVectorListIter : public TS50::TVtList<T>::TIteratorData
{
public:
    using TIteratorData = typename TS50::TVtList<T>::TIteratorData;
    using TItems = std::vector<T>;

    TVtVectorListIter(TItems* items, size_t index) : m_items(items), m_index(index) {}

    void Clone(TIteratorData** out) const override { *out = new TVtVectorListIter(*this); }
    const T* Get() const override { return m_items->data() + m_index; }
    T* Get() override { return m_items->data() + m_index; }
    void Next() override { ++m_index; }
    void Prev() override { --m_index; }
    bool Equals(const TIteratorData* other) const override
    {
        if (!TIteratorData::SameKind(other, this))
            return false;
        const auto* o = static_cast<const TVtVectorListIter*>(other);
        return o->m_items == m_items && o->m_index == m_index;
    }

    TItems* m_items;
    size_t m_index;
};

// Walks from the back; its element is the slot before the stored position.
template <class T> class TVtVectorListReverseIter : public TS50::TVtList<T>::TIteratorData
{
public:
    using TIteratorData = typename TS50::TVtList<T>::TIteratorData;
    using TItems = std::vector<T>;

    TVtVectorListReverseIter(TItems* items, size_t index) : m_items(items), m_index(index) {}

    void Clone(TIteratorData** out) const override { *out = new TVtVectorListReverseIter(*this); }
    const T* Get() const override { return m_items->data() + (m_index - 1); }
    T* Get() override { return m_items->data() + (m_index - 1); }
    void Next() override { --m_index; }
    void Prev() override { ++m_index; }
    bool Equals(const TIteratorData* other) const override
    {
        if (!TIteratorData::SameKind(other, this))
            return false;
        const auto* o = static_cast<const TVtVectorListReverseIter*>(other);
        return o->m_items == m_items && o->m_index == m_index;
    }

    TItems* m_items;
    size_t m_index;
};

// The array list: random access, but it only grows and shrinks at the back (PushFront, PopFront and Sort
// are refused). Any insert, append or erase may move the elements and so ends other iterators' validity.
template <class T> class TVtVectorList : public TS50::TVtList<T>
{
public:
    using TIteratorData = typename TS50::TVtList<T>::TIteratorData;
    using TItems = std::vector<T>;

    TVtVectorList() = default;

    void Begin(TIteratorData** out) const override { *out = new TVtVectorListIter<T>(Items(), 0); }
    void Begin(TIteratorData** out) override { *out = new TVtVectorListIter<T>(&m_items, 0); }
    void End(TIteratorData** out) const override { *out = new TVtVectorListIter<T>(Items(), m_items.size()); }
    void End(TIteratorData** out) override { *out = new TVtVectorListIter<T>(&m_items, m_items.size()); }
    void RBegin(TIteratorData** out) const override
    {
        *out = new TVtVectorListReverseIter<T>(Items(), m_items.size());
    }
    void RBegin(TIteratorData** out) override
    {
        *out = new TVtVectorListReverseIter<T>(&m_items, m_items.size());
    }
    void REnd(TIteratorData** out) const override { *out = new TVtVectorListReverseIter<T>(Items(), 0); }
    void REnd(TIteratorData** out) override { *out = new TVtVectorListReverseIter<T>(&m_items, 0); }

    bool Insert(TIteratorData* position, const T& value) override
    {
        size_t index = 0;
        if (!SlotOf(position, index) || index > m_items.size())
            return false;
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), value);
        return true;
    }

    bool IsEmpty() const override { return m_items.empty(); }

    bool PushBack(const T& value) override
    {
        m_items.push_back(value);
        return true;
    }
    bool PushFront(const T&) override { return false; }
    bool PopBack() override
    {
        if (!m_items.empty())
            m_items.pop_back();
        return true;
    }
    bool PopFront() override { return false; }

    bool Erase(TIteratorData* position) override
    {
        size_t index = 0;
        if (auto* f = dynamic_cast<TVtVectorListIter<T>*>(position); f && f->m_items == &m_items)
            index = f->m_index;
        else if (auto* r = dynamic_cast<TVtVectorListReverseIter<T>*>(position);
                 r && r->m_items == &m_items && r->m_index > 0)
            index = r->m_index - 1;
        else
            return false;
        if (index >= m_items.size())
            return false;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    bool Clear() override
    {
        m_items.clear();
        return true;
    }
    bool Sort() override { return false; }

    int Size() const override { return static_cast<int>(m_items.size()); }
    bool IsRandomAccess() const override { return true; }
    ~TVtVectorList() override = default;

    virtual void BeginIter(TIteratorData** out) { Begin(out); }

    // The elements themselves, for readers that index them.
    const TItems& GetItems() const { return m_items; }
    TItems& GetItems() { return m_items; }

private:
    TItems* Items() const { return const_cast<std::vector<T>*>(&m_items); }

    // The slot an iterator of this list inserts before: a forward iterator's own slot, a reverse
    // iterator's stored position.
    bool SlotOf(TIteratorData* position, size_t& index) const
    {
        if (auto* f = dynamic_cast<TVtVectorListIter<T>*>(position); f && f->m_items == &m_items)
        {
            index = f->m_index;
            return true;
        }
        if (auto* r = dynamic_cast<TVtVectorListReverseIter<T>*>(position); r && r->m_items == &m_items)
        {
            index = r->m_index;
            return true;
        }
        return false;
    }

    TItems m_items;
};
