/*
 * Maps keys to values with a singly linked list searched from the front, so a lookup takes time in
 * proportion to the number of entries. Find does the search for GetValue, Contains and SetValue,
 * while Delete walks the links itself so that it can unlink. SetValue overwrites the value of a
 * key it finds and adds a node only for a new one, so a key is not entered twice.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "library/core/LDebugObject.h"
#include "library/core/LString.h"

// A text key of at most 259 characters, compared byte-wise with case.
template <class T>
class LMapStringKeyTemplate;

template <>
class LMapStringKeyTemplate<char> {
public:
    LMapStringKeyTemplate() { m_text[0] = 0; }
    // Null gives the empty key. Longer text is cut at 259 bytes, so two texts that differ only
    // after that are the same key.
    LMapStringKeyTemplate(const char* text)
    {
        uint64_t n = 0;
        if (text)
            while (n < 259 && text[n])
                ++n;
        if (n)
            std::memcpy(m_text, text, n);
        m_text[n] = 0;
    }
    const char* GetString() const { return m_text; }
    bool operator==(const LMapStringKeyTemplate& other) const
    {
        return std::strcmp(m_text, other.m_text) == 0;
    }

private:
    char m_text[260];
};

template <class K>
inline bool LMapKeysEqual(const K& a, const K& b)
{
    return a == b;
}

// A small association list whose new entries go in front. The map owns
// its nodes with their keys and values.
template <class K, class V>
class LMap : public LDebugObject {
public:
    struct Node {
        Node* next;
        K key;
        V value;
    };

    LMap() = default;
    LMap(const LMap&) = delete;
    LMap& operator=(const LMap&) = delete;
    ~LMap() { Clear(); }

    // On a miss the caller's own fallback comes back by reference; writing to it adds no entry.
    V& GetValue(const K& key, V& fallback)
    {
        Node* node = Find(key);
        return node ? node->value : fallback;
    }
    const V& GetValue(const K& key, const V& fallback) const
    {
        const Node* node = Find(key);
        return node ? node->value : fallback;
    }
    bool Contains(const K& key) const { return Find(key) != nullptr; }

    void SetValue(const K& key, const V& value)
    {
        if (Node* node = Find(key)) {
            node->value = value;
            return;
        }
        m_head = new Node{m_head, key, value};
    }

    void Delete(const K& key)
    {
        // Holds the address of the link leading to the node, so the head needs no case of its own.
        for (Node** link = &m_head; *link; link = &(*link)->next) {
            if (LMapKeysEqual((*link)->key, key)) {
                Node* node = *link;
                *link = node->next;
                delete node;
                return;
            }
        }
    }

    void Clear()
    {
        while (m_head) {
            Node* node = m_head;
            m_head = node->next;
            delete node;
        }
    }

    Node* GetHead() const { return m_head; }

private:
    Node* Find(const K& key) const
    {
        for (Node* node = m_head; node; node = node->next)
            if (LMapKeysEqual(node->key, key))
                return node;
        return nullptr;
    }

    Node* m_head = nullptr;
};
