/*
 * Plays an FTP server whose every reply a test can replace. Serve reads a line, keeps it, offers
 * it to the hook and falls back to Default when the hook is unset or returns false. Transfers need
 * a PASV first: it leaves a listening socket in Control, and AcceptData turns that into a single
 * data connection. While an upload runs, ReceiveData watches the control connection too, so an
 * abort or any other command is answered in the middle of it. The command log and the files are
 * guarded by m_lock, while the public settings are read without it and so belong before the client
 * connects.
 */
#pragma once

// A scripted FTP server on a test thread: one control connection at a
// time, passive data connections on 127.0.0.1, a few files in memory, and
// a hook through which a test answers any command its own way. Every
// command line it reads is kept.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/library/net/NetTestSupport.h"

namespace ftptest {

// Declared ahead because Control refers to the server, while the server's Hook type takes a
// Control.
class FtpServer;

// One control connection as the hook sees it.
struct Control {
    FtpServer& server;
    int fd;
    // Set by PASV and back to -1 once AcceptData has used it; Serve closes whatever is left when
    // the session ends.
    int passive = -1; // listening for the next data connection
    bool Send(const std::string& text) { return nettest::SendAll(fd, text); }
    // The next data connection (5 s), -1 when none came.
    int AcceptData();
};

class FtpServer {
public:
    // Returns true when it answered the command itself.
    using Hook = std::function<bool(Control&, const std::string& verb, const std::string& argument)>;

    FtpServer() : m_server([this](int fd, int) { Serve(fd); }) {}
    ~FtpServer() = default;

    int Port() const { return m_server.Port(); }
    bool Stopping() const { return m_server.Stopping(); }
    std::string Address() const { return "127.0.0.1:" + std::to_string(Port()); }

    std::vector<std::string> Commands()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_commands;
    }
    // The commands without those of the log-on (for the upload's sequence).
    std::vector<std::string> CommandsFrom(const std::string& first)
    {
        // Matches whole lines, so the argument must be given too: with USER, PASS, CWD /incoming,
        // PASV kept, "CWD /incoming" yields the last two. The result is empty when the line never
        // came. Later lines equal to the first are kept as well.
        std::vector<std::string> all = Commands(), out;
        bool on = false;
        for (const std::string& c : all) {
            on = on || c == first;
            if (on)
                out.push_back(c);
        }
        return out;
    }
    std::string File(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return files[name];
    }
    bool HasFile(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return files.count(name) != 0;
    }
    void PutFile(const std::string& name, const std::string& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        files[name] = bytes;
    }

    std::string greeting = "220 Ready\r\n";
    std::string feat = "211-Features:\r\n SIZE\r\n MFMT\r\n211 End\r\n";
    std::vector<std::string> folders = {"/", "/incoming"};
    std::vector<std::string> listing; // lines of LIST and MLSD
    // The command is already in the log when this runs. Returning true skips Default and, for
    // QUIT, also the end of the session, which then lasts until the client closes. It is also
    // asked about commands that arrive during an upload.
    Hook hook;
    // Called with the byte count each time data of an upload arrives.
    std::function<void(size_t)> onData;

private:
    friend struct Control;

