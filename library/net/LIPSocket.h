#pragma once

#include <cstddef>
#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"

// The socket layer of every network conversation: blocking I/O as long
// operations, each wait bounded by a limit in milliseconds and polled in
// 200 ms steps for the stop request. Results: 0 done, 1 stopped, 2 failed
// (error, peer closed, or the limit reached). Nothing here words an error.

struct PTLSContext;

// A plain TCP socket: the descriptor, closed by the destructor.
class LIPSocketTCP {
public:
    LIPSocketTCP() = default;
    LIPSocketTCP(const LIPSocketTCP&) = delete;
    LIPSocketTCP& operator=(const LIPSocketTCP&) = delete;
    ~LIPSocketTCP();

    bool IsOpen() const { return m_socket >= 0; }
    void CloseSocket();

    int m_socket = -1;
};

class LSSLSocketTCP;

// The descriptor by value: both socket classes go to the plain functions.
struct LIPSocketTCPRef {
    LIPSocketTCPRef(int socket) : m_socket(socket) {}
    LIPSocketTCPRef(const LIPSocketTCP& socket) : m_socket(socket.m_socket) {}
    LIPSocketTCPRef(const LSSLSocketTCP& socket);

    int m_socket;
};

// A TCP socket that starts plain and can turn to TLS on the same
// connection at any time; from then on every transfer goes through the
// TLS context.
class LSSLSocketTCP {
public:
    static constexpr unsigned kConvertTimeOutMs = 3000;
    // The bound of a handshake begun without a limit of its own.
    static constexpr unsigned kConvertUnlimitedBoundMs = 60000;

    LSSLSocketTCP() { m_hostName[0] = 0; }
    LSSLSocketTCP(const LSSLSocketTCP&) = delete;
    LSSLSocketTCP& operator=(const LSSLSocketTCP&) = delete;
    ~LSSLSocketTCP() { CloseSocketAndContext(); }

    // Keeps the host part of "host[:port]" while unconnected.
    bool SetHostName(const char* address);
    bool InitSSL();
    bool Handshake(unsigned ms);
    bool ConvertSocketToSSLTimeOut(unsigned ms);
    bool ConvertSocketToSSLTimeOut() { return ConvertSocketToSSLTimeOut(kConvertTimeOutMs); }
    bool ConvertSocketToSSL() { return ConvertSocketToSSLTimeOut(kConvertUnlimitedBoundMs); }

    // Reads through the TLS context up to and including a stop character:
    // the bytes stored, else 0 when closed, else the (negative) status.
    long ReadToCharacter(char* buffer, size_t length, const char* stops);
    size_t GetBytesReady();

    // The transfer callbacks of the TLS context on the descriptor.
    int SSLSocketRead(void* data, size_t* length);
    int SSLSocketWrite(const void* data, size_t* length);
    static int _SSLSocketRead(void* connection, void* data, size_t* length);
    static int _SSLSocketWrite(void* connection, const void* data, size_t* length);

    bool IsSSLEnabled() const { return m_context != nullptr; }
    static bool IsSSLSupported() { return true; }
    bool IsOpen() const { return m_socket >= 0; }
    // Whether the TLS connection is in its connected state.
    bool IsSSLConnected() const;

    void CloseSocketAndContext();
    void CloseSocket() { CloseSocketAndContext(); }

    int m_socket = -1;
    PTLSContext* m_context = nullptr;
    char m_hostName[260];
    // No system client identity exists here; kept for the layout's sake.
    void* m_identity = nullptr;
};

inline LIPSocketTCPRef::LIPSocketTCPRef(const LSSLSocketTCP& socket) : m_socket(socket.m_socket) {}

LProcessResult ProcessSend(LProcessInterface& process, LIPSocketTCPRef socket, const void* data, size_t count,
                           unsigned ms);
LProcessResult ProcessSend(LProcessInterface& process, LSSLSocketTCP& socket, const void* data, size_t count,
                           unsigned ms);
LProcessResult ProcessSendString(LProcessInterface& process, LIPSocketTCPRef socket, const char* text,
                                 unsigned ms);
LProcessResult ProcessWaitForDataOrClose(LProcessInterface& process, LIPSocketTCPRef socket, unsigned ms);
LProcessResult ProcessWaitForDataOrClose(LProcessInterface& process, LSSLSocketTCP& socket, unsigned ms);
LProcessResult ProcessRecvReady(LProcessInterface& process, LIPSocketTCPRef socket, void* buffer, size_t size,
                                size_t& received, unsigned ms);
LProcessResult ProcessRecvReady(LProcessInterface& process, LSSLSocketTCP& socket, void* buffer, size_t size,
                                size_t& received, unsigned ms);
LProcessResult ProcessRecvBytes(LProcessInterface& process, LIPSocketTCPRef socket, void* buffer, size_t n,
                                unsigned ms);
LProcessResult ProcessRecvBytes(LProcessInterface& process, LSSLSocketTCP& socket, void* buffer, size_t n,
                                unsigned ms);
