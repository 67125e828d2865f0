#include <string>
#include <vector>
// The platform layer may use the standard library inside itself.
std::vector<std::string> gNames;
