/*
 * A TLS client connection over a non-blocking TCP socket, using OpenSSL. Connect resolves the
 * host, connects, and runs the handshake with certificate and host name checks; Send and Receive
 * then move data. Each tries the OpenSSL call first and, when that wants the socket readable or
 * writable, lets WaitFor poll for it and tries again. Waiting is cut into short slices taken from
 * one time budget per call, with the caller's stop test asked in between. Close frees everything
 * and also runs at the start of Connect.
 */
#include "platform/PTLSSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

namespace {

// The longest single poll, and so about the longest a stop request goes unnoticed while waiting on
// the socket.
constexpr unsigned kSliceMs = 100;

// Guards gExtraTrust, which one thread may set while another is connecting. A change affects later
// connections only.
std::mutex gTrustLock;
std::string gExtraTrust;

SSL* Ssl(void* p)
{
    return static_cast<SSL*>(p);
}

std::string OpenSSLErrorText(const char* what)
{
    std::string text = what;
    // Takes the oldest queued error for the text. The rest is cleared below, so that a later
    // failure doesn't report a stale cause.
    const unsigned long code = ERR_get_error();
    if (code) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

// A non-blocking TCP connection to the first address that answers.
int ConnectTcp(const char* host, int port, unsigned& remainingMs, PTLSStopTest stop, void* context,
               std::string& error)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Accepts IPv4 and IPv6 addresses alike.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo* list = nullptr;
    if (getaddrinfo(host, service, &hints, &list) != 0 || !list) {
        error = "the host name cannot be resolved";
        return -1;
    }
    int fd = -1;
    // Tries the addresses in the resolver's order until one leaves fd open. remainingMs is shared,
    // so time spent on one address is gone for the next.
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        bool connected = false;
        // The usual outcome on a non-blocking socket: the connection is still being made, and the
        // socket turns writable when the attempt has ended.
        if (errno == EINPROGRESS) {
            while (remainingMs > 0) {
                if (stop && stop(context))
                    break;
                // The slice is never larger than what remains, so the unsigned subtraction can't
                // wrap: 250 is used up as 100, 100 and 50.
                const unsigned slice = remainingMs < kSliceMs ? remainingMs : kSliceMs;
                pollfd p = {fd, POLLOUT, 0};
                const int n = poll(&p, 1, static_cast<int>(slice));
                remainingMs -= slice;
                if (n > 0) {
                    // Writable only means that the attempt is over. SO_ERROR tells whether it
                    // succeeded.
                    int soError = 0;
                    socklen_t size = sizeof soError;
                    connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &size) == 0 && soError == 0;
                    break;
                }
                if (n < 0 && errno != EINTR)
                    break;
            }
        }
        // Setting fd back to -1 lets the loop go on to the next address.
        if (!connected) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    if (fd < 0)
        error = "no connection to the host";
    return fd;
}

} // namespace

// A null or empty path turns the extra certificates off again.
void PTLSSetExtraTrustedCertificates(const char* path)
{
    std::lock_guard<std::mutex> guard(gTrustLock);
    gExtraTrust = path ? path : "";
}

PTLSSocket::~PTLSSocket()
{
    Close();
}

