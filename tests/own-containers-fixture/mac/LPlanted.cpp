#include <vector>                          // found: a container's header
#include "platform/controls/PTextStoragePrivate.h"  // found: a platform-internal header
#include <algorithm>
#include <utility>

static std::string gName;                  // found: a standard string
// A comment may name std::vector and std::map.
void LPlantedCopy(const PString* s)
{
    const char* text = PStringCopyUTF8(s).c_str(); // found: a string handed out
    std::sort(begin, end);
    char* copy = new (std::nothrow) char[4];
}
