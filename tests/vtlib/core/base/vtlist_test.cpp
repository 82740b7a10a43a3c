/*
 * Runs the linked and the vector-backed list through the interface they share, then tests
 * separately what sets them apart. Contents are compared by walking a list into a std::vector,
 * forwards or backwards, with iterators that the list fills in through Out. Operations that a list
 * cannot perform report false and leave the contents alone, so refusals are checked together with
 * the contents.
 */
#include "core/base/vtlist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace
{
// Takes the base type, so the same walk serves both implementations. Begin and End position
// iterators that start out empty; on an empty list they are equal and the result is empty.
template <class T> std::vector<T> Walk(const TVtList<T>& list)
{
    std::vector<T> out;
    typename TVtList<T>::Iterator it, end;
    list.Begin(it.Out());
    list.End(end.Out());
    for (; it != end; ++it)
        out.push_back(*it);
    return out;
}

// The same loop as Walk: on a reverse iterator ++ moves towards the front.
template <class T> std::vector<T> WalkBackwards(const TVtList<T>& list)
{
    std::vector<T> out;
    typename TVtList<T>::Iterator it, end;
    list.RBegin(it.Out());
    list.REnd(end.Out());
    for (; it != end; ++it)
        out.push_back(*it);
    return out;
}

template <class T> void Fill(TVtList<T>& list, std::initializer_list<T> values)
{
    for (const T& v : values)
        list.PushBack(v);
}

// An element without a less-than: lists of it can be made, but not sorted.
struct TUnordered
{
    int value;
};

// Counts live copies, so a test sees the list destroy what it holds.
struct TCounted
{
    static int s_live;
    TCounted() { ++s_live; }
    // Declaring the copy constructor leaves the type without a move constructor, so an element
    // passed as a temporary is copied and counted as well.
    TCounted(const TCounted&) { ++s_live; }
    ~TCounted() { --s_live; }
};
int TCounted::s_live = 0;

// The behaviour both implementations share.
template <class L> class VtListTest : public ::testing::Test
{
};
using ListKinds = ::testing::Types<TVtLinkList<int>, TVtVectorList<int>>;
// Each TYPED_TEST below is run once for every type in ListKinds, with TypeParam as the list type.
TYPED_TEST_SUITE(VtListTest, ListKinds);
} // namespace

TYPED_TEST(VtListTest, EmptyListBeginsAtItsEnd)
{
    TypeParam list;
    TVtList<int>& base = list;
    EXPECT_TRUE(base.IsEmpty());
    EXPECT_EQ(0, base.Size());
    TVtList<int>::Iterator begin, end, rbegin, rend;
    base.Begin(begin.Out());
    base.End(end.Out());
    base.RBegin(rbegin.Out());
    base.REnd(rend.Out());
    EXPECT_TRUE(begin == end);
    EXPECT_TRUE(rbegin == rend);
    // Forward and reverse iterators are different kinds and never equal.
    EXPECT_FALSE(begin == rend);
    // Nothing to pop, nothing to erase.
    EXPECT_TRUE(base.PopBack());
    // Popping from an empty list counts as success, while erasing at the end is reported as false.
    EXPECT_FALSE(base.Erase(begin.Data()));
    EXPECT_TRUE(base.IsEmpty());
}

TYPED_TEST(VtListTest, WalksBothWaysAndReachesEnds)
{
    TypeParam list;
    Fill<int>(list, {1, 2, 3});
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Walk<int>(list));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), WalkBackwards<int>(list));
    EXPECT_EQ(1, list.Front());
    EXPECT_EQ(3, list.Back());
    EXPECT_EQ(3, list.Size());
    EXPECT_FALSE(list.IsEmpty());

    // Prev walks the other way.
    TVtList<int>::Iterator it;
    list.End(it.Out());
    // From the end the first Prev reaches 3 and the second reaches 2.
    it.Data()->Prev();
    it.Data()->Prev();
    EXPECT_EQ(2, *it);
    list.RBegin(it.Out());
    // On a reverse iterator Next goes from 3 to 2 and Prev returns to 3, the element that is
    // overwritten through it further down.
    it.Data()->Next();
    EXPECT_EQ(2, *it);
    it.Data()->Prev();
    EXPECT_EQ(3, *it);

    // Elements are reached by reference.
    list.Front() = 10;
    *it = 30;
    EXPECT_EQ((std::vector<int>{10, 2, 30}), Walk<int>(list));
}

