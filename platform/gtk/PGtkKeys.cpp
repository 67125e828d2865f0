#include "platform/gtk/PGtkKeys.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "platform/windows/PApplication.h"
#include "platform/windows/PWindow.h"

// ---- key events

PGtkKeyEvent::PGtkKeyEvent(PWindow* window, const PKeyEventFields& fields, const GdkEvent* event)
    : PKeyEvent(window, fields), m_event(event ? gdk_event_copy(event) : nullptr)
{
}

PGtkKeyEvent::~PGtkKeyEvent()
{
    if (m_event)
        gdk_event_free(m_event);
}

namespace {

// The hardware keycode held down last: a press of it again before its
// release is the key repeating (the server reports repeats as presses
// only, GDK asking for detectable repeat).
guint16 gPGtkKeyDown = 0;

} // namespace

PEvent* PGtkCreateKeyEvent(const GdkEvent* event, PWindow* owner)
{
    if (!event || (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE))
        return nullptr;
    const GdkEventKey& key = event->key;
    const bool press = event->type == GDK_KEY_PRESS;
    const bool repeat = press && key.hardware_keycode != 0 && key.hardware_keycode == gPGtkKeyDown;
    if (press)
        gPGtkKeyDown = key.hardware_keycode;
    else if (key.hardware_keycode == gPGtkKeyDown)
        gPGtkKeyDown = 0;
    PKeyEventFields fields = PKeyboardTranslateToolkitKey(PKeyboardGetCurrentLayout(), press, key.keyval,
                                                          key.hardware_keycode, key.state, repeat);
    // A modifier key outside the key-code table still types nothing.
    if (key.is_modifier && fields.type != PEventType::FlagsChanged) {
        fields.type = PEventType::FlagsChanged;
        fields.characters.clear();
        fields.charactersIgnoringModifiers.clear();
        fields.repeat = false;
    }
    // A modifier key carries the flags after it; other keys the held ones.
    PKeyboardSetCurrentModifierFlags(fields.modifierFlags);
    return new (std::nothrow) PGtkKeyEvent(owner, fields, event);
}

void PGtkNoteModifierState(const GdkEvent* event)
{
    GdkModifierType state;
    if (!event || !gdk_event_get_state(event, &state))
        return;
    // The one translation of the toolkit's state, for no key.
    PKeyboardSetCurrentModifierFlags(PKeyboardTranslateToolkitKey(nullptr, true, 0, 0, state, false).modifierFlags);
}

// ---- the X server's layout

namespace {

struct PGtkKeyboardState {
    GdkDisplay* display = nullptr;
    GdkKeymap* keymap = nullptr;
    GdkWindow* root = nullptr;
    GdkAtom rulesAtom = GDK_NONE;
    gulong keysChanged = 0;
    std::string names; // the names of the current layout, NUL-separated
    bool hasNames = false;
};

PGtkKeyboardState& KeyboardState()
{
    static PGtkKeyboardState state;
    return state;
}

// The five names (rules, model, layout, variant, options) of the root
// window's property; false without it.
bool PGtkReadRulesNames(std::string fields[5])
{
    PGtkKeyboardState& s = KeyboardState();
    if (!s.root)
        return false;
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar* data = nullptr;
    // Any type: servers write STRING, but nothing else is read from it.
    if (!gdk_property_get(s.root, s.rulesAtom, GDK_NONE, 0, 1024, FALSE, &type, &format, &length, &data))
        return false;
    const bool ok = data && format == 8 && length > 0;
    if (ok) {
        int field = 0;
        for (int i = 0; i < length && field < 5; ++i) {
            if (data[i] == 0)
                ++field;
            else
                fields[field] += char(data[i]);
        }
    }
    g_free(data);
    return ok;
}

void PGtkReloadLayout()
{
    std::string fields[5];
    if (!PGtkReadRulesNames(fields))
        return;
    std::string joined;
    for (const std::string& field : fields) {
        joined += field;
        joined += '\0';
    }
    PGtkKeyboardState& s = KeyboardState();
    if (s.hasNames && joined == s.names)
        return;
    PKeyboardLayout* layout = PKeyboardLayout::CreateFromNames(fields[0].c_str(), fields[1].c_str(),
                                                               fields[2].c_str(), fields[3].c_str(),
                                                               fields[4].c_str());
    if (!layout)
        return;
    s.names = joined;
    s.hasNames = true;
    PKeyboardSetCurrentLayout(layout);
    layout->Release();
}

void PGtkKeysChanged(GdkKeymap*, gpointer)
{
    PGtkReloadLayout();
}

} // namespace