LProcessResult ProcessRecvBytes(LProcessInterface& process, LIPSocketTCPRef socket, void* buffer, size_t n,
                                size_t& received, unsigned ms);
LProcessResult ProcessRecvBytes(LProcessInterface& process, LSSLSocketTCP& socket, void* buffer, size_t n,
                                size_t& received, unsigned ms);
LProcessResult ProcessRecvToCharacter(LProcessInterface& process, LIPSocketTCPRef socket, char* buffer,
                                      size_t size, size_t& received, const char* stops, unsigned ms);
LProcessResult ProcessRecvToCharacter(LProcessInterface& process, LSSLSocketTCP& socket, char* buffer,
                                      size_t size, size_t& received, const char* stops, unsigned ms);

// One line without its CR LF (or LF) appended to the writer. A line cut off
// by a close or a time-out is delivered with what arrived (0); 2 only when
// nothing came.
template <class S, class W>
LProcessResult ProcessRecvLineToWriter(LProcessInterface& process, S& socket, W& writer, unsigned ms)
{
    bool any = false;
    for (;;) {
        char piece[48];
        size_t n = 0;
        const LProcessResult result = ProcessRecvToCharacter(process, socket, piece, sizeof piece, n, "\n", ms);
        if (result == LProcessResultStopped)
            return result;
        if (result != LProcessResultDone)
            return any ? LProcessResultDone : result;
        any = true;
        bool end = false;
        if (n > 0 && piece[n - 1] == '\n') {
            end = true;
            --n;
            if (n > 0 && piece[n - 1] == '\r')
                --n;
        } else if (n > 0 && piece[n - 1] == '\r') {
            --n;
        }
        for (size_t i = 0; i < n; ++i)
            writer.AddChar(piece[i]);
        if (end)
            return LProcessResultDone;
    }
}
template <class W>
LProcessResult ProcessRecvLineToWriter(LProcessInterface& process, LIPSocketTCP& socket, W& writer, unsigned ms)
{
    LIPSocketTCPRef ref(socket);
    return ProcessRecvLineToWriter(process, ref, writer, ms);
}

LProcessResult ProcessRecvLine(LProcessInterface& process, LIPSocketTCPRef socket, LStringLongTemplate<char>& line,
                               unsigned ms);
LProcessResult ProcessRecvLine(LProcessInterface& process, LSSLSocketTCP& socket, LStringLongTemplate<char>& line,
                               unsigned ms);

// Exactly n bytes into the vector (its size n). The vector grows as the
// bytes arrive, so a length that a peer merely claims costs no memory.
template <class T>
LProcessResult ProcessRecvBytes(LProcessInterface& process, T& socket, size_t n, LVector<unsigned char>& data,
                                unsigned ms)
{
    constexpr size_t kFirstCapacity = 1u << 20;
    data.SetCount(0);
    if (n == SIZE_MAX)
        return LProcessResultFailed;
    size_t received = 0;
    for (;;) {
        const uint64_t want = n - received < kFirstCapacity ? n + 1 : received + kFirstCapacity + 1;
        if (data.GetCapacity() < want) {
            uint64_t capacity = data.GetCapacity() * 2;
            if (capacity < want)
                capacity = want;
            if (capacity > static_cast<uint64_t>(n) + 1)
                capacity = static_cast<uint64_t>(n) + 1;
            data.SetCount(received); // what arrived moves with the array
            data.SetArrayCapacityLarge(capacity);
            if (!data.GetItems() || data.GetCapacity() < want)
                return LProcessResultFailed;
        }
        const size_t piece = static_cast<size_t>(want - 1 - received);
        size_t got = 0;
        const LProcessResult result = ProcessRecvBytes(process, socket, data.GetItems() + received, piece, got, ms);
        received += got;
        if (result != LProcessResultDone)
            return result;
        if (received == n)
            break;
    }
    data.SetCount(n);
    return LProcessResultDone;
}

// Everything until the peer closes; a close, an error or a time-out after
// the last byte ends the body with what arrived.
template <class T>
LProcessResult ProcessRecvAll(LProcessInterface& process, T& socket, LVector<unsigned char>& data, unsigned ms)
{
    constexpr size_t kPiece = 32768;
    data.SetCount(0);
    for (;;) {
        const uint64_t count = data.GetCount();
        if (data.GetCapacity() < count + kPiece) {
            uint64_t capacity = data.GetCapacity() ? data.GetCapacity() * 2 : kPiece;
            while (capacity < count + kPiece)
                capacity *= 2;
            data.SetArrayCapacityLarge(capacity);
            if (!data.GetItems() || data.GetCapacity() < count + kPiece)
                return LProcessResultFailed;
            data.SetCount(count);
        }
        size_t received = 0;
        const LProcessResult result =
            ProcessRecvReady(process, socket, data.GetItems() + count, kPiece, received, ms);
        if (result == LProcessResultStopped)
            return result;
        if (received == 0)
            break;
        data.SetCount(count + received);
        if (result != LProcessResultDone)
            break;
    }
    return LProcessResultDone;
}
