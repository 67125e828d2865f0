// The outside data of the HTTP client and the mail-exchanger lookup: the
// first byte picks the reader, the rest is its input: 0 an HTTP answer read
// from a socket whose peer sent it and closed, 1 a DNS answer searched for
// its MX record, 2 the text helpers (status code, Content-Length line,
// redirect target against a base, URL split). Nothing may crash, overrun or
// hang, whatever the input.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/core/LProcess.h"
#include "library/net/LHTTP.h"
#include "library/net/LIPConnect.h"
#include "library/net/LIPSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const int kind = data[0] % 3;
    const uint8_t* input = data + 1;
    const size_t length = size - 1;
    LProcessInterfaceVoid process;
    if (kind == 0) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
            return 0;
        // The whole answer fits the pair's buffer: written, then closed.
        size_t done = 0;
        while (done < length) {
            const ssize_t n = send(fds[1], input + done, length - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        LIPSocketTCP socket;
        socket.m_socket = fds[0];
        int status = 0;
        LVector<unsigned char> body;
        ProcessHTTPReceiveResponseTemplated(process, socket, status, body, 1000);
        return 0;
    }
    if (kind == 1) {
        char host[260];
        LIPParseMXAnswer(input, static_cast<int>(length), host);
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(input), length);
    const size_t split = text.find('\n');
    const std::string base = text.substr(0, split);
    const std::string location = split == std::string::npos ? std::string() : text.substr(split + 1);
    LHTTPGetReturnCode(text.c_str());
    size_t contentLength;
    LHTTPParseContentLength(contentLength, text.c_str());
    LStringLongTemplate<char> target;
    LHTTPResolveRedirection(target, base.c_str(), location.c_str());
    char parent[260], host[260], path[64];
    LHTTPGetURLParent(parent, text.c_str());
    ProcessHTTPSplitHost(text.c_str(), host, path, sizeof path);
    return 0;
}
