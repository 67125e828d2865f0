#include "library/net/LIPSocket.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/PTLSContext.h"

namespace {

constexpr unsigned kNetStepMs = 200;

uint64_t NetNowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

bool IsStop(const char* stops, char c)
{
    return c != 0 && std::strchr(stops, c) != nullptr;
}

// Waits up to one step for the descriptor; 1 ready, 0 nothing, -1 error.
int PollOnce(int fd, short events, unsigned ms)
{
    for (;;) {
        pollfd p = {fd, events, 0};
        const int n = poll(&p, 1, static_cast<int>(ms));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? 1 : n;
    }
}

// Peeks, then takes the bytes up to and including the first stop
// character, so nothing after it is consumed.
LProcessResult PeekToCharacter(int fd, char* buffer, size_t size, size_t& received, const char* stops)
{
    if (size == 0)
        return LProcessResultDone;
    ssize_t n;
    do
        n = recv(fd, buffer, size, MSG_PEEK);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return LProcessResultFailed;
    size_t take = static_cast<size_t>(n);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        if (IsStop(stops, buffer[i])) {
            take = i + 1;
            break;
        }
    ssize_t got;
    do
        got = recv(fd, buffer, take, 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return LProcessResultFailed;
    received = static_cast<size_t>(got);
    return LProcessResultDone;
}

// The loops both socket kinds share: whole counts of bytes and lines,
// over each kind's own ready read.
template <class S>
LProcessResult RecvBytesOver(LProcessInterface& process, S& socket, void* buffer, size_t n, size_t& received,
                             unsigned ms)
{
    received = 0;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    while (received < n) {
        size_t got = 0;
        const LProcessResult result = ProcessRecvReady(process, socket, bytes + received, n - received, got, ms);
        received += got;
        if (result != LProcessResultDone)
            return result;
    }
    return LProcessResultDone;
}

template <class S>
LProcessResult RecvLineOver(LProcessInterface& process, S& socket, LStringLongTemplate<char>& line, unsigned ms)
{
    line = "";
    LStringLongTemplateWriter<char> writer(line);
    const LProcessResult result = ProcessRecvLineToWriter(process, socket, writer, ms);
    writer.Finish();
    return result;
}

} // namespace

LIPSocketTCP::~LIPSocketTCP()
{
    CloseSocket();
}

void LIPSocketTCP::CloseSocket()
{
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}

// ---- plain sockets ----

LProcessResult ProcessWaitForDataOrClose(LProcessInterface& process, LIPSocketTCPRef socket, unsigned ms)
{
    if (process.IsToStop())
        return LProcessResultStopped;
    unsigned remaining = ms;
    for (;;) {
        if (socket.m_socket < 0)
            return LProcessResultFailed;
        // An error or a hang-up counts as ready: the read that follows
        // sees it.
        if (PollOnce(socket.m_socket, POLLIN, kNetStepMs) != 0)
            return LProcessResultDone;
        if (remaining < kNetStepMs + 1)
            return LProcessResultFailed;
        if (process.IsToStop())
            return LProcessResultStopped;
        remaining -= kNetStepMs;
    }
}

LProcessResult ProcessRecvReady(LProcessInterface& process, LIPSocketTCPRef socket, void* buffer, size_t size,
                                size_t& received, unsigned ms)
{
    received = 0;
    if (size == 0)
        return LProcessResultDone;
    const LProcessResult result = ProcessWaitForDataOrClose(process, socket, ms);
    if (result != LProcessResultDone)
        return result;
    ssize_t n;
    do
        n = recv(socket.m_socket, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return LProcessResultFailed;
    received = static_cast<size_t>(n);
    return LProcessResultDone;
}

LProcessResult ProcessRecvBytes(LProcessInterface& process, LIPSocketTCPRef socket, void* buffer, size_t n,
                                size_t& received, unsigned ms)
{
    return RecvBytesOver(process, socket, buffer, n, received, ms);
}

LProcessResult ProcessRecvBytes(LProcessInterface& process, LIPSocketTCPRef socket, void* buffer, size_t n,
                                unsigned ms)
{
    size_t received;
    return RecvBytesOver(process, socket, buffer, n, received, ms);
}

LProcessResult ProcessRecvToCharacter(LProcessInterface& process, LIPSocketTCPRef socket, char* buffer,
                                      size_t size, size_t& received, const char* stops, unsigned ms)
{
    received = 0;
    const LProcessResult result = ProcessWaitForDataOrClose(process, socket, ms);
    if (result != LProcessResultDone)
        return result;
    return PeekToCharacter(socket.m_socket, buffer, size, received, stops);
}

LProcessResult ProcessSend(LProcessInterface& process, LIPSocketTCPRef socket, const void* data, size_t count,
                           unsigned ms)
{
    if (process.IsToStop())
        return LProcessResultStopped;
    const char* bytes = static_cast<const char*>(data);
    size_t left = count;
    unsigned remaining = ms;
    for (;;) {
        while (left > 0) {
            const ssize_t n = send(socket.m_socket, bytes, left, MSG_NOSIGNAL);
            if (n > 0) {
                bytes += n;
                left -= static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                return LProcessResultFailed;
            }
        }
        if (left == 0)
            return LProcessResultDone;
        const int ready = PollOnce(socket.m_socket, POLLOUT, kNetStepMs);
        if (ready < 0)
            return LProcessResultFailed;
        if (ready == 0) {
            if (remaining < kNetStepMs + 1)
                return LProcessResultFailed;
            remaining -= kNetStepMs;
        }
        if (process.IsToStop())
            return LProcessResultStopped;
    }
}

LProcessResult ProcessSendString(LProcessInterface& process, LIPSocketTCPRef socket, const char* text, unsigned ms)
{
    return ProcessSend(process, socket, text, text ? std::strlen(text) : 0, ms);
}

LProcessResult ProcessRecvLine(LProcessInterface& process, LIPSocketTCPRef socket, LStringLongTemplate<char>& line,
                               unsigned ms)
{
    return RecvLineOver(process, socket, line, ms);
}

// ---- TLS-capable sockets ----

bool LSSLSocketTCP::SetHostName(const char* address)
{
    if (m_socket >= 0)
        return false;
    size_t n = 0;
    if (address)
        while (address[n] && address[n] != ':' && n < sizeof m_hostName - 1) {
            m_hostName[n] = address[n];
            ++n;
        }
    m_hostName[n] = 0;
    return true;
}

bool LSSLSocketTCP::IsSSLConnected() const
{
    return m_context && PTLSIsConnected(m_context);
}

bool LSSLSocketTCP::InitSSL()
{
    if (m_socket < 0 || m_context)
        return false;
    PTLSContext* context = PTLSCreateContext();
    if (!context)
        return false;
    PTLSSetIOFuncs(context, _SSLSocketRead, _SSLSocketWrite);
    PTLSSetConnection(context, this);
    // Never a lower version: without the minimum there is no context.
    if (!PTLSSetProtocolVersionMin12(context)) {
        PTLSRelease(context);
        return false;
    }
    if (m_hostName[0] && !PTLSSetPeerDomainName(context, m_hostName)) {
        PTLSRelease(context);
        return false;
    }
    // The system has no client identity to offer here.
    m_context = context;
    return true;
}

bool LSSLSocketTCP::Handshake(unsigned ms)
{
    if (!m_context || m_socket < 0)
        return false;
    const uint64_t start = NetNowMs();
    for (;;) {
        const uint64_t elapsed = NetNowMs() - start;
        if (elapsed > ms)
            return false;
        bool wantsWrite = false;
        const int status = PTLSHandshake(m_context, &wantsWrite);
        if (status == kPTLSSuccess)
            return true;
        if (status != kPTLSWouldBlock)
            return false;
        // Sleep until the socket can move the handshake on.
        const uint64_t left = ms - elapsed;
        const unsigned step = left < kNetStepMs ? static_cast<unsigned>(left) + 1 : kNetStepMs;
        if (PollOnce(m_socket, wantsWrite ? POLLOUT : POLLIN, step) < 0)
            return false;
    }
}

bool LSSLSocketTCP::ConvertSocketToSSLTimeOut(unsigned ms)
{
    const uint64_t start = NetNowMs();
    if (!InitSSL())
        return false;
    const uint64_t elapsed = NetNowMs() - start;
    if (elapsed >= ms)
        return false;
    return Handshake(ms - static_cast<unsigned>(elapsed));
}

size_t LSSLSocketTCP::GetBytesReady()
{
    if (m_context) {
        if (!PTLSIsConnected(m_context))
            return 0;
        const size_t buffered = PTLSGetBufferedReadSize(m_context);
        if (buffered)
            return buffered;
    }
    int n = 0;
    if (m_socket < 0 || ioctl(m_socket, FIONREAD, &n) < 0 || n < 0)
        return 0;
    return static_cast<size_t>(n);
}

long LSSLSocketTCP::ReadToCharacter(char* buffer, size_t length, const char* stops)
{
    size_t stored = 0;
    int status = kPTLSSuccess;
    while (stored < length) {
        size_t got = 0;
        status = PTLSRead(m_context, buffer + stored, 1, &got);
        if (got == 1) {
            if (IsStop(stops, buffer[stored++]))
                break;
            continue;
        }
        if (status == kPTLSWouldBlock && GetBytesReady() != 0)
            continue;
        break;
    }
    if (stored)
        return static_cast<long>(stored);
    if (status == kPTLSClosedGraceful || status == kPTLSClosedAbort)
        return 0;
    return status;
}

int LSSLSocketTCP::SSLSocketRead(void* data, size_t* length)
{
    const size_t want = *length;
    size_t got = 0;
    int status = kPTLSSuccess;
    while (got < want) {
        const ssize_t n = read(m_socket, static_cast<char*>(data) + got, want - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n == 0)
            status = kPTLSClosedGraceful;
        else if (errno == EINTR)
            continue;
        else if (errno == ENOENT)
            status = kPTLSClosedGraceful;
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            status = kPTLSWouldBlock;
        else if (errno == ECONNRESET)
            status = kPTLSClosedAbort;
        else
            status = kPTLSIOError;
        break;
    }
    *length = got;
    return status;
}

int LSSLSocketTCP::SSLSocketWrite(const void* data, size_t* length)
{
    const size_t want = *length;
    size_t done = 0;
    int status = kPTLSSuccess;
    while (done < want) {
        const ssize_t n = send(m_socket, static_cast<const char*>(data) + done, want - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
            status = kPTLSClosedAbort;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            status = kPTLSWouldBlock;
        else
            status = kPTLSIOError;
        break;
    }
    *length = done;
    return status;
}

int LSSLSocketTCP::_SSLSocketRead(void* connection, void* data, size_t* length)
{
    if (!connection) {
        *length = 0;
        return kPTLSIOError;
    }
    return static_cast<LSSLSocketTCP*>(connection)->SSLSocketRead(data, length);
}

int LSSLSocketTCP::_SSLSocketWrite(void* connection, const void* data, size_t* length)
{
    if (!connection) {
        *length = 0;
        return kPTLSIOError;
    }
    return static_cast<LSSLSocketTCP*>(connection)->SSLSocketWrite(data, length);
}

void LSSLSocketTCP::CloseSocketAndContext()
{
    if (m_context && m_socket >= 0)
        PTLSClose(m_context);
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
    PTLSRelease(m_context);
    m_context = nullptr;
    m_hostName[0] = 0;
    m_identity = nullptr;
}

LProcessResult ProcessWaitForDataOrClose(LProcessInterface& process, LSSLSocketTCP& socket, unsigned ms)
{
    if (socket.m_socket < 0)
        return LProcessResultFailed;
    // Decrypted bytes already in the context would never wake a poll; nor
    // would a close notice when the server keeps the connection open for
    // ours: the read that follows sees the close.
    if (socket.m_context && (socket.GetBytesReady() != 0 || !socket.IsSSLConnected()))
        return LProcessResultDone;
    return ProcessWaitForDataOrClose(process, LIPSocketTCPRef(socket.m_socket), ms);
}

LProcessResult ProcessRecvReady(LProcessInterface& process, LSSLSocketTCP& socket, void* buffer, size_t size,
                                size_t& received, unsigned ms)
{
    received = 0;
    if (size == 0)
        return LProcessResultDone;
    for (;;) {
        const LProcessResult result = ProcessWaitForDataOrClose(process, socket, ms);
        if (result != LProcessResultDone)
            return result;
        const size_t ready = socket.GetBytesReady();
        if (ready == 0)
            return LProcessResultFailed;
        const size_t want = ready < size ? ready : size;
        if (!socket.m_context) {
            const ssize_t n = recv(socket.m_socket, buffer, want, 0);
            if (n > 0) {
                received = static_cast<size_t>(n);
                return LProcessResultDone;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            return LProcessResultFailed;
        }
        size_t got = 0;
        const int status = PTLSRead(socket.m_context, buffer, want, &got);
        if (got > 0) {
            received = got;
            return LProcessResultDone;
        }
        if (status == kPTLSWouldBlock || socket.IsSSLConnected())
            continue;
        return LProcessResultFailed;
    }
}

LProcessResult ProcessRecvBytes(LProcessInterface& process, LSSLSocketTCP& socket, void* buffer, size_t n,
                                size_t& received, unsigned ms)
{
    return RecvBytesOver(process, socket, buffer, n, received, ms);
}

LProcessResult ProcessRecvBytes(LProcessInterface& process, LSSLSocketTCP& socket, void* buffer, size_t n,
                                unsigned ms)
{
    size_t received;
    return RecvBytesOver(process, socket, buffer, n, received, ms);
}

LProcessResult ProcessRecvToCharacter(LProcessInterface& process, LSSLSocketTCP& socket, char* buffer,
                                      size_t size, size_t& received, const char* stops, unsigned ms)
{
    received = 0;
    for (;;) {
        const LProcessResult result = ProcessWaitForDataOrClose(process, socket, ms);
        if (result != LProcessResultDone)
            return result;
        if (!socket.m_context)
            return PeekToCharacter(socket.m_socket, buffer, size, received, stops);
        const long n = socket.ReadToCharacter(buffer, size, stops);
        if (n > 0) {
            received = static_cast<size_t>(n);
            return LProcessResultDone;
        }
        if (!socket.IsSSLConnected())
            return LProcessResultFailed;
    }
}

LProcessResult ProcessRecvLine(LProcessInterface& process, LSSLSocketTCP& socket, LStringLongTemplate<char>& line,
                               unsigned ms)
{
    return RecvLineOver(process, socket, line, ms);
}

LProcessResult ProcessSend(LProcessInterface& process, LSSLSocketTCP& socket, const void* data, size_t count,
                           unsigned ms)
{
    const uint64_t start = NetNowMs();
    if (process.IsToStop())
        return LProcessResultStopped;
    const unsigned step = ms < kNetStepMs ? ms : kNetStepMs;
    const char* bytes = static_cast<const char*>(data);
    size_t left = count;
    for (;;) {
        bool held = false;
        while (left > 0) {
            if (socket.m_context) {
                size_t done = 0;
                const int status = PTLSWrite(socket.m_context, bytes, left, &done);
                bytes += done;
                left -= done < left ? done : left;
                if (status == kPTLSSuccess)
                    continue;
                if (status == kPTLSWouldBlock) {
                    held = left == 0;
                    break;
                }
                return LProcessResultFailed;
            }
            const ssize_t n = send(socket.m_socket, bytes, left, MSG_NOSIGNAL);
            if (n > 0) {
                bytes += n;
                left -= static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                return LProcessResultFailed;
            }
        }
        if (left == 0 && !held)
            return LProcessResultDone;
        // The context holds the rest; writes of no data push it out.
        for (;;) {
            if (held) {
                if (process.IsToStop())
                    return LProcessResultStopped;
                size_t done = 0;
                const int status = PTLSWrite(socket.m_context, nullptr, 0, &done);
                if (status == kPTLSSuccess)
                    return LProcessResultDone;
                if (status != kPTLSWouldBlock)
                    return LProcessResultFailed;
            }
            if (PollOnce(socket.m_socket, POLLOUT, step) < 0)
                return LProcessResultFailed;
            if (NetNowMs() - start > ms)
                return LProcessResultFailed;
            if (process.IsToStop())
                return LProcessResultStopped;
            if (!held)
                break;
        }
    }
}
