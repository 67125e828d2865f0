/*
 * Start makes a key, a self-signed certificate and the script in a scratch folder, runs the script
 * as a child process and learns its port from a file the script leaves there. Bytes then go from
 * the client through a TLS socket to the plain port and back, with one script thread for each
 * connection. Port and Url mean something only after Start has returned true. The extra trusted
 * certificate is set outside the object, so the destructor takes it back as well as ending the
 * child and removing the folder.
 */
#pragma once

// A scripted TLS server: python3's ssl module ends TLS on a loopback port
// (certificate for "localhost", which the test trusts) and relays each
// connection to a plain ScriptedServer, so a test scripts the service and
// reads the exact requests as for plain HTTP.

#include <fstream>
#include <sstream>
#include <string>

#include "platform/net/PTLSContext.h"
#include "tests/library/net/NetTestSupport.h"

namespace nettest {

// The port is written under a temporary name and renamed, so whoever sees the port file finds the
// whole number in it. Bytes already decrypted inside the TLS object do not wake select, hence the
// check of pending() first. When the client ends its side, only the upstream's write side is shut,
// so a reply still to come gets through.
inline const char* kTLSRelayScript = R"(
import os, select, socket, ssl, sys, threading
cert, key, target, portfile = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', 0))
listener.listen(16)
with open(portfile + '.tmp', 'w') as f:
    f.write(str(listener.getsockname()[1]))
os.rename(portfile + '.tmp', portfile)

def relay(connection):
    try:
        connection.settimeout(10)
        tls = context.wrap_socket(connection, server_side=True)
        upstream = socket.create_connection(('127.0.0.1', target))
        tls.settimeout(None)
        tls.setblocking(False)
        reading = True
        while True:
            if not reading or tls.pending() == 0:
                ready, _, _ = select.select([tls, upstream] if reading else [upstream], [], [], 60)
                if not ready:
                    break
            else:
                ready = [tls]
            if tls in ready:
                try:
                    data = tls.recv(65536)
                except ssl.SSLWantReadError:
                    data = None
                if data == b'':
                    reading = False
                    upstream.shutdown(socket.SHUT_WR)
                elif data:
                    upstream.sendall(data)
            if upstream in ready:
                data = upstream.recv(65536)
                if not data:
                    break
                tls.setblocking(True)
                tls.sendall(data)
                tls.setblocking(False)
        tls.close()
        upstream.close()
    except Exception:
        connection.close()

while True:
    connection, _ = listener.accept()
    threading.Thread(target=relay, args=(connection,), daemon=True).start()
)";

class TLSRelay {
public:
    // False when python3 or openssl is missing or the relay does not come up.
    bool Start(int plainPort)
    {
        if (std::system("command -v python3 >/dev/null 2>&1 && command -v openssl >/dev/null 2>&1") != 0)
            return false;
        m_folder = MakeScratch("duveziz-tlsrelay-");
        // The key has no passphrase (-nodes), as the script loads it without giving one.
        if (std::system(("cd '" + m_folder +
                         "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 "
                         "-subj /CN=localhost -addext subjectAltName=DNS:localhost >/dev/null 2>&1")
                            .c_str()) != 0)
            return false;
        std::ofstream(m_folder + "/relay.py") << kTLSRelayScript;
        if (!m_process.Start({"python3", m_folder + "/relay.py", m_folder + "/cert.pem", m_folder + "/key.pem",
                              std::to_string(plainPort), m_folder + "/port"},
                             {}, m_folder + "/relay.log", m_folder))
            return false;
        if (!testsupport::PollUntil([&] { return std::ifstream(m_folder + "/port").good(); }, 10000))
            return false;
        std::ifstream in(m_folder + "/port");
        in >> m_port;
        // m_trusted is set only here, so after an earlier failure the destructor leaves the trust
        // setting alone.
        PTLSSetExtraTrustedCertificates((m_folder + "/cert.pem").c_str());
        m_trusted = true;
        return m_port > 0;
    }
    ~TLSRelay()
    {
        if (m_trusted)
            PTLSSetExtraTrustedCertificates(nullptr);
        m_process.Kill();
        RemoveScratch(m_folder);
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "https://localhost:" + std::to_string(m_port) + path; }

private:
    std::string m_folder;
    int m_port = 0;
    bool m_trusted = false;
    testsupport::ProcessGroup m_process;
};

} // namespace nettest
