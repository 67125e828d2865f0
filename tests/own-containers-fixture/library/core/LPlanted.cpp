#include <cstring>
#include <new>
// Only allowed uses: the C library, std::move, std::swap.
void LPlantedSwap(int& a, int& b) { std::swap(a, b); }
