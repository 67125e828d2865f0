#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "platform/PTLSSocket.h"

// A TLS socket with its receive buffer, and the long operations that
// connect, send and read lines within a time limit.
class LTLSSocket {
public:
    static constexpr int kHTTPSPort = 443;
    // A line longer than this fails the read.
    static constexpr uint64_t kMaxLineLength = 16u << 20;

    LTLSSocket() = default;
    LTLSSocket(const LTLSSocket&) = delete;
    LTLSSocket& operator=(const LTLSSocket&) = delete;
    ~LTLSSocket() { Close(); }

    bool IsConnected() const { return m_socket && m_socket->IsConnected(); }
    void Close();

    PRef<PTLSSocket> m_socket;
    // Bytes received past the last line taken.
    char m_buffer[4096];
    uint64_t m_start = 0, m_end = 0;
    bool m_closed = false;
};

LProcessResult ProcessHTTPSConnect(LProcessInterface& process, LTLSSocket& socket, const char* host, unsigned ms);
LProcessResult ProcessHTTPSConnect(LProcessInterface& process, LTLSSocket& socket, const char* host, int port,
                                   unsigned ms);
LProcessResult ProcessSend(LProcessInterface& process, LTLSSocket& socket, const void* data, uint64_t length,
                           unsigned ms);
// One line without its line end; the end of the stream ends the last line
// (an empty one when nothing was left).
LProcessResult ProcessRecvLineToWriter(LProcessInterface& process, LTLSSocket& socket,
                                       LStringLongTemplate<char>& writer, unsigned ms);
LProcessResult ProcessRecvLine(LProcessInterface& process, LTLSSocket& socket, LStringLongTemplate<char>& text,
                               unsigned ms);
