#pragma once

#include <cstddef>

// A client TLS connection over transfer callbacks that the caller supplies:
// the context never touches a descriptor itself. The server's certificate
// chain is verified against the system's trust store (and the extra
// certificates below) and, when a peer name is set, must name that host.
//
// Statuses, as the socket layer above expects them.
enum : int {
    kPTLSSuccess = 0,
    kPTLSWouldBlock = -9803,
    kPTLSClosedGraceful = -9805,
    kPTLSClosedAbort = -9806,
    kPTLSProtocolError = -9800,
    kPTLSCertificateRefused = -9807,
    kPTLSIOError = -36,
};

// Move bytes for the context: *length is the request on entry and the bytes
// moved on return.
using PTLSReadFunc = int (*)(void* connection, void* data, size_t* length);
using PTLSWriteFunc = int (*)(void* connection, const void* data, size_t* length);

struct PTLSContext;

// A client-side stream context; null when none can be made.
PTLSContext* PTLSCreateContext();
void PTLSRelease(PTLSContext* context);
bool PTLSSetIOFuncs(PTLSContext* context, PTLSReadFunc read, PTLSWriteFunc write);
bool PTLSSetConnection(PTLSContext* context, void* connection);
// TLS 1.2 as the lowest version; false when it cannot be set.
bool PTLSSetProtocolVersionMin12(PTLSContext* context);
// Server-name indication and the name the certificate must carry.
bool PTLSSetPeerDomainName(PTLSContext* context, const char* name);
// One handshake step: kPTLSWouldBlock until it is done; *wantsWrite tells
// which readiness of the descriptor the next step waits for.
int PTLSHandshake(PTLSContext* context, bool* wantsWrite);
int PTLSRead(PTLSContext* context, void* data, size_t length, size_t* processed);
// A write the transport cannot take at once is kept by the context (all of
// it counts as processed) and kPTLSWouldBlock returned; writes of no data
// then push it out.
int PTLSWrite(PTLSContext* context, const void* data, size_t length, size_t* processed);
// Decrypted bytes waiting in the context.
size_t PTLSGetBufferedReadSize(PTLSContext* context);
// Handshake done and neither side has closed or failed.
bool PTLSIsConnected(PTLSContext* context);
// Sends the close notice (once; best effort).
void PTLSClose(PTLSContext* context);

// A certificate file (PEM) trusted besides the system's store by every
// later context; null or empty trusts the store alone again. For tests that
// run a server of their own.
void PTLSSetExtraTrustedCertificates(const char* path);
// For tests: makes PTLSSetProtocolVersionMin12 fail, as on a system
// without TLS 1.2.
void PTLSSetRefuseMinimumVersionForTesting(bool refuse);
