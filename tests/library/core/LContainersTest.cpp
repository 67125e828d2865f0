/*
 * Checks a container library with GoogleTest: growable arrays, owning linked lists, an owning
 * pointer, a linked map, a red-black tree, a string table built on a tree, and comparison
 * functions. The tests share no state, but within a test the steps build on one another, so an
 * expected count or order depends on the calls above it. Ownership is checked through a counter
 * that Item's destructor increments, and the tree through a recursive checker that runs beside a
 * standard multimap given the same keys.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "library/core/LCompare.h"
#include "library/core/LList.h"
#include "library/core/LMap.h"
#include "library/core/LPtr.h"
#include "library/core/LRBTree.h"
#include "library/core/LStringList.h"
#include "library/core/LVector.h"

TEST(LVector, GrowthAndCapacityRules)
{
    LVector<int> v;
    std::vector<uint64_t> capacities;
    for (int i = 0; i < 5; ++i) {
        LAddToVector(v, i * 10);
        capacities.push_back(v.GetCapacity());
    }
    // A full array doubles: the third add finds capacity 2 full and goes to 4, the fourth fits,
    // and the fifth goes to 8.
    EXPECT_EQ(capacities, (std::vector<uint64_t>{1, 2, 4, 4, 8}));

    // The capacity is already 8, so the five elements stay. Going down to 2 cuts the count to 2
    // and keeps the leading elements.
    v.SetArrayCapacity(8);
    EXPECT_EQ(v.GetCount(), 5u);
    v.SetArrayCapacity(2);
    EXPECT_EQ(v.GetCount(), 2u);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 10);

    // Asking for 3 with capacity 2 doubles to 4. Asking for 9 exceeds the doubled 8, so the
    // capacity becomes exactly 9.
    v.SetSize(3);
    EXPECT_EQ(v.GetCapacity(), 4u);
    v.SetSize(9);
    EXPECT_EQ(v.GetCapacity(), 9u);
    EXPECT_EQ(v[1], 10);

    // This variant drops the elements instead of moving them: the count falls to 0 and the new
    // buffer reads as zeros.
    v.SetArrayCapacityNoCopy(6);
    EXPECT_EQ(v.GetCount(), 0u);
    EXPECT_EQ(v.GetCapacity(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v.GetItems()[i], 0);
    // Capacity 0 leaves no buffer at all, so callers must expect a null item pointer.
    v.SetArrayCapacity(0);
    EXPECT_EQ(v.GetItems(), nullptr);
}

// Small arrays of plain values and large ones come from different
// allocators: every change of capacity across the line keeps the contents,
// and a block always goes back to the allocator it came from.
TEST(LVector, ContentsSurviveMovesBetweenSmallAndLargeArrays)
{
    LVector<uint64_t> v;
    for (uint64_t i = 0; i < 20; ++i)
        ASSERT_TRUE(v.Add(i * 3));
    // Shrinking to 3 keeps 0, 3 and 6, and growing to 40 has to carry them over. SetSizeLarge(2)
    // then cuts the count to 2, so just 0 and 3 remain to be checked after the last capacity
    // change.
    v.SetArrayCapacity(3);
    v.SetArrayCapacity(40);
    v.SetSizeLarge(2);
    v.SetArrayCapacityLarge(5);
    ASSERT_EQ(v.GetCount(), 2u);
    EXPECT_EQ(v[0], 0u);
    EXPECT_EQ(v[1], 3u);

    LVector<uint64_t> big;
    big.SetSize(100);
    big[99] = 7;
    // Move assignment replaces a buffer that already holds elements, first with a larger array and
    // below with a one-element one.
    v = static_cast<LVector<uint64_t>&&>(big);
    EXPECT_EQ(v.GetCount(), 100u);
    EXPECT_EQ(v[99], 7u);
    LVector<uint64_t> small;
    ASSERT_TRUE(small.Add(uint64_t(5)));
    v = static_cast<LVector<uint64_t>&&>(small);
    // The temporary is a full copy made before v is assigned, so v gets back its own contents from
    // a separate buffer.
    v = LVector<uint64_t>(v);
    ASSERT_EQ(v.GetCount(), 1u);
    EXPECT_EQ(v[0], 5u);

    // Zero-filled on both sides of the line.
    for (uint64_t n : {2u, 30u}) {
        LVector<uint8_t> bytes;
        bytes.SetArrayCapacityNoCopy(n);
        for (uint64_t i = 0; i < n; ++i)
            EXPECT_EQ(bytes.GetItems()[i], 0u);
    }
}

TEST(LVector, TextElementsAndLargeBlocks)
{
    LVector<LStringLongTemplate<char>> texts;
    LAddToVector(texts, LStringLongTemplate<char>("one"));
    LAddToVector(texts, LStringLongTemplate<char>("two"));
    LAddToVector(texts, LStringLongTemplate<char>("three"));
    // The copy has its own strings, so changing texts[0] afterwards leaves copy[0] as "one".
    LVector<LStringLongTemplate<char>> copy(texts);
    texts[0] = "changed";
    EXPECT_STREQ(copy[0].GetString(), "one");
    EXPECT_STREQ(copy[2].GetString(), "three");
    // Five characters plus the terminator make a capacity of 6.
    EXPECT_EQ(copy[2].GetCapacity(), 6u);

    LVector<uint64_t> large;
    LAddToVector(large, uint64_t(1));
    // 2^60 elements of 8 bytes would need 2^63 bytes. The failed request leaves the vector empty,
    // and the element added before is gone, but the vector can still be sized again.
    large.SetSizeLarge(uint64_t(1) << 60); // beyond any memory
    EXPECT_EQ(large.GetCount(), 0u);
    EXPECT_EQ(large.GetCapacity(), 0u);
    large.SetSizeLarge(1000);
    EXPECT_EQ(large.GetCount(), 1000u);
}

TEST(LArray, LosesOldElementsAndRefusesAbsurdSizes)
{
    LArray<LStringLongTemplate<char>> a;
    a.SetArrayCapacity(2);
    a[0] = "kept?";
    // Asking for the same capacity again still yields fresh elements, so the text stored in a[0]
    // is lost.
    a.SetArrayCapacity(2);
    EXPECT_STREQ(a[0].GetString(), "");

    LSizedArray<unsigned char> s;
    EXPECT_EQ(s.SetArrayCapacityLarge(uint64_t(1) << 62), nullptr);
    EXPECT_EQ(s.Get(), nullptr);
    // About 2^62 elements of 8 bytes come to nearly 2^65 bytes, more than 64 bits can hold, so the
    // size must be refused rather than wrapped to a smaller one.
    EXPECT_EQ(LMemoryLargeArrayNew<uint64_t>(UINT64_MAX / 4), nullptr);
    // Exactly one million bytes is never refused early.
    unsigned char* block = LMemoryLargeArrayNew<unsigned char>(1000000);
    EXPECT_NE(block, nullptr);
    delete[] block;
}

namespace {
// A list element that carries its own next link. The optional counter is incremented on
// destruction, which lets a test see exactly when an item is deleted. A copy shares the counter
// but starts with a null link, so it belongs to no list.
struct Item {
    explicit Item(int v, int* deaths = nullptr) : value(v), deathCount(deaths) {}
    Item(const Item& other) : value(other.value), deathCount(other.deathCount) {}
    virtual ~Item()
    {
        if (deathCount)
            ++*deathCount;
    }
    bool Match(int key) const { return value == key; }
    Item* next = nullptr;
    int value;
    int* deathCount;
};

std::vector<int> Values(const LList<Item>& list)
{
    std::vector<int> out;
    for (Item* e = list.GetHead(); e; e = e->next)
        out.push_back(e->value);
    return out;
}
} // namespace

// Orders items by the value they hold; comparing the pointers themselves would give an order that
// depends on addresses.
template <>
int LListArrayComparePtr<Item*, Item>(Item* const& a, Item* const& b)
{
    return LArrayAscendingCompare(a->value, b->value);
}

TEST(LList, OwnershipDetachAndDelete)
{
    int deaths = 0;
    {
        LList<Item> list;
        for (int v : {3, 1, 2})
            list.AddTail(new Item(v, &deaths));
        EXPECT_EQ(list.FindMatch(1)->value, 1);
        EXPECT_EQ(list.FindMatch(9), nullptr);

        // The iterator starts at the head and two steps bring it to the third item, 2. Detaching
        // unlinks the item without deleting it and leaves the iterator invalid.
        LListIterator<Item> it(list.GetHead());
        it.Next();
        it.Next();
        Item* last = list.Detach(it);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->value, 2);
        EXPECT_FALSE(it.IsValid());
        EXPECT_EQ(Values(list), (std::vector<int>{3, 1}));

        // An item that is not in the list, or an iterator without an item, makes Detach return
        // null and leaves the list alone.
        Item stranger(5);
        LListIterator<Item> foreign(&stranger);
        EXPECT_EQ(list.Detach(foreign), nullptr);
        LListIterator<Item> none(nullptr);
        EXPECT_EQ(list.Detach(none), nullptr);
        // A detached item belongs to the caller, so the list will not delete it.
        delete last;
        EXPECT_EQ(deaths, 1);

        // The delete iterator begins at the head, so item 3 is unlinked and destroyed, leaving 1
        // for the list's destructor at the end of the scope.
        LListDeleteIterator<Item> del(list);
        del.Delete();
        EXPECT_EQ(Values(list), (std::vector<int>{1}));
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(LList, SortAndCopy)
{
    LList<Item> list;
    list.AddHead(new Item(4));
    // Sort reports whether it changed the order: false for a single element here, and false again
    // below for a list already in order.
    EXPECT_FALSE(list.Sort());
    for (int v : {9, 1, 7, 3})
        list.AddTail(new Item(v));
    EXPECT_TRUE(list.Sort());
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 4, 7, 9}));

    // The predicate sort keeps elements it does not order in their order.
    LList<Item> stable;
    // The predicate compares tens only, so 21, 22 and 23 are equal to it and must keep their
    // sequence behind 10 and 11.
    for (int v : {21, 10, 22, 11, 23})
        stable.AddTail(new Item(v));
    EXPECT_TRUE(stable.Sort([](Item* a, Item* b) { return a->value / 10 < b->value / 10; }));
    EXPECT_EQ(Values(stable), (std::vector<int>{10, 11, 21, 22, 23}));
    EXPECT_FALSE(stable.Sort([](Item* a, Item* b) { return a->value / 10 < b->value / 10; }));

    LList<Item> copy;
    copy.AddTail(new Item(100));
    // The destination comes first, and its old element 100 is replaced rather than kept in front.
    LListCopy(copy, list);
    EXPECT_EQ(Values(copy), Values(list));

    LList<LStringListableTemplate<char>> texts;
    for (const char* t : {"pear", "apple", "fig"})
        texts.AddTail(new LStringListableTemplate<char>(t));
    texts.Sort();
    std::string joined;
    for (auto* e = texts.GetHead(); e; e = e->next)
        joined += std::string(e->GetString()) + " ";
    EXPECT_EQ(joined, "apple fig pear ");
}

TEST(LPtr, AssignDeletesTheOldObject)
{
    int deaths = 0;
    LPtr<Item> p(new Item(1, &deaths));
    Item* same = p.Get();
    // Assigning the pointer already held must not delete it, or p would be left pointing at a
    // destroyed object.
    p.Assign(same);
    EXPECT_EQ(deaths, 0);
    p.Assign(new Item(2, &deaths));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(p->value, 2);
}

TEST(LMap, NewEntriesGoInFront)
{
    LMap<LMapStringKeyTemplate<char>, int> map;
    map.SetValue("a", 1);
    map.SetValue("b", 2);
    map.SetValue("c", 3);
    std::string order;
    for (auto* n = map.GetHead(); n; n = n->next)
        order += n->key.GetString();
    EXPECT_EQ(order, "cba");
    map.SetValue("b", 20);
    int fallback = -1;
    EXPECT_EQ(map.GetValue("b", fallback), 20);
    // Comparing addresses proves that a miss returns the caller's own fallback by reference, so
    // the fallback must outlive that reference. The miss also shows that "B" and "b" are different
    // keys.
    EXPECT_EQ(&map.GetValue("B", fallback), &fallback);
    map.Delete("c");
    // Deleting an absent key is allowed and changes nothing.
    map.Delete("zz");
    EXPECT_EQ(map.GetHead()->key.GetString(), std::string("b"));

    LMap<LStringLongTemplate<char>, int> longKeys;
    longKeys.SetValue(LStringLongTemplate<char>("ab"), 1);
    longKeys.SetValue(LStringLongTemplate<char>("abc"), 2);
    // "abc" was added later and so stands in front of "ab". A comparison that stopped at the
    // shorter length would return 2 here.
    EXPECT_EQ(longKeys.GetValue(LStringLongTemplate<char>("ab"), fallback), 1);

    LMap<int, int> ints;
    ints.SetValue(7, 70);
    EXPECT_EQ(ints.GetValue(7, fallback), 70);
}

namespace {
using Tree = LRBTree<LStringLongKeyTemplate<char>, LStringLongTemplate<char>>;

// Checks the red-black properties and parent links; returns the black
// height, or -1 on a violation.
int CheckSubtree(const Tree::Node* n, const Tree::Node* parent, int& count)
{
    // An empty subtree counts as height 1, so a valid tree never yields 0 and -1 stays free to
    // mean a violation.
    if (!n)
        return 1;
    ++count;
    if (n->parent != parent)
        return -1;
    if (n->colour == Tree::kRed &&
        ((n->left && n->left->colour == Tree::kRed) || (n->right && n->right->colour == Tree::kRed)))
        return -1;
    // Rotations may move an equal key to the left: the order is non-strict.
    if (n->left && LRBTreeCompareKeys(n->left->key, n->key) > 0)
        return -1;
    // Keys are compared with direct children only; the in-order walk in the random test covers the
    // order across the whole tree.
    if (n->right && LRBTreeCompareKeys(n->right->key, n->key) < 0)
        return -1;
    const int l = CheckSubtree(n->left, n, count);
    const int r = CheckSubtree(n->right, n, count);
    // Both sides must have the same black height. A black node with two red leaves gets 1 from
    // each side and returns 2.
    if (l < 0 || r < 0 || l != r)
        return -1;
    return l + (n->colour == Tree::kBlack ? 1 : 0);
}

// The root must be black and have no parent; an empty tree passes. count is reset first, so
// callers may reuse the variable, and it is the full node count only when the result is true.
bool TreeIsValid(const Tree& tree, int& count)
{
    count = 0;
    const Tree::Node* root = tree.GetRoot();
    if (root && (root->colour != Tree::kBlack || root->parent))
        return false;
    return CheckSubtree(root, nullptr, count) > 0;
}
} // namespace

TEST(LRBTree, InvariantsHoldUnderRandomInsertsWithDuplicates)
{
    // A fixed seed gives the same sequence on every run, so a failing step can be reproduced.
    std::mt19937 rng(12345);
    Tree tree;
    // The model mirrors the tree's keys and size. Its values are not updated when the tree
    // replaces one, so they are not compared.
    std::multimap<std::string, std::string> model;
    for (int i = 0; i < 10000; ++i) {
        // Drawing 10000 times from 3000 keys makes duplicates frequent.
        const std::string key = "k" + std::to_string(rng() % 3000);
        const std::string value = "v" + std::to_string(i);
        if (rng() % 3 == 0) {
            // Replaces the value of the first equal key met on the descent.
            const bool present = tree.FindNode(LStringLongKeyTemplate<char>(key.c_str())) != nullptr;
            // Presence is looked up before this call, because afterwards the key exists either way
            // and the model could not tell an insert from a replacement.
            Tree::Node* node = tree.UpdateOrAdd(LStringLongKeyTemplate<char>(key.c_str()),
                                                new LStringLongTemplate<char>(value.c_str()));
            ASSERT_STREQ(node->value->GetString(), value.c_str());
            if (!present)
                model.emplace(key, value);
        } else {
            tree.Add(LStringLongKeyTemplate<char>(key.c_str()), new LStringLongTemplate<char>(value.c_str()));
            model.emplace(key, value);
        }
        // The check visits the whole tree, so it runs every 500 steps and once more after the last
        // insert.
        if (i % 500 == 0 || i == 9999) {
            int count = 0;
            ASSERT_TRUE(TreeIsValid(tree, count)) << "after " << i;
            ASSERT_EQ(count, static_cast<int>(model.size()));
        }
    }
    // The in-order walk gives the keys in byte order, duplicates included.
    std::vector<std::string> walked;
    for (Tree::Node* n = tree.First(); n; n = Tree::Next(n))
        walked.emplace_back(n->key.GetString());
    std::vector<std::string> expected;
    for (const auto& kv : model)
        expected.push_back(kv.first);
    EXPECT_EQ(walked, expected);
    // Deleting the whole tree frees every node (checked by the leak sanitizer).
    tree.Clear();
    EXPECT_EQ(tree.GetRoot(), nullptr);
}

TEST(LRBTree, UpdateOrAddReplacesAndAddKeepsDuplicates)
{
    Tree tree;
    tree.Add(LStringLongKeyTemplate<char>("a"), new LStringLongTemplate<char>("1"));
    tree.UpdateOrAdd(LStringLongKeyTemplate<char>("a"), new LStringLongTemplate<char>("2"));
    int count = 0;
    ASSERT_TRUE(TreeIsValid(tree, count));
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(tree.FindNode(LStringLongKeyTemplate<char>("a"))->value->GetString(), "2");
    tree.Add(LStringLongKeyTemplate<char>("a"), new LStringLongTemplate<char>("3"));
    ASSERT_TRUE(TreeIsValid(tree, count));
    EXPECT_EQ(count, 2);
    // A key without buffer orders as the empty text.
    tree.Add(LStringLongKeyTemplate<char>(), new LStringLongTemplate<char>("empty"));
    // The key without a buffer has length 0 and sorts before "a", so it is the first node.
    EXPECT_EQ(tree.First()->key.GetLength(), 0u);
}

TEST(LHashTable, GetStringAndCopies)
{
    LHashTableTemplate<char, LStringLongKeyTemplate<char>> table;
    table.SetString("name", "value");
    table.SetString("empty", "");
    // Adding through the tree stores a value that has no buffer. GetString must return an empty
    // text for it, since the fallback is meant for missing keys.
    table.GetTree().Add(LStringLongKeyTemplate<char>("nobuffer"), new LStringLongTemplate<char>());
    EXPECT_STREQ(table.GetString("name", "fb"), "value");
    EXPECT_STREQ(table.GetString("empty", "fb"), "");
    EXPECT_STREQ(table.GetString("nobuffer", "fb"), "");
    EXPECT_STREQ(table.GetString("missing", "fb"), "fb");

    // The copy owns its strings: it keeps "value" after the source changes, until the assignment
    // below replaces its contents.
    LHashTableTemplate<char, LStringLongKeyTemplate<char>> copy(table);
    table.SetString("name", "changed");
    EXPECT_STREQ(copy.GetString("name", "fb"), "value");
    EXPECT_STREQ(copy.GetString("empty", "fb"), "");
    copy = table;
    EXPECT_STREQ(copy.GetString("name", "fb"), "changed");
}

TEST(LCompare, Conventions)
{
    EXPECT_EQ(LArrayAscendingCompare(1, 2), -1);
    EXPECT_EQ(LArrayAscendingCompare(2, 2), 0);
    EXPECT_EQ(LArrayAscendingCompare(3, 2), 1);
    // Descending order mirrors the signs, so 1 against 2 gives 1, while equal values still give 0.
    EXPECT_EQ(LArrayDescendingCompare(1, 2), 1);
    EXPECT_EQ(LArrayDescendingCompare(3, 2), -1);
    EXPECT_EQ(LArrayDescendingCompare(2.0, 2.0), 0);
}
