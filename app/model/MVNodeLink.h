#pragma once

#include <cstdint>

#include "library/core/LMemory.h"

class MVSceneNode;

// The link from a drawable model object to its scene nodes: at most one
// node per scene root, so one object can be shown in several scenes at
// once (the editor, a print preview). Every node attached through a link
// points back at it; a node that is destroyed by its tree drops its own
// entry, so an entry never outlives its node.
class MVNodeLink {
public:
    // One node of the link, newest first. Every scene node carries its own
    // entry (MVSceneNode derives from it), so a scene of millions of nodes
    // needs no block per entry; the node's parent is its container.
    class Item {
    public:
        Item() = default;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        // The node this entry belongs to. Owned by the tree, not by the
        // link; a const entry still hands out the node, as a pointer would.
        MVSceneNode* GetNode() const;
        // The node's parent: the model parent's node, or the root; null
        // once someone else took the node out of its tree.
        MVSceneNode* GetContainer() const;
        // The scene root the entry was made under; null once that root
        // is gone.
        MVSceneNode* GetKey() const;
        // Position and content are recomputed by the next update pass.
        bool IsDirty() const;
        void SetDirty(bool dirty);

    private:
        friend class MVNodeLink;
        friend class MVSceneNode;
        static constexpr uintptr_t kLinkTag = 1;

        Item* GetNext() const { return (m_next & kLinkTag) ? nullptr : reinterpret_cast<Item*>(m_next); }
        // The link holding the entry: the list ends in a tagged pointer to
        // it, so that a node finds its link without a word of its own.
        MVNodeLink* GetLink() const;
        // The number of the key and the dirty bit, kept in the node's
        // family word: a scene of millions of nodes saves a pointer each.
        uint32_t GetWord() const;
        void SetWord(uint32_t word);

        // The next entry, or the link tagged with kLinkTag after the last;
        // 0 while the node is in no link.
        uintptr_t m_next = 0;
    };

    MVNodeLink() = default;
    MVNodeLink(const MVNodeLink&) = delete;
    MVNodeLink& operator=(const MVNodeLink&) = delete;
    // The nodes leave every scene. Inline for the many links that never
    // had a node: a long score tears down hundreds of thousands.
    ~MVNodeLink()
    {
        if (Head())
            Clear();
    }

    // The newest entry made under key; null for a null key.
    Item* Find(const MVSceneNode* key) const;
    // Hangs node under container (key when null), on top of its siblings
    // or below them, and records it, dirty. Null, and nothing done, for a
    // null node or key, a node already attached through a link, or a node
    // the container refuses; the node then still belongs to the caller.
    Item* Attach(MVSceneNode* node, MVSceneNode* key, MVSceneNode* container, bool top);
    // Every node of the link leaves its scene, with the nodes of the links
    // found below it (all of their entries, under every root).
    void Clear();
    // The node made under key leaves its scene with the nodes below it, as
    // Clear does for all; the other scenes keep theirs.
    void ClearUnder(const MVSceneNode* key);
    // Every node of the link and everything below it is recomputed at the
    // next pass. A link without entries has nothing to mark: its nodes
    // are born dirty.
    void Dirty()
    {
        // Most model objects are in no scene: a flag and no call.
        if ((m_head & ~kDirtyAsked) == 0) {
            if (s_placedDepth == 0)
                s_unplacedDirty = ++s_clock;
            m_head |= kDirtyAsked;
            return;
        }
        DirtyEntries();
    }
    // Only the link's own nodes are recomputed at the next pass; the nodes
    // below keep theirs (a container that moved takes them along itself).
    void DirtyOwn();
    // Some entry waits for its refresh. Without entries: Dirty was asked
    // since the link was last cleared or attached, so that the model's
    // marking stays visible before any scene exists.
    bool IsDirty() const;

    // A logical clock of scene changes. A change that the scene update
    // must visit takes the next tick; a scene root remembers the tick it
    // was last brought up to date at.
    static uint64_t Tick();
    static uint64_t Now();
    // The tick of the last Dirty asked outside a placed scope: the change
    // can lie anywhere, so the next update of every scene visits all.
    static uint64_t GetLastUnplacedDirty();
    // While one exists, Dirty calls are placed: their caller tells the
    // scene update where they are (the layout stamps the bars it marks).
    class PlacedScope {
    public:
        PlacedScope();
        ~PlacedScope();
        PlacedScope(const PlacedScope&) = delete;
        PlacedScope& operator=(const PlacedScope&) = delete;
    };

    // Number of entries, over all roots.
    uint32_t GetCount() const;
    bool IsEmpty() const { return Head() == nullptr; }
    // Whether some entry holds the node.
    bool Holds(const MVSceneNode* node) const;
    // Called by a node being destroyed: forgets its entry, if any.
    void Forget(const MVSceneNode* node);
    // Called by a node being destroyed: entries made under it as a key
    // match no later root, even one at the same address.
    static void ForgetKey(const MVSceneNode* key);

private:
    // Dirty of a link with entries.
    void DirtyEntries();
    // The clock, the last unplaced Dirty and the placed scopes open: per
    // thread, as a model and its scenes stay on the thread that made them
    // (the editor's on the main thread, a picture worker's on its own).
    static inline thread_local uint64_t s_clock = 0;
    static inline thread_local uint64_t s_unplacedDirty = 0;
    static inline thread_local uint32_t s_placedDepth = 0;

    // Dirty asked while there was no entry.
    static constexpr uintptr_t kDirtyAsked = 1;
    // Dirty is under way: stops a walk that comes back to this link.
    static constexpr uintptr_t kDirtying = 2;
    static constexpr uintptr_t kFlags = kDirtyAsked | kDirtying;
    static_assert(alignof(Item) > kFlags, "the flags live in the entry pointer's low bits");

    // Takes a node already out of the list from its tree, with the nodes
    // below it that links hold: their whole links, or with a key only
    // their entries under it.
    static void Drop(Item* item, const MVSceneNode* key);
    // The word that follows the last entry.
    uintptr_t EndTag() const { return reinterpret_cast<uintptr_t>(this) | Item::kLinkTag; }
    Item* Head() const { return reinterpret_cast<Item*>(m_head & ~kFlags); }
    void SetHead(Item* item) { m_head = reinterpret_cast<uintptr_t>(item) | (m_head & kFlags); }
    bool HasFlag(uintptr_t flag) const { return (m_head & flag) != 0; }
    void SetFlag(uintptr_t flag, bool on) { m_head = on ? (m_head | flag) : (m_head & ~flag); }

    // The newest entry and the two flags in one word: a note and its
    // pitches carry nine links. The entries point back at this address,
    // so a link never moves.
    uintptr_t m_head = 0;
};