void PGtkKeyboardStart(GdkDisplay* display)
{
    PGtkKeyboardStop();
    if (!display)
        return;
    PGtkKeyboardState& s = KeyboardState();
    s.display = display;
    s.root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    s.rulesAtom = gdk_atom_intern_static_string("_XKB_RULES_NAMES");
    // The names are written after the keymap is loaded, so a change of
    // them may come after "keys-changed".
    if (s.root)
        gdk_window_set_events(s.root, GdkEventMask(gdk_window_get_events(s.root) | GDK_PROPERTY_CHANGE_MASK));
    s.keymap = gdk_keymap_get_for_display(display);
    if (s.keymap)
        s.keysChanged = g_signal_connect(s.keymap, "keys-changed", G_CALLBACK(PGtkKeysChanged), nullptr);
    PGtkReloadLayout();
}

void PGtkKeyboardStop()
{
    PGtkKeyboardState& s = KeyboardState();
    if (s.keymap && s.keysChanged)
        g_signal_handler_disconnect(s.keymap, s.keysChanged);
    // The layout stays current: it describes the keyboard still.
    s = PGtkKeyboardState();
}

bool PGtkKeyboardHandleEvent(const GdkEvent* event)
{
    PGtkKeyboardState& s = KeyboardState();
    if (!event || event->type != GDK_PROPERTY_NOTIFY || !s.root || event->property.window != s.root ||
        event->property.atom != s.rulesAtom)
        return false;
    PGtkReloadLayout();
    return true;
}

// ---- the input method

namespace {

class PGtkTextInputPeer : public PTextInputContextPeer {
public:
    PGtkTextInputPeer() : m_im(gtk_im_multicontext_new())
    {
        g_signal_connect(m_im, "commit", G_CALLBACK(OnCommit), this);
        g_signal_connect(m_im, "preedit-changed", G_CALLBACK(OnPreeditChanged), this);
        g_signal_connect(m_im, "preedit-end", G_CALLBACK(OnPreeditEnd), this);
    }
    ~PGtkTextInputPeer() override
    {
        g_signal_handlers_disconnect_by_data(m_im, this);
        SetClientWindow(nullptr);
        g_object_unref(m_im);
    }

    bool FilterKeyEvent(PTextInputContext* context, PEvent* event) override
    {
        auto* key = dynamic_cast<PGtkKeyEvent*>(event);
        GdkEventKey* gdk = key ? key->GetGdkKey() : nullptr;
        if (!gdk)
            return false;
        m_context = context;
        SetClientWindow(gdk->window);
        // GTK ends a composition before it commits its result: the end
        // waits until the key is through, so that the commit replaces the
        // composition rather than follow it.
        m_filtering = true;
        m_endPending = false;
        const bool taken = gtk_im_context_filter_keypress(m_im, gdk);
        m_filtering = false;
        if (m_endPending && m_context) {
            m_endPending = false;
            m_context->UserUnmarkText();
        }
        return taken;
    }
    void Reset(PTextInputContext* context) override
    {
        m_context = context;
        gtk_im_context_reset(m_im);
    }
    void FocusChanged(PTextInputContext* context, bool focused) override
    {
        m_context = context;
        if (focused)
            gtk_im_context_focus_in(m_im);
        else
            gtk_im_context_focus_out(m_im);
    }

private:
    void SetClientWindow(GdkWindow* window)
    {
        if (window == m_client)
            return;
        // Held while the input method knows it.
        if (window)
            g_object_ref(window);
        gtk_im_context_set_client_window(m_im, window);
        if (m_client)
            g_object_unref(m_client);
        m_client = window;
    }

    static void OnCommit(GtkIMContext*, const char* text, gpointer data)
    {
        auto* peer = static_cast<PGtkTextInputPeer*>(data);
        if (peer->m_context) {
            peer->m_endPending = false;
            peer->m_context->UserInsertText(text);
        }
    }
    void EndComposition()
    {
        if (m_filtering)
            m_endPending = true;
        else if (m_context)
            m_context->UserUnmarkText();
    }
    static void OnPreeditChanged(GtkIMContext* im, gpointer data)
    {
        auto* peer = static_cast<PGtkTextInputPeer*>(data);
        gchar* text = nullptr;
        gint cursor = 0;
        gtk_im_context_get_preedit_string(im, &text, nullptr, &cursor);
        if (peer->m_context) {
            if (text && *text) {
                peer->m_endPending = false;
                peer->m_context->UserSetMarkedText(text, uint64_t(cursor < 0 ? 0 : cursor), 0);
            } else {
                peer->EndComposition();
            }
        }
        g_free(text);
    }
    static void OnPreeditEnd(GtkIMContext*, gpointer data)
    {
        static_cast<PGtkTextInputPeer*>(data)->EndComposition();
    }

    GtkIMContext* m_im;
    PTextInputContext* m_context = nullptr; // the owner, once it called
    GdkWindow* m_client = nullptr;          // one reference
    bool m_filtering = false;
    bool m_endPending = false;
};

} // namespace

PTextInputContextPeer* PGtkCreateTextInputPeer()
{
    return new (std::nothrow) PGtkTextInputPeer;
}
