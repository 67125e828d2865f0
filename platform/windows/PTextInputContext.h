#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PEvent;
class PTextInputContext;

// The text that an input method edits: the view of a context.
class PTextInputClient {
public:
    virtual ~PTextInputClient() = default;
    // The composition (marked text, UTF-8) and its selection in characters.
    virtual void SetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength) = 0;
    // Text the input method commits (UTF-8 as the toolkit gave it).
    virtual void InsertText(const char* text) = 0;
    virtual void UnmarkText() = 0;
    virtual bool HasMarkedText() const = 0;
    // Where the input method shows its candidates, in screen points.
    virtual PRect FirstRectForCharacterRange() const { return PRect{}; }
};

// The backend's input method behind one context (owned by it).
class PTextInputContextPeer {
public:
    virtual ~PTextInputContextPeer() = default;
    // Offered every key event while the context handles it; reports what
    // the input method does through the context's User... entry points.
    // True when the input method took the key.
    virtual bool FilterKeyEvent(PTextInputContext* context, PEvent* event) = 0;
    // Drops the composition.
    virtual void Reset(PTextInputContext* context) {}
    // The context became or stopped being the current one.
    virtual void FocusChanged(PTextInputContext* context, bool focused) {}
};

// An input context: between a view and the input method. One context is
// current at a time; key events reach the input method only through
// HandleEvent. Main thread only.
class PTextInputContext : public PObject {
public:
    // The client is not owned and must outlive the context or be cleared.
    // The current backend's input method becomes its peer.
    explicit PTextInputContext(PTextInputClient* client);
    PTextInputClient* GetClient() const { return m_client; }
    void SetClient(PTextInputClient* client) { m_client = client; }

    // Not retained for the caller; null when none is current.
    static PTextInputContext* GetCurrent();
    void Activate();
    void Deactivate();
    bool IsCurrent() const { return GetCurrent() == this; }

    // The key event goes to the input method; false without one.
    bool HandleEvent(PEvent* event);
    // Drops the composition of the input method (not while it is the one
    // reporting).
    void DiscardMarkedText();

    // What the input method does (the backend's signals, or a test).
    void UserSetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength);
    void UserUnmarkText();
    void UserInsertText(const char* text);

    PTextInputContextPeer* GetPeer() const { return m_peer; }
    // Owned; replaces and deletes the former one.
    void SetPeer(PTextInputContextPeer* peer);

protected:
    ~PTextInputContext() override;

private:
    PTextInputClient* m_client;
    PTextInputContextPeer* m_peer = nullptr;
    int m_reporting = 0; // inside a User... call
};
