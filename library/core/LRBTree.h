/*
 * Stores values under text keys in a red-black tree and builds a name-to-text table on top of it.
 * Insertion walks down from the root by key comparison, links a red leaf and lets Rebalance
 * restore the colour rules; lookup follows the same comparisons. The tree owns its nodes and their
 * value objects, so a value handed in must come from new and must not be deleted by the caller.
 * The table copies itself by walking the source in key order and duplicating the values.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "library/core/LDebugObject.h"
#include "library/core/LString.h"

// The key of text tables: an owned copy of the key text.
template <class T>
class LStringLongKeyTemplate : public LStringLongTemplate<T> {
public:
    using LStringLongTemplate<T>::LStringLongTemplate;
    LStringLongKeyTemplate() = default;
    // Inherited constructors leave out the base's copy constructor, so this one is what turns a
    // plain text into a key.
    LStringLongKeyTemplate(const LStringLongTemplate<T>& text) : LStringLongTemplate<T>(text) {}
};

// Byte-wise order of key texts; a key without buffer is the empty text.
template <class T>
inline int LRBTreeCompareKeys(const LStringLongTemplate<T>& a, const LStringLongTemplate<T>& b)
{
    const uint64_t la = a.GetLength();
    const uint64_t lb = b.GetLength();
    // Only the common length is compared; the lengths then break a tie. For "ab" and "abc" two
    // bytes match, and 2 < 3 gives -1.
    const int c = std::memcmp(a.GetString(), b.GetString(), (la < lb ? la : lb) * sizeof(T));
    if (c)
        return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// The node does not delete its value; DeleteNodeTree does that, so deleting a node directly would
// leak it.
template <class K, class V>
struct LRBTreeNodeItem {
    K key;
    V* value = nullptr;
    // Red, the same number as kRed; UpdateOrAdd relies on this default, since it never sets the
    // colour.
    int32_t colour = 1;
    LRBTreeNodeItem* left = nullptr;
    LRBTreeNodeItem* right = nullptr;
    LRBTreeNodeItem* parent = nullptr;
};

// A red-black tree with text keys. Equal keys go to the right, so Add keeps
// duplicates. There is no removal of a single entry: tables are filled,
// looked up, copied and deleted as a whole.
template <class K, class V>
class LRBTree : public LDebugObject {
public:
    using Node = LRBTreeNodeItem<K, V>;
    static constexpr int32_t kRed = 1;
    static constexpr int32_t kBlack = 0;

    LRBTree() = default;
    LRBTree(const LRBTree&) = delete;
    LRBTree& operator=(const LRBTree&) = delete;
    ~LRBTree() { Clear(); }

    void Clear()
    {
        DeleteNodeTree(m_root);
        m_root = nullptr;
    }

    // Always inserts; the tree takes the value object.
    Node* Add(const K& key, V* value)
    {
        Node* node = new Node;
        node->key = key;
        node->value = value;
        return Add(node);
    }
    // Takes over a node made with new. Its links and colour are reset here, so it must not still
    // be part of a tree.
    Node* Add(Node* node)
    {
        node->colour = kRed;
        node->left = node->right = node->parent = nullptr;
        Node* parent = nullptr;
        Node** link = &m_root;
        bool left = false;
        while (*link) {
            parent = *link;
            // Going right on equality puts the new node after its equals in key order, and
            // rotations preserve that order, so First and Next visit duplicates in the order they
            // were added.
            left = LRBTreeCompareKeys(node->key, parent->key) < 0;
            link = left ? &parent->left : &parent->right;
        }
        (void)left;
        node->parent = parent;
        *link = node;
        Rebalance(node);
        return node;
    }

    // Replaces the value of an equal key, or inserts a new node.
    Node* UpdateOrAdd(const K& key, V* value)
    {
        Node* parent = nullptr;
        Node** link = &m_root;
        while (*link) {
            parent = *link;
            const int c = LRBTreeCompareKeys(key, parent->key);
            if (c == 0) {
                // Passing the value already stored must not delete it.
                if (parent->value != value) {
                    delete parent->value;
                    parent->value = value;
                }
                return parent;
            }
            link = c < 0 ? &parent->left : &parent->right;
        }
        Node* node = new Node;
        node->key = key;
        node->value = value;
        node->parent = parent;
        *link = node;
        Rebalance(node);
        return node;
    }

    Node* FindNode(const K& key) const
    {
        // Among duplicates this finds the one nearest the root, which need not be the one added
        // first.
        Node* node = m_root;
        while (node) {
            const int c = LRBTreeCompareKeys(key, node->key);
            if (c == 0)
                return node;
            node = c < 0 ? node->left : node->right;
        }
        return nullptr;
    }

    // Children go first because the links are read from the node itself. Neither the parent's link
    // nor m_root is updated, so the caller must drop its own pointer, as Clear does.
    static void DeleteNodeTree(Node* node)
    {
        if (!node)
            return;
        DeleteNodeTree(node->left);
        DeleteNodeTree(node->right);
        delete node->value;
        delete node;
    }

    // In-order walk.
    Node* First() const
    {
        Node* node = m_root;
        while (node && node->left)
            node = node->left;
        return node;
    }
    // Without a right subtree, the successor is the first ancestor reached from its left side.
    // With root b and children a and c, a leads to b, b to c, and c climbs to b, which has no
    // parent, so the result is null.
    static Node* Next(Node* node)
    {
        if (node->right) {
            node = node->right;
            while (node->left)
                node = node->left;
            return node;
        }
        while (node->parent && node == node->parent->right)
            node = node->parent;
        return node->parent;
    }

    Node* GetRoot() const { return m_root; }

    // Repairs a red node under a red parent, moving up from x. The root is black on entry, so a
    // red parent is never the root and the grandparent exists. Adding a, b, c in turn leaves c
    // under red b under black a: b turns black, a turns red, and rotating a left makes b the root.
    void Rebalance(Node* x)
    {
        while (x != m_root && x->parent->colour == kRed) {
            Node* p = x->parent;
            Node* g = p->parent;
            if (p == g->left) {
                Node* u = g->right;
                // With a red uncle recolouring is enough, but the grandparent is now red and may
                // clash with its own parent, so the check moves up to it.
                if (u && u->colour == kRed) {
                    p->colour = u->colour = kBlack;
                    g->colour = kRed;
                    x = g;
                    continue;
                }
                // An inner child is first rotated to the outside. Setting x to p then makes
                // x->parent the node that has to rise above the grandparent.
                if (x == p->right) {
                    RotateLeft(p);
                    x = p;
                }
                x->parent->colour = kBlack;
                g->colour = kRed;
                RotateRight(g);
            } else {
                Node* u = g->left;
                if (u && u->colour == kRed) {
                    p->colour = u->colour = kBlack;
                    g->colour = kRed;
                    x = g;
                    continue;
                }
                if (x == p->left) {
                    RotateRight(p);
                    x = p;
                }
                x->parent->colour = kBlack;
                g->colour = kRed;
                RotateLeft(g);
            }
        }
        // Recolouring may have left the root red, and a first node arrives red without entering
        // the loop.
        m_root->colour = kBlack;
        m_root->parent = nullptr;
    }

    // Requires a right child, which takes the place of x. Its left subtree lies between the two in
    // key order and so becomes the right subtree of x; it must be moved before y->left is
    // overwritten.
    void RotateLeft(Node* x)
    {
        Node* y = x->right;
        x->right = y->left;
        if (y->left)
            y->left->parent = x;
        y->parent = x->parent;
        if (!x->parent)
            m_root = y;
        else if (x == x->parent->left)
            x->parent->left = y;
        else
            x->parent->right = y;
        y->left = x;
        x->parent = y;
    }

    void RotateRight(Node* x)
    {
        Node* y = x->left;
        x->left = y->right;
        if (y->right)
            y->right->parent = x;
        y->parent = x->parent;
        if (!x->parent)
            m_root = y;
        else if (x == x->parent->right)
            x->parent->right = y;
        else
            x->parent->left = y;
        y->right = x;
        x->parent = y;
    }

private:
    Node* m_root = nullptr;
};

// The text-to-text table of the system (attributes of an XML element).
template <class T, class K>
class LHashTableTemplate;

template <>
class LHashTableTemplate<char, LStringLongKeyTemplate<char>> : public LDebugObject {
public:
    using Tree = LRBTree<LStringLongKeyTemplate<char>, LStringLongTemplate<char>>;
    using Node = Tree::Node;

    LHashTableTemplate() = default;
    LHashTableTemplate(const LHashTableTemplate& other) { CopyFrom(other); }
    LHashTableTemplate& operator=(const LHashTableTemplate& other)
    {
        // Clearing first would empty the source when a table is assigned to itself.
        if (this != &other) {
            m_tree.Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~LHashTableTemplate() = default;

    // The value of the name; the empty text for a value without buffer;
    // the fallback when the name is missing.
    const char* GetString(const char* name, const char* fallback) const
    {
        // The result may be the stored value's own text, so the caller must not free it or use it
        // after the entry is replaced or the table cleared.
        const Node* node = m_tree.FindNode(LStringLongKeyTemplate<char>(name));
        if (!node)
            return fallback;
        return node->value ? node->value->GetString() : "";
    }
    void SetString(const char* name, const char* value)
    {
        // The new text is built before UpdateOrAdd deletes the old one, and the tree then owns it.
        m_tree.UpdateOrAdd(LStringLongKeyTemplate<char>(name), new LStringLongTemplate<char>(value));
    }
    void Clear() { m_tree.Clear(); }
    bool IsEmpty() const { return m_tree.GetRoot() == nullptr; }

    // Adds the pairs of a query string ("a=1&b=x%20y"), each name and value
    // percent-decoded on its own; pairs without a name are skipped.
    void LoadHTTPString(const char* text);

    Tree& GetTree() { return m_tree; }
    const Tree& GetTree() const { return m_tree; }

private:
    void CopyFrom(const LHashTableTemplate& other)
    {
        // Each value is duplicated because both trees delete their own; a null value stays null in
        // the copy.
        for (Node* n = other.m_tree.First(); n; n = Tree::Next(n)) {
            LStringLongTemplate<char>* value = nullptr;
            if (n->value) {
                value = new LStringLongTemplate<char>;
                // Exact-size copy, kept even when the text is empty.
                LStringLongTemplate<char> copy(*n->value);
                *value = static_cast<LStringLongTemplate<char>&&>(copy);
            }
            m_tree.UpdateOrAdd(n->key, value);
        }
    }

    Tree m_tree;
};
