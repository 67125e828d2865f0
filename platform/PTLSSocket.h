#pragma once

#include <cstddef>
#include <string>

#include "platform/PObject.h"

// A TLS client connection over TCP: the server's certificate chain is
// verified against the system's trust store and must name the host.
// Every call waits at most its time, in slices in which the stop test
// (when given) is asked whether to give up.

enum class PTLSStatus : int {
    Done = 0,
    Stopped = 1,
    Failed = 2,   // no connection, a refused certificate, a broken stream
    TimedOut = 3,
    Closed = 4,   // the peer closed the stream cleanly
};

using PTLSStopTest = bool (*)(void* context);

class PTLSSocket : public PObject {
public:
    PTLSSocket() = default;

    PTLSStatus Connect(const char* host, int port, unsigned timeoutMs, PTLSStopTest stop, void* context);
    // Sends every byte or fails.
    PTLSStatus Send(const void* data, size_t length, unsigned timeoutMs, PTLSStopTest stop, void* context);
    // Some bytes (at least one) into the buffer; Closed at the end of the
    // stream.
    PTLSStatus Receive(void* buffer, size_t capacity, size_t* received, unsigned timeoutMs, PTLSStopTest stop,
                       void* context);
    void Close();
    bool IsConnected() const { return m_ssl != nullptr; }
    // Why the last call failed, for diagnostics.
    const char* GetErrorText() const { return m_error.c_str(); }

protected:
    ~PTLSSocket() override;

private:
    // Waits for the descriptor to be readable (or writable); Done when it
    // is.
    PTLSStatus WaitFor(bool write, unsigned& remainingMs, PTLSStopTest stop, void* context);

    int m_fd = -1;
    void* m_context = nullptr; // SSL_CTX
    void* m_ssl = nullptr;     // SSL
    std::string m_error;
};

// A certificate file (PEM) trusted besides the system's store by every
// later connection; null or empty trusts the store alone again. For tests
// that run a server of their own.
void PTLSSetExtraTrustedCertificates(const char* path);
