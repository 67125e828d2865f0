#include "library/sound/LSoundDecoders.h"

#include <fcntl.h>

int LSoundTakeFileOver(LReadFile& file)
{
    if (!file.IsOpen())
        return -1;
    // The duplicate shares the offset and the lock of the open file.
    const int fd = fcntl(file.GetFD(), F_DUPFD_CLOEXEC, 0);
    file.Close();
    return fd;
}
