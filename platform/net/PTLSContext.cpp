/*
 * Runs a client TLS session with OpenSSL over read and write callbacks, which a custom BIO calls
 * whenever the library wants to move encrypted bytes. Settings gather in the context first; the
 * first handshake call turns them into an SSL object, after which the callbacks, version floor and
 * peer name can't change. The handshake is repeated until it succeeds, and only then do reads and
 * writes reach the session. Failures and closure are remembered in the context, so later calls
 * answer from its flags. The extra trust path and the minimum-version refusal are shared by all
 * contexts.
 */
#include "platform/net/PTLSContext.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

struct PTLSContext {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    PTLSReadFunc read = nullptr;
    PTLSWriteFunc write = nullptr;
    void* connection = nullptr;
    std::string peer;
    // Set at the first attempt, even one that fails: configured with a null ssl means that setup
    // failed for good, and each later handshake call reports an I/O error.
    bool configured = false;
    bool handshakeDone = false;
    bool failed = false;
    bool closed = false;
    // A write the transport could not take yet; OpenSSL wants it offered
    // again as it was.
    std::vector<unsigned char> pending;
};

namespace {

std::mutex gTrustLock;
std::string gExtraTrust;
std::atomic<bool> gRefuseMinimum{false};

std::once_flag gMethodOnce;
BIO_METHOD* gMethod = nullptr;

PTLSContext* ContextOf(BIO* bio)
{
    return static_cast<PTLSContext*>(BIO_get_data(bio));
}

int BioRead(BIO* bio, char* data, int size)
{
    BIO_clear_retry_flags(bio);
    PTLSContext* c = ContextOf(bio);
    if (!c || !c->read || size <= 0)
        return -1;
    size_t length = static_cast<size_t>(size);
    const int status = c->read(c->connection, data, &length);
    // Moved bytes take precedence over the status: if 5 bytes are asked for and 3 come with
    // kPTLSWouldBlock, 3 is returned and the wait shows up on the next call.
    if (length > 0)
        return static_cast<int>(length);
    if (status == kPTLSWouldBlock) {
        // Without the retry flag OpenSSL would take the -1 for a fatal transport error instead of
        // reporting SSL_ERROR_WANT_READ.
        BIO_set_retry_read(bio);
        return -1;
    }
    if (status == kPTLSClosedGraceful)
        return 0;
    return -1;
}

int BioWrite(BIO* bio, const char* data, int size)
{
    BIO_clear_retry_flags(bio);
    PTLSContext* c = ContextOf(bio);
    if (!c || !c->write || size <= 0)
        return -1;
    size_t length = static_cast<size_t>(size);
    const int status = c->write(c->connection, data, &length);
    if (length > 0)
        return static_cast<int>(length);
    if (status == kPTLSWouldBlock) {
        BIO_set_retry_write(bio);
        return -1;
    }
    return -1;
}

long BioControl(BIO*, int command, long, void*)
{
    // The handshake flushes its BIO and treats a result of 0 as failure, so the flush must report
    // success although nothing is buffered here.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio)
{
    // OpenSSL refuses to read or write through a BIO that isn't marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* Method()
{
    std::call_once(gMethodOnce, [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "duveziz transfer");
        if (m) {
            BIO_meth_set_read(m, BioRead);
            BIO_meth_set_write(m, BioWrite);
            BIO_meth_set_ctrl(m, BioControl);
            BIO_meth_set_create(m, BioCreate);
        }
        gMethod = m;
    });
    return gMethod;
}

// Makes the session on first use, once every setting is in.
bool Configure(PTLSContext* c)
{
    if (c->configured)
        return c->ssl != nullptr;
    c->configured = true;
    SSL_CTX_set_verify(c->ctx, SSL_VERIFY_PEER, nullptr);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
    // HTTP/1.0 answers end where the server closes, often without notice.
    SSL_CTX_set_options(c->ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
    // A blocked write is retried from the copy in pending, at another address than the caller's
    // buffer; OpenSSL rejects such a retry without this mode.
    SSL_CTX_set_mode(c->ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_default_verify_paths(c->ctx);
    {
        std::lock_guard<std::mutex> guard(gTrustLock);
        if (!gExtraTrust.empty() && SSL_CTX_load_verify_locations(c->ctx, gExtraTrust.c_str(), nullptr) != 1) {
            ERR_clear_error();
            return false;
        }
    }
    BIO_METHOD* method = Method();
    SSL* ssl = method ? SSL_new(c->ctx) : nullptr;
    if (!ssl)
        return false;
    BIO* bio = BIO_new(method);
    if (!bio) {
        SSL_free(ssl);
        return false;
    }
    BIO_set_data(bio, c);
    // The session now owns the BIO, so from here on SSL_free releases both. The BIO merely borrows
    // the context pointer.
    SSL_set_bio(ssl, bio, bio);
    if (!c->peer.empty()) {
        // The first call sends the name to the server, the second makes verification match the
        // certificate against it. With an empty peer neither happens, and only the chain is
        // checked.
        if (SSL_set_tlsext_host_name(ssl, c->peer.c_str()) != 1 || SSL_set1_host(ssl, c->peer.c_str()) != 1) {
            SSL_free(ssl);
            ERR_clear_error();
            return false;
        }
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    }
    SSL_set_connect_state(ssl);
    c->ssl = ssl;
    return true;
}

// The status of a failed call; a fatal one ends the connection.
int StatusOf(PTLSContext* c, int r)
{
    // SSL_get_error consults the thread's error queue, so it has to run before the queue is
    // cleared. Clearing it afterwards keeps old entries from distorting the next call's result.
    const int why = SSL_get_error(c->ssl, r);
    switch (why) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
        ERR_clear_error();
        return kPTLSWouldBlock;
    case SSL_ERROR_ZERO_RETURN:
        c->closed = true;
        ERR_clear_error();
        return kPTLSClosedGraceful;
    case SSL_ERROR_SYSCALL:
        c->failed = true;
        if (ERR_peek_error() == 0) {
            // The transport ended without a close notice.
            c->closed = true;
            return kPTLSClosedGraceful;
        }
        ERR_clear_error();
        return kPTLSClosedAbort;
    default:
        c->failed = true;
        ERR_clear_error();
        return kPTLSClosedAbort;
    }
}

} // namespace

PTLSContext* PTLSCreateContext()
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return nullptr;
    PTLSContext* c = new (std::nothrow) PTLSContext;
    if (!c) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    c->ctx = ctx;
    return c;
}

void PTLSRelease(PTLSContext* c)
{
    if (!c)
        return;
    if (c->ssl)
        SSL_free(c->ssl);
    // The session holds its own reference to the SSL_CTX; this drops the one from creation. No
    // close notice is sent here, so PTLSClose has to come first if the peer should get one.
    SSL_CTX_free(c->ctx);
    delete c;
}

bool PTLSSetIOFuncs(PTLSContext* c, PTLSReadFunc read, PTLSWriteFunc write)
{
    if (!c || c->configured)
        return false;
    c->read = read;
    c->write = write;
    return true;
}

bool PTLSSetConnection(PTLSContext* c, void* connection)
{
    if (!c)
        return false;
    c->connection = connection;
    return true;
}

bool PTLSSetProtocolVersionMin12(PTLSContext* c)
{
    if (!c || c->configured || gRefuseMinimum.load())
        return false;
    return SSL_CTX_set_min_proto_version(c->ctx, TLS1_2_VERSION) == 1;
}

bool PTLSSetPeerDomainName(PTLSContext* c, const char* name)
{
    if (!c || c->configured)
        return false;
    c->peer = name ? name : "";
    return true;
}

int PTLSHandshake(PTLSContext* c, bool* wantsWrite)
{
    if (wantsWrite)
        *wantsWrite = false;
    if (!c || !Configure(c))
        return kPTLSIOError;
    if (c->handshakeDone)
        return kPTLSSuccess;
    if (c->failed || c->closed)
        return kPTLSClosedAbort;
    const int r = SSL_do_handshake(c->ssl);
    if (r == 1) {
        if (SSL_get_verify_result(c->ssl) != X509_V_OK) {
            c->failed = true;
            return kPTLSCertificateRefused;
        }
        c->handshakeDone = true;
        return kPTLSSuccess;
    }
    const int why = SSL_get_error(c->ssl, r);
    if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
        if (wantsWrite)
            *wantsWrite = why == SSL_ERROR_WANT_WRITE;
        return kPTLSWouldBlock;
    }
    c->failed = true;
    // The verification result survives the failed handshake and tells a rejected certificate from
    // other protocol failures. Only this call gives the reason; later ones return
    // kPTLSClosedAbort.
    const bool refused = SSL_get_verify_result(c->ssl) != X509_V_OK;
    ERR_clear_error();
    return refused ? kPTLSCertificateRefused : kPTLSProtocolError;
}

