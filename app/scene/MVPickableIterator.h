#pragma once

#include "app/scene/MVPickable.h"
#include "library/core/LList.h"

// One entry of a selection: the selected object's link and the scene root
// its node was found under. The node itself is looked up on every use, so
// an entry whose object left that scene, or whose root is gone, simply
// has no node. An entry must not outlive the object that holds the link.
class MVListableNodeLink {
public:
    MVListableNodeLink() = default;
    MVListableNodeLink(MVNodeLink* nodeLink, MVSceneNode* parentKey) : link(nodeLink), key(parentKey) {}

    // The selected node; null when the entry has none, or when what the
    // link holds there is not selectable.
    MVPickable* GetNode() const;

    MVListableNodeLink* next = nullptr;
    MVNodeLink* link = nullptr;
    MVSceneNode* key = nullptr;
};

// Score order: by bar while both entries have one and they differ, else by
// the offset within the bar. An entry without a node comes before nothing
// and nothing comes before it.
bool MVListableNodeLinkLessThan(const MVListableNodeLink& a, const MVListableNodeLink& b);

// Sorting by score order reads every entry's node once instead of on
// every comparison, and sorts runs that bar and offset order fully in
// n log n; the result is the one of the general adjacent-swap sort.
template <>
bool LList<MVListableNodeLink>::Sort(bool (*before)(const MVListableNodeLink&, const MVListableNodeLink&));

// Walks the entries of a selection whose node is a pickable of one type.
class MVPickableIterator {
public:
    // Sorts the list into score order first when asked.
    MVPickableIterator(LList<MVListableNodeLink>& list, MVPickableType type, bool sort);
    // From the entry at position on.
    MVPickableIterator(const LListIterator<MVListableNodeLink>& position, MVPickableType type);

    // Standing on an entry whose node is still there.
    bool IsValid() const { return GetNode() != nullptr; }
    void Next();
    // The current node; null at the end or when it is no T.
    template <class T>
    T* GetSpecializedPtr() const
    {
        return dynamic_cast<T*>(GetNode());
    }
    MVPickable* GetNode() const;
    MVListableNodeLink* GetEntry() const { return m_current; }

private:
    // Moves on from the current entry to the first that matches.
    void SkipToMatch();

    MVListableNodeLink* m_current;
    MVPickableType m_type;
};
