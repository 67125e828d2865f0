#pragma once

// Comparison functions in the C library's sorting convention.
template <class T>
int LArrayAscendingCompare(const T& a, const T& b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

template <class T>
int LArrayDescendingCompare(const T& a, const T& b)
{
    if (b < a)
        return -1;
    if (a < b)
        return 1;
    return 0;
}

// Per element type: the order of list elements for LList::Sort. Element
// types specialise it.
template <class P, class T>
int LListArrayComparePtr(const P& a, const P& b);