    // Takes one byte per recv, so nothing beyond the line is consumed. ReceiveData polls the same
    // socket, and bytes held back in a buffer here would be invisible to that poll.
    bool ReadLine(int fd, std::string& line)
    {
        line.clear();
        long long quiet = 0;
        for (;;) {
            pollfd p = {fd, POLLIN, 0};
            // Short waits let a stopping server leave within about 50 ms.
            const int ready = poll(&p, 1, 50);
            if (m_server.Stopping())
                return false;
            if (ready <= 0) {
                // The quiet time adds up over the whole line and is not reset by a byte: 1800
                // empty waits reach 90000, and the next one gives up.
                if ((quiet += 50) > 90000)
                    return false;
                continue;
            }
            char c;
            if (recv(fd, &c, 1, 0) != 1)
                return false;
            if (c == '\n') {
                // A line ends at LF, with or without a CR before it.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            line += c;
        }
    }

    void Keep(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(line);
    }

    // Receives an upload, answering commands that come on the control
    // connection meanwhile; false when it was aborted.
    bool ReceiveData(Control& control, int data, std::string& bytes)
    {
        char buffer[65536];
        for (;;) {
            pollfd p[2] = {{data, POLLIN, 0}, {control.fd, POLLIN, 0}};
            // The loop has no time limit of its own; with both sockets silent, only a stopping
            // server ends it.
            if (poll(p, 2, 50) <= 0) {
                if (m_server.Stopping())
                    return false;
                continue;
            }
            // Control comes before data, so an ABOR takes effect before any more of the file is
            // read.
            if (p[1].revents & POLLIN) {
                std::string line;
                if (!ReadLine(control.fd, line))
                    return false;
                Keep(line);
                const std::string verb = line.substr(0, line.find(' '));
                const std::string argument = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
                if (hook && hook(control, verb, argument))
                    continue;
                if (verb == "ABOR") {
                    // Both replies of an aborted transfer go out here, which is why Default
                    // returns without a word and stores nothing when this gives false.
                    control.Send("426 Transfer aborted.\r\n226 Abort successful.\r\n");
                    return false;
                }
                control.Send("200 " + verb + " ok\r\n");
                continue;
            }
            // Hang-up and error count as readable, so that recv gets to see them; its result of 0
            // or less is what marks the upload complete.
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = recv(data, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return true;
                bytes.append(buffer, static_cast<size_t>(n));
                // Passes the running total and not the size of the piece: pieces of 1000 and 500
                // bytes report 1000 and then 1500.
                if (onData)
                    onData(bytes.size());
            }
        }
    }

    void Serve(int fd)
    {
        Control control{*this, fd};
        control.Send(greeting);
        std::string line;
        while (ReadLine(fd, line)) {
            Keep(line);
            // For a line without a blank, such as PASV, the position is npos: the verb is then the
            // whole line and the argument is empty.
            const size_t blank = line.find(' ');
            const std::string verb = line.substr(0, blank);
            const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (hook && hook(control, verb, argument))
                continue;
            Default(control, verb, argument);
            if (verb == "QUIT")
                break;
        }
        if (control.passive >= 0)
            close(control.passive);
    }

    void Default(Control& control, const std::string& verb, const std::string& argument)
    {
        if (verb == "USER") {
            control.Send("331 Password required\r\n");
        } else if (verb == "PASS") {
            control.Send("230 Logged in\r\n");
        } else if (verb == "CWD") {
            bool known = false;
            for (const std::string& f : folders)
                known = known || f == argument;
            control.Send(known ? "250 Folder changed\r\n" : "550 No such folder\r\n");
        } else if (verb == "TYPE" || verb == "PBSZ" || verb == "PROT" || verb == "OPTS" || verb == "NOOP") {
            control.Send("200 " + verb + " ok\r\n");
        } else if (verb == "PASV") {
            if (control.passive >= 0)
                close(control.passive);
            // The port is split into two bytes for the reply, so 40000 goes out as 156,64 (156 *
            // 256 + 64).
            int port = 0;
            control.passive = nettest::Listen("127.0.0.1", port);
            // Another address than the server's: the client must use the
            // control connection's server.
            control.Send("227 Entering Passive Mode (10,0,0,5," + std::to_string(port / 256) + "," +
                         std::to_string(port % 256) + ").\r\n");
        } else if (verb == "STOR" || verb == "APPE") {
            control.Send("150 Opening data connection\r\n");
            // The 150 goes out before the wait. If no client connects in time, the 425 closes the
            // exchange and the files stay as they were.
            const int data = control.AcceptData();
            if (data < 0) {
                control.Send("425 No data connection\r\n");
                return;
            }
            std::string bytes;
            const bool complete = ReceiveData(control, data, bytes);
            close(data);
            if (!complete)
                return;
            {
                // Locked only once the data is complete: ReceiveData logs commands through Keep,
                // which takes the same non-recursive mutex, so holding it across the transfer
                // would deadlock.
                std::lock_guard<std::mutex> guard(m_lock);
                if (verb == "APPE")
                    files[argument] += bytes;
                else
                    files[argument] = bytes;
            }
            control.Send("226 Transfer complete\r\n");
        } else if (verb == "SIZE") {
            // HasFile and File each take m_lock themselves, so it must not be held here.
            if (HasFile(argument))
                control.Send("213 " + std::to_string(File(argument).size()) + "\r\n");
            else
                control.Send("550 No such file\r\n");
        } else if (verb == "MLST") {
            if (HasFile(argument))
                control.Send("250-Listing " + argument + "\r\n Type=file;Size=" +
                             std::to_string(File(argument).size()) + "; " + argument + "\r\n250 End\r\n");
            else
                control.Send("550 No such file\r\n");
        } else if (verb == "LIST" || verb == "MLSD") {
            control.Send("150 Here comes the listing\r\n");
            const int data = control.AcceptData();
            if (data < 0) {
                control.Send("425 No data connection\r\n");
                return;
            }
            for (const std::string& l : listing)
                nettest::SendAll(data, l + "\r\n");
            // Closing the data connection tells the client that the listing is over, so it comes
            // before the 226.
            close(data);
            control.Send("226 Listing sent\r\n");
        } else if (verb == "FEAT") {
            control.Send(feat);
        } else if (verb == "MFMT") {
            control.Send("213 Modify=" + argument + "\r\n");
        } else if (verb == "QUIT") {
            control.Send("221 Bye\r\n");
        } else {
            control.Send("502 Not implemented\r\n");
        }
    }

    std::mutex m_lock;
    std::vector<std::string> m_commands;
    std::map<std::string, std::string> files;
    // Last on purpose: members are destroyed in reverse order, so the server goes before the log,
    // the files and the hook that its callback uses.
    nettest::ScriptedServer m_server;
};

// Consumes the listener whether or not a client came, so each PASV serves one transfer and a
// second call returns -1 at once. The caller owns the returned socket and closes it.
inline int Control::AcceptData()
{
    if (passive < 0)
        return -1;
    pollfd p = {passive, POLLIN, 0};
    int fd = -1;
    if (poll(&p, 1, 5000) > 0)
        fd = accept(passive, nullptr, nullptr);
    close(passive);
    passive = -1;
    return fd;
}

} // namespace ftptest