int PTLSRead(PTLSContext* c, void* data, size_t length, size_t* processed)
{
    *processed = 0;
    if (!c || !c->ssl || !c->handshakeDone)
        return kPTLSIOError;
    if (c->closed)
        return kPTLSClosedGraceful;
    if (c->failed)
        return kPTLSClosedAbort;
    if (length == 0)
        return kPTLSSuccess;
    size_t n = 0;
    const int r = SSL_read_ex(c->ssl, data, length, &n);
    if (r == 1) {
        *processed = n;
        return kPTLSSuccess;
    }
    return StatusOf(c, r);
}

int PTLSWrite(PTLSContext* c, const void* data, size_t length, size_t* processed)
{
    *processed = 0;
    if (!c || !c->ssl || !c->handshakeDone)
        return kPTLSIOError;
    if (c->failed || c->closed)
        return kPTLSClosedAbort;
    // The kept bytes go out before new data, preserving order. While they still block, *processed
    // stays 0 and the new data is not taken, so the caller must offer it again.
    if (!c->pending.empty()) {
        size_t n = 0;
        const int r = SSL_write_ex(c->ssl, c->pending.data(), c->pending.size(), &n);
        if (r != 1)
            return StatusOf(c, r);
        c->pending.clear();
    }
    if (length == 0)
        return kPTLSSuccess;
    size_t n = 0;
    const int r = SSL_write_ex(c->ssl, data, length, &n);
    if (r == 1) {
        *processed = n;
        return kPTLSSuccess;
    }
    const int status = StatusOf(c, r);
    if (status == kPTLSWouldBlock) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        // With 1000 bytes blocked, all 1000 are copied and reported as processed along with
        // kPTLSWouldBlock. The caller must not send them again, but call until pending has
        // drained.
        c->pending.assign(bytes, bytes + length);
        *processed = length;
    }
    return status;
}

size_t PTLSGetBufferedReadSize(PTLSContext* c)
{
    if (!c || !c->ssl)
        return 0;
    // These bytes have already left the transport, so waiting for the descriptor to become
    // readable could stall while data is here.
    const int n = SSL_pending(c->ssl);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

bool PTLSIsConnected(PTLSContext* c)
{
    return c && c->ssl && c->handshakeDone && !c->failed && !c->closed &&
           !(SSL_get_shutdown(c->ssl) & SSL_RECEIVED_SHUTDOWN);
}

void PTLSClose(PTLSContext* c)
{
    if (!c || !c->ssl || !c->handshakeDone || c->failed)
        return;
    // One attempt, without waiting for the peer's notice or pushing out pending. Whatever the
    // result, the context counts as closed afterwards.
    SSL_shutdown(c->ssl);
    ERR_clear_error();
    c->closed = true;
}

void PTLSSetExtraTrustedCertificates(const char* path)
{
    std::lock_guard<std::mutex> guard(gTrustLock);
    // The path is read when a context is configured, so one already created but not yet
    // handshaking is affected too.
    gExtraTrust = path ? path : "";
}

void PTLSSetRefuseMinimumVersionForTesting(bool refuse)
{
    gRefuseMinimum.store(refuse);
}
