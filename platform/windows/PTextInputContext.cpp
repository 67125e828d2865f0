/*
 * Passes key events from a context to the backend's input method and the results back to the
 * client, and keeps the current context in one static pointer. HandleEvent goes down to the peer;
 * the peer answers through the User... calls, which forward to the client if there is one.
 */
#include "platform/windows/PTextInputContext.h"

#include "platform/windows/PBackend.h"

namespace {

PTextInputContext* g_current = nullptr; // not retained: cleared by the context's destruction

} // namespace

PTextInputContext::PTextInputContext(PTextInputClient* client) : m_client(client)
{
    // The input method of the backend current when the context is made.
    if (PBackend* backend = PBackendGetCurrent())
        m_peer = backend->CreateTextInputContextPeer();
}

PTextInputContext::~PTextInputContext()
{
    if (g_current == this)
        g_current = nullptr;
    delete m_peer;
}

PTextInputContext* PTextInputContext::GetCurrent()
{
    return g_current;
}

void PTextInputContext::Activate()
{
    if (g_current == this)
        return;
    PTextInputContext* previous = g_current;
    // Switched before either peer is told, so that IsCurrent gives the new state inside both
    // FocusChanged calls. The former context hears first.
    g_current = this;
    if (previous && previous->m_peer)
        previous->m_peer->FocusChanged(previous, false);
    if (m_peer)
        m_peer->FocusChanged(this, true);
}

void PTextInputContext::Deactivate()
{
    if (g_current != this)
        return;
    g_current = nullptr;
    if (m_peer)
        m_peer->FocusChanged(this, false);
}

bool PTextInputContext::HandleEvent(PEvent* event)
{
    return event && m_peer && m_peer->FilterKeyEvent(this, event);
}

void PTextInputContext::DiscardMarkedText()
{
    if (m_peer && m_reporting == 0)
        m_peer->Reset(this);
}

void PTextInputContext::UserSetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength)
{
    if (!m_client)
        return;
    // A count and not a flag, since these calls can nest: going 0, 1, 2 and back to 1 still holds
    // off the Reset in DiscardMarkedText until the outermost call ends.
    ++m_reporting;
    m_client->SetMarkedText(text ? text : "", selectionStart, selectionLength);
    --m_reporting;
}

void PTextInputContext::UserUnmarkText()
{
    if (!m_client)
        return;
    ++m_reporting;
    m_client->UnmarkText();
    --m_reporting;
}

void PTextInputContext::UserInsertText(const char* text)
{
    if (!m_client || !text)
        return;
    ++m_reporting;
    m_client->InsertText(text);
    --m_reporting;
}

void PTextInputContext::SetPeer(PTextInputContextPeer* peer)
{
    if (peer == m_peer)
        return;
    // Without the early return above, setting the same peer again would delete the one being kept.
    delete m_peer;
    m_peer = peer;
}