TYPED_TEST(VtListTest, InsertBeforeAndEraseAt)
{
    TypeParam list;
    Fill<int>(list, {2, 3});
    TVtList<int>::Iterator pos;
    // Inserting before the end appends, giving 2, 3, 4; inserting before the beginning then puts 1
    // in front.
    list.End(pos.Out());
    EXPECT_TRUE(list.Insert(pos.Data(), 4));
    list.Begin(pos.Out());
    EXPECT_TRUE(list.Insert(pos.Data(), 1));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Walk<int>(list));

    // Positions are fetched anew after each change, so nothing in this shared test relies on an
    // iterator outliving an insert or erase.
    list.Begin(pos.Out());
    ++pos;
    EXPECT_TRUE(list.Erase(pos.Data()));
    EXPECT_EQ((std::vector<int>{1, 3, 4}), Walk<int>(list));

    // A reverse iterator erases the element it shows.
    list.RBegin(pos.Out());
    EXPECT_TRUE(list.Erase(pos.Data()));
    EXPECT_EQ((std::vector<int>{1, 3}), Walk<int>(list));

    // The end is not an element.
    list.End(pos.Out());
    EXPECT_FALSE(list.Erase(pos.Data()));
    list.REnd(pos.Out());
    EXPECT_FALSE(list.Erase(pos.Data()));

    EXPECT_TRUE(list.PopBack());
    EXPECT_EQ((std::vector<int>{1}), Walk<int>(list));
    EXPECT_TRUE(list.Clear());
    EXPECT_TRUE(list.IsEmpty());
}

TYPED_TEST(VtListTest, IteratorOfAnotherListIsRefused)
{
    TypeParam list, other;
    Fill<int>(list, {1, 2});
    Fill<int>(other, {9});
    TVtList<int>::Iterator foreign;
    other.Begin(foreign.Out());
    EXPECT_FALSE(list.Insert(foreign.Data(), 5));
    EXPECT_FALSE(list.Erase(foreign.Data()));
    TVtLinkList<int> link;
    TVtVectorList<int> vec;
    TVtList<int>::Iterator wrongKind;
    // Picks the iterator of the other implementation: a random-access list gets one from the
    // linked list, and the linked list gets one from the vector. The list must recognise a foreign
    // position before using it as its own.
    if (list.IsRandomAccess())
        link.Begin(wrongKind.Out());
    else
        vec.Begin(wrongKind.Out());
    EXPECT_FALSE(list.Insert(wrongKind.Data(), 5));
    EXPECT_FALSE(list.Erase(wrongKind.Data()));
    EXPECT_EQ((std::vector<int>{1, 2}), Walk<int>(list));
    EXPECT_EQ((std::vector<int>{9}), Walk<int>(other));
}

TYPED_TEST(VtListTest, AppendCopiesInOrderAndLeavesTheSource)
{
    TypeParam list;
    Fill<int>(list, {1, 2});
    TVtLinkList<int> fromLink;
    Fill<int>(fromLink, {3, 4, 5});
    EXPECT_TRUE(list.Append(fromLink));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), Walk<int>(list));
    EXPECT_EQ((std::vector<int>{3, 4, 5}), Walk<int>(fromLink));

    TVtVectorList<int> fromVector;
    Fill<int>(fromVector, {6});
    EXPECT_TRUE(list.Append(fromVector));
    TVtVectorList<int> empty;
    EXPECT_TRUE(list.Append(empty));
    // 2 elements of its own, 3 from the linked list, 1 from the vector list and none from the
    // empty one.
    EXPECT_EQ(6, list.Size());

    // Appending a list to itself doubles it instead of running forever.
    TypeParam twice;
    Fill<int>(twice, {7, 8});
    // The source grows while it is being read, so the copying has to stop at the original two
    // elements.
    EXPECT_TRUE(twice.Append(twice));
    EXPECT_EQ((std::vector<int>{7, 8, 7, 8}), Walk<int>(twice));
}

TYPED_TEST(VtListTest, IteratorCopiesAreIndependent)
{
    TypeParam list;
    Fill<int>(list, {1, 2, 3});
    TVtList<int>::Iterator first;
    list.Begin(first.Out());
    TVtList<int>::Iterator copy(first);
    // Moving the copy must not move first, so the two cannot share one position.
    ++copy;
    EXPECT_EQ(1, *first);
    EXPECT_EQ(2, *copy);

    TVtList<int>::Iterator assigned;
    assigned = copy;
    ++assigned;
    EXPECT_EQ(2, *copy);
    EXPECT_EQ(3, *assigned);

    // Assigning through the alias is self-assignment, which must not lose the position before it
    // has been copied.
    TVtList<int>::Iterator& alias = assigned;
    assigned = alias;
    EXPECT_EQ(3, *assigned);
    assigned = TVtList<int>::Iterator();
    // An iterator that was never positioned holds null data, and two of them compare equal.
    EXPECT_EQ(nullptr, assigned.Data());
    EXPECT_TRUE(assigned == TVtList<int>::Iterator());
    EXPECT_TRUE(assigned != first);

    TVtList<int>::TIteratorData* clone = nullptr;
    first.Data()->Clone(&clone);
    TVtList<int>::Iterator held(clone);
    EXPECT_TRUE(held == first);
    // Equal right after cloning, different once the clone has moved: the clone carries its own
    // position.
    held.Data()->Next();
    EXPECT_FALSE(held == first);
}

