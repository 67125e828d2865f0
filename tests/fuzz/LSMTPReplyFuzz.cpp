// A mail server's replies from a socket whose peer sent the bytes and
// closed: the first byte picks the reader, one reply or the EHLO answer.
// Nothing may crash, overrun or hang; a reply read gives a code of three
// digits and a terminated text.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "library/core/LProcess.h"
#include "library/net/LEmail.h"
#include "library/net/LIPSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    size_t done = 1;
    while (done < size) {
        const ssize_t n = send(fds[1], data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fds[1]);
    LSSLSocketTCP socket;
    socket.m_socket = fds[0];
    LProcessInterfaceVoid process;
    int code = 0;
    if (data[0] & 1) {
        bool startTLS = false;
        ProcessSendEmailSMTPRecvEhloResponse(process, socket, startTLS, code);
    } else {
        char text[260];
        std::memset(text, 'x', sizeof text);
        text[0] = 0;
        if (ProcessSendEmailSMTPRecv(process, socket, code, text) == LProcessResultDone &&
            (code < 0 || code > 999 || strnlen(text, sizeof text) == sizeof text))
            __builtin_trap();
    }
    return 0;
}
