/*
 * Runs TLS connect, send and line reading as steps of a long operation that the user can stop.
 * Each call hands the process to the platform socket through a stop callback and turns the
 * socket's status into a process result. Line reads share the socket's buffer: bytes received
 * after a line feed stay there for the next read, so the reads on one connection must follow one
 * another.
 */
#include "library/net/LSocket.h"

namespace {

bool LSocketAskStop(void* context)
{
    return static_cast<LProcessInterface*>(context)->IsToStop();
}

LProcessResult LSocketResultOf(PTLSStatus status)
{
    switch (status) {
    case PTLSStatus::Done: return LProcessResultDone;
    case PTLSStatus::Stopped: return LProcessResultStopped;
    default: return LProcessResultFailed;
    }
}

} // namespace

void LTLSSocket::Close()
{
    if (m_socket)
        m_socket->Close();
    m_socket.Reset();
    m_start = m_end = 0;
    m_closed = false;
}

LProcessResult ProcessHTTPSConnect(LProcessInterface& process, LTLSSocket& socket, const char* host, unsigned ms)
{
    return ProcessHTTPSConnect(process, socket, host, LTLSSocket::kHTTPSPort, ms);
}

LProcessResult ProcessHTTPSConnect(LProcessInterface& process, LTLSSocket& socket, const char* host, int port,
                                   unsigned ms)
{
    // The old connection and its unread bytes go first, so a failed connect leaves the socket
    // unconnected.
    socket.Close();
    PRef<PTLSSocket> connection = PRef<PTLSSocket>::Adopt(new PTLSSocket());
    const PTLSStatus status = connection->Connect(host, port, ms, &LSocketAskStop, &process);
    if (status != PTLSStatus::Done)
        return LSocketResultOf(status);
    socket.m_socket = connection;
    return LProcessResultDone;
}

LProcessResult ProcessSend(LProcessInterface& process, LTLSSocket& socket, const void* data, uint64_t length,
                           unsigned ms)
{
    if (!socket.IsConnected())
        return LProcessResultFailed;
    return LSocketResultOf(socket.m_socket->Send(data, length, ms, &LSocketAskStop, &process));
}

LProcessResult ProcessRecvLineToWriter(LProcessInterface& process, LTLSSocket& socket,
                                       LStringLongTemplate<char>& writer, unsigned ms)
{
    writer.Empty();
    if (!socket.IsConnected())
        return LProcessResultFailed;
    for (;;) {
        // Take what the buffer holds up to a line feed.
        uint64_t i = socket.m_start;
        while (i < socket.m_end && socket.m_buffer[i] != '\n')
            ++i;
        // Checked before appending, so the writer never grows past the limit even when no line
        // feed comes.
        if (writer.GetLength() + (i - socket.m_start) > LTLSSocket::kMaxLineLength)
            return LProcessResultFailed;
        if (i > socket.m_start)
            writer.Append(socket.m_buffer + socket.m_start, i - socket.m_start);
        if (i < socket.m_end) {
            // Steps over the line feed. With "OK\r\nAB" in the buffer, i stops at 3, the writer
            // gets "OK\r" and m_start becomes 4, which leaves "AB" for the next call.
            socket.m_start = i + 1;
            break;
        }
        // The buffer is used up, so the next receive may fill it from the start. The limit ms
        // applies to each receive, not to the whole line.
        socket.m_start = socket.m_end = 0;
        if (socket.m_closed)
            break;
        size_t received = 0;
        const PTLSStatus status =
            socket.m_socket->Receive(socket.m_buffer, sizeof socket.m_buffer, &received, ms, &LSocketAskStop, &process);
        if (status == PTLSStatus::Closed) {
            socket.m_closed = true;
            break;
        }
        if (status != PTLSStatus::Done)
            return LSocketResultOf(status);
        socket.m_end = received;
    }
    // The carriage return is cut only here, as it may have come in an earlier receive than its
    // line feed.
    const uint64_t n = writer.GetLength();
    if (n > 0 && writer.GetString()[n - 1] == '\r')
        writer.SetLength(n - 1);
    return LProcessResultDone;
}

LProcessResult ProcessRecvLine(LProcessInterface& process, LTLSSocket& socket, LStringLongTemplate<char>& text,
                               unsigned ms)
{
    return ProcessRecvLineToWriter(process, socket, text, ms);
}