TEST(VtLinkListTest, FrontOperationsAndStableSort)
{
    TVtLinkList<std::pair<int, std::string>> list;
    EXPECT_FALSE(list.IsRandomAccess());
    EXPECT_TRUE(list.PopFront());
    EXPECT_TRUE(list.PushFront({2, "b"}));
    EXPECT_TRUE(list.PushFront({1, "a"}));
    // The pushes gave a, b; removing the front leaves the pair with 2.
    EXPECT_TRUE(list.PopFront());
    EXPECT_EQ(2, list.Front().first);

    TVtLinkList<int> numbers;
    Fill<int>(numbers, {5, 1, 4, 1, 3});
    EXPECT_TRUE(numbers.Sort());
    EXPECT_EQ((std::vector<int>{1, 1, 3, 4, 5}), Walk<int>(numbers));

    TVtLinkList<TUnordered> unordered;
    unordered.PushBack({2});
    unordered.PushBack({1});
    // Sort still compiles for a type that cannot be compared; it reports false and keeps the order
    // 2, 1.
    EXPECT_FALSE(unordered.Sort());
    EXPECT_EQ(2, unordered.Front().value);
}

namespace
{
// Sorted by key only, so equal keys show whether the order of equals is kept.
struct TKeyed
{
    int key;
    char tag;
    bool operator<(const TKeyed& o) const { return key < o.key; }
};
} // namespace

TEST(VtLinkListTest, SortKeepsEqualElementsInOrder)
{
    TVtLinkList<TKeyed> list;
    for (const TKeyed& k : {TKeyed{2, 'a'}, TKeyed{1, 'b'}, TKeyed{2, 'c'}, TKeyed{1, 'd'}, TKeyed{2, 'e'}})
        list.PushBack(k);
    EXPECT_TRUE(list.Sort());
    std::string tags;
    for (const TKeyed& k : Walk<TKeyed>(list))
        tags += k.tag;
    // Input is 2a 1b 2c 1d 2e. The ones keep b before d and the twos keep a, c, e, so the tags
    // read bdace.
    EXPECT_EQ("bdace", tags);
}

TEST(VtLinkListTest, IteratorsSurviveChangesElsewhere)
{
    TVtLinkList<int> list;
    Fill<int>(list, {1, 2, 3});
    TVtList<int>::Iterator second;
    list.Begin(second.Out());
    ++second;
    list.PushFront(0);
    list.PushBack(4);
    TVtList<int>::Iterator first;
    list.Begin(first.Out());
    // The erased element is the 0 pushed in front, not the one second stands on.
    list.Erase(first.Data());
    EXPECT_EQ(2, *second);
}

TEST(VtLinkListTest, SharedPointersSortByOwnershipAndStayAlive)
{
    std::weak_ptr<int> watch;
    {
        TVtLinkList<std::shared_ptr<int>> list;
        auto a = std::make_shared<int>(1);
        auto b = std::make_shared<int>(2);
        watch = a;
        list.PushBack(b);
        list.PushBack(a);
        // From here the list's copy is the only owner of the first integer, so watch shows whether
        // the list keeps it alive.
        a.reset();
        EXPECT_FALSE(watch.expired());
        EXPECT_TRUE(list.Sort());
        // The order follows ownership, not the integers pointed to, so either value may come
        // first; only the relation between front and back is checked.
        EXPECT_TRUE(list.Front().owner_before(list.Back()));
    }
    EXPECT_TRUE(watch.expired());

    TCounted::s_live = 0;
    {
        TVtVectorList<TCounted> counted;
        counted.PushBack(TCounted());
        counted.PushBack(TCounted());
        // Each push makes a temporary and a copy, and the temporary is gone after the statement:
        // two pushes leave two live objects.
        EXPECT_EQ(2, TCounted::s_live);
    }
    EXPECT_EQ(0, TCounted::s_live);
}

TEST(VtVectorListTest, RefusesFrontOperationsAndSort)
{
    TVtVectorList<int> list;
    EXPECT_TRUE(list.IsRandomAccess());
    Fill<int>(list, {3, 1, 2});
    EXPECT_FALSE(list.PushFront(0));
    EXPECT_FALSE(list.PopFront());
    EXPECT_FALSE(list.Sort());
    // The three refused calls must not have changed the order or the contents.
    EXPECT_EQ((std::vector<int>{3, 1, 2}), Walk<int>(list));

    TVtList<int>::Iterator it;
    list.BeginIter(it.Out());
    EXPECT_EQ(3, *it);
    TVtList<int>::Iterator begin;
    list.Begin(begin.Out());
    EXPECT_TRUE(it == begin);
}
