#pragma once

#include "library/core/LMemory.h"

// The elements of the lists the linked-stave lookups fill (MVScore's
// GetLinked... operations): one counterpart, or one pair of counterparts
// on the same linked stave.
template <class T>
struct MVLinked {
    L_SMALL_OBJECT_ALLOCATION

    MVLinked() = default;
    explicit MVLinked(T* linked) : item(linked) {}

    MVLinked* next = nullptr;
    T* item = nullptr;
};

template <class A, class B>
struct MVPairListable {
    L_SMALL_OBJECT_ALLOCATION

    MVPairListable() = default;
    MVPairListable(A a, B b) : first(a), second(b) {}

    MVPairListable* next = nullptr;
    A first{};
    B second{};
};
