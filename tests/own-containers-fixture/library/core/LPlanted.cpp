#include <cstring>
#include <new>
// Only allowed uses: the C library, std::move, std::swap.
void LPlantedSwap(int& a, int& b) { std::swap(a, b); }
using namespace std;                       // found: the names unprefixed
using namespace stdext;