// The session is freed before the context and the descriptor it uses. SSL_set_fd leaves the
// descriptor to its owner, so it is closed here. With the members reset, Send and Receive answer
// Failed and a second Close does nothing.
void PTLSSocket::Close()
{
    if (m_ssl) {
        SSL_free(Ssl(m_ssl));
        m_ssl = nullptr;
    }
    if (m_context) {
        SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
        m_context = nullptr;
    }
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// Waits until the socket is ready in one direction and lowers the caller's remainingMs. The stop
// test comes before the time check, so a stop wins over a timeout. A hang-up or socket error also
// counts as Done; the OpenSSL call that follows finds it.
PTLSStatus PTLSSocket::WaitFor(bool write, unsigned& remainingMs, PTLSStopTest stop, void* context)
{
    for (;;) {
        if (stop && stop(context))
            return PTLSStatus::Stopped;
        if (remainingMs == 0)
            return PTLSStatus::TimedOut;
        const unsigned slice = remainingMs < kSliceMs ? remainingMs : kSliceMs;
        pollfd p = {m_fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
        const int n = poll(&p, 1, static_cast<int>(slice));
        remainingMs -= slice;
        if (n > 0)
            return PTLSStatus::Done;
        if (n < 0 && errno != EINTR)
            return PTLSStatus::Failed;
    }
}

// One budget covers the TCP connection and the handshake: if 300 of 5000 ms go to the first, 4700
// are left for the second. Failures after the TCP connection call Close, so no half-open session
// remains.
PTLSStatus PTLSSocket::Connect(const char* host, int port, unsigned timeoutMs, PTLSStopTest stop, void* context)
{
    Close();
    m_error.clear();
    if (!host || !*host || port <= 0 || port > 65535) {
        m_error = "no host";
        return PTLSStatus::Failed;
    }
    unsigned remaining = timeoutMs;
    m_fd = ConnectTcp(host, port, remaining, stop, context, m_error);
    // ConnectTcp answers -1 for a stop and a failure alike, so the stop test is asked again to
    // tell them apart.
    if (m_fd < 0)
        return stop && stop(context) ? PTLSStatus::Stopped : PTLSStatus::Failed;

    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    m_context = ctx;
    if (!ctx) {
        m_error = OpenSSLErrorText("no TLS context");
        Close();
        return PTLSStatus::Failed;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Makes the handshake itself fail when the server's certificate doesn't verify; by default a
    // client would carry on.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
    // HTTP/1.0 answers end where the server closes, often without notice.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
    SSL_CTX_set_default_verify_paths(ctx);
    {
        std::lock_guard<std::mutex> guard(gTrustLock);
        // These certificates add to the system's and don't replace them. A file that can't be read
        // ends the connection attempt and isn't skipped.
        if (!gExtraTrust.empty() && SSL_CTX_load_verify_locations(ctx, gExtraTrust.c_str(), nullptr) != 1) {
            m_error = OpenSSLErrorText("the extra certificates cannot be read");
            Close();
            return PTLSStatus::Failed;
        }
    }
    SSL* ssl = SSL_new(ctx);
    m_ssl = ssl;
    // The host name is given twice for different ends: the extension tells the server which
    // certificate to present, and SSL_set1_host has the certificate checked against the name.
    if (!ssl || SSL_set_fd(ssl, m_fd) != 1 || SSL_set_tlsext_host_name(ssl, host) != 1 ||
        SSL_set1_host(ssl, host) != 1) {
        m_error = OpenSSLErrorText("the TLS session cannot be set up");
        Close();
        return PTLSStatus::Failed;
    }
    // A wildcard must stand for a whole label: "*.example.com" can match, "w*.example.com" can't.
    // It has to be set before the handshake, where the name is checked.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    for (;;) {
        // On a non-blocking socket the handshake takes several calls, each going on where the last
        // one stopped.
        const int r = SSL_connect(ssl);
        if (r == 1)
            break;
        const int why = SSL_get_error(ssl, r);
        PTLSStatus wait;
        if (why == SSL_ERROR_WANT_READ)
            wait = WaitFor(false, remaining, stop, context);
        else if (why == SSL_ERROR_WANT_WRITE)
            wait = WaitFor(true, remaining, stop, context);
        else
            wait = PTLSStatus::Failed;
        if (wait != PTLSStatus::Done) {
            // Read before Close frees the session. A certificate problem gives a clearer text than
            // the general handshake error.
            const long verify = SSL_get_verify_result(ssl);
            m_error = verify != X509_V_OK ? std::string("certificate refused: ") +
                                                X509_verify_cert_error_string(verify)
                                          : OpenSSLErrorText("the TLS handshake failed");
            Close();
            return wait;
        }
    }
    if (SSL_get_verify_result(ssl) != X509_V_OK) {
        m_error = "certificate refused";
        Close();
        return PTLSStatus::Failed;
    }
    return PTLSStatus::Done;
}

// Returns Done only when OpenSSL has taken all the bytes. After a stop, timeout or failure part of
// the data may already have gone out. A length of 0 is Done at once.
PTLSStatus PTLSSocket::Send(const void* data, size_t length, unsigned timeoutMs, PTLSStopTest stop, void* context)
{
    if (!m_ssl)
        return PTLSStatus::Failed;
    const char* bytes = static_cast<const char*>(data);
    unsigned remaining = timeoutMs;
    while (length > 0) {
        if (stop && stop(context))
            return PTLSStatus::Stopped;
        // SSL_write takes an int, so large data goes in pieces of at most 1 MiB. After a wait the
        // same pointer and length are offered again, as OpenSSL requires of a repeated write.
        const int piece = length > (1u << 20) ? (1 << 20) : static_cast<int>(length);
        const int r = SSL_write(Ssl(m_ssl), bytes, piece);
        if (r > 0) {
            bytes += r;
            length -= static_cast<size_t>(r);
            continue;
        }
        const int why = SSL_get_error(Ssl(m_ssl), r);
        PTLSStatus wait = PTLSStatus::Failed;
        // TLS may have to read before it can go on writing, so the wait follows what OpenSSL asks
        // for and not the direction of the call.
        if (why == SSL_ERROR_WANT_READ)
            wait = WaitFor(false, remaining, stop, context);
        else if (why == SSL_ERROR_WANT_WRITE)
            wait = WaitFor(true, remaining, stop, context);
        if (wait != PTLSStatus::Done) {
            m_error = OpenSSLErrorText("sending failed");
            return wait;
        }
    }
    return PTLSStatus::Done;
}

// Returns as soon as some bytes have arrived, often fewer than capacity, so a caller that wants
// the whole answer repeats it until Closed. On every other outcome the received count is 0.
PTLSStatus PTLSSocket::Receive(void* buffer, size_t capacity, size_t* received, unsigned timeoutMs,
                               PTLSStopTest stop, void* context)
{
    *received = 0;
    if (!m_ssl || capacity == 0)
        return PTLSStatus::Failed;
    unsigned remaining = timeoutMs;
    const int piece = capacity > (1u << 20) ? (1 << 20) : static_cast<int>(capacity);
    for (;;) {
        if (stop && stop(context))
            return PTLSStatus::Stopped;
        // Tried before waiting, because OpenSSL may still hold decrypted bytes of an earlier
        // record, which poll on the socket wouldn't show.
        const int r = SSL_read(Ssl(m_ssl), buffer, piece);
        if (r > 0) {
            *received = static_cast<size_t>(r);
            return PTLSStatus::Done;
        }
        const int why = SSL_get_error(Ssl(m_ssl), r);
        // The peer ended the session with a proper close notice.
        if (why == SSL_ERROR_ZERO_RETURN)
            return PTLSStatus::Closed;
        PTLSStatus wait = PTLSStatus::Failed;
        if (why == SSL_ERROR_WANT_READ)
            wait = WaitFor(false, remaining, stop, context);
        else if (why == SSL_ERROR_WANT_WRITE)
            wait = WaitFor(true, remaining, stop, context);
        else if (why == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
            // A peer that closes without its close notice: the end of an
            // HTTP/1.0 answer for many servers.
            return PTLSStatus::Closed;
        if (wait != PTLSStatus::Done) {
            m_error = OpenSSLErrorText("receiving failed");
            return wait;
        }
    }
}
