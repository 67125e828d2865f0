/*
 * Keeps a pasteboard in memory and the display's CLIPBOARD selection in step, in both directions.
 * Going out, a change to item 1 ends in Offer, which advertises target names; bytes are produced
 * later, when a client asks and GTK calls Get. Coming in, GTK's callbacks only mark the foreign
 * content as pending, and Synchronize fetches it when next called. Three flags steer this: m_owner
 * (the selection is ours), m_offering (we are changing the selection ourselves) and
 * m_foreignPending (another client's content is unread).
 */
#include "platform/gtk/PGtkPasteboard.h"
#include "platform/gtk/PGtkPasteboardPrivate.h"

#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUTF8 = "public.utf8-plain-text";
constexpr const char* kUTF16 = "public.utf16-plain-text";
constexpr const char* kLegacy = "com.apple.traditional-mac-plain-text";
constexpr const char* kRTF = "public.rtf";

// The X targets of a flavour type, and back. 'z' drops a trailing zero
// (X text has none), 'l' converts between UTF-8 and Latin-1.
struct PGtkTarget {
    const char* target;
    const char* type;
    // 'w' marks 16-bit text: its bytes pass unconverted, but its terminator is two zero bytes.
    char conversion;
};
// Two rows may share a type, as the UTF-8 ones do, but each target appears once. So a target leads
// to one row, while a type has to be looked up by walking the whole table.
const PGtkTarget kPGtkTextTargets[] = {
    {"UTF8_STRING", kUTF8, 'z'},
    {"text/plain;charset=utf-8", kUTF8, 'z'},
    {"STRING", kLegacy, 'l'},
    {"text/plain;charset=utf-16", kUTF16, 'w'},
    {"text/rtf", kRTF, 'z'},
};

const PGtkTarget* PGtkFindByTarget(const char* target)
{
    for (const PGtkTarget& t : kPGtkTextTargets)
        if (std::strcmp(t.target, target) == 0)
            return &t;
    return nullptr;
}

bool PGtkIsTextType(const char* type)
{
    for (const PGtkTarget& t : kPGtkTextTargets)
        if (std::strcmp(t.type, type) == 0)
            return true;
    return false;
}

// Text without its terminating zero (one byte, or one unit for UTF-16).
std::string PGtkWithoutZero(const unsigned char* data, size_t length, size_t unit)
{
    // Takes off one unit at most, and nothing when the data is shorter than a unit. The UTF-16
    // bytes 41 00 00 00 with unit 2 become 41 00; the zero that belongs to the letter stays.
    size_t n = length;
    if (n >= unit && std::memcmp(data + n - unit, "\0\0", unit) == 0)
        n -= unit;
    return std::string(reinterpret_cast<const char*>(data), n);
}

// Characters beyond Latin-1 become one '?' each. C3 A9 gives (3 << 6) | 0x29 = 0xE9, which fits in
// a byte; C4 81 gives 0x101, which does not.
std::string PGtkUTF8ToLatin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            out += code < 0x100 ? char(code) : '?';
            i += 2;
        } else {
            // A longer sequence: its continuation bytes are skipped with it, so the three bytes E2
            // 82 AC leave a single '?' and not three.
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
                ++i;
        }
    }
    return out;
}

// Cannot fail, since every Latin-1 byte has a UTF-8 form of one or two bytes: E9 becomes C0 | 3 =
// C3, then 80 | 29 = A9.
std::string PGtkLatin1ToUTF8(const std::string& latin1)
{
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Targets read from another client: the text ones and names that are
// neither MIME types nor the selection protocol's own (all capitals).
bool PGtkIsPrivateTarget(const char* target)
{
    if (!target || !*target || std::strchr(target, '/'))
        return false;
    // One lower-case letter is enough to tell a private name from protocol targets such as TARGETS
    // or MULTIPLE.
    for (const char* p = target; *p; ++p)
        if (*p >= 'a' && *p <= 'z')
            return true;
    return false;
}

} // namespace

// The GTK callbacks, nested here so that they reach the private flags; each gets the pasteboard as
// its user data.
struct PGtkPasteboard::Glue {
    static void Get(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data)
    {
        auto* self = static_cast<PGtkPasteboard*>(data);
        GdkAtom atom = gtk_selection_data_get_target(selection);
        gchar* name = gdk_atom_name(atom);
        if (!name)
            return;
        // A name outside the table was offered under its own type, so it serves as the flavour
        // type directly.
        const PGtkTarget* text = PGtkFindByTarget(name);
        const char* type = text ? text->type : name;
        size_t length = 0;
        const unsigned char* bytes = self->PPasteboard::GetItemFlavorData(1, type, &length);
        // With no such flavour the selection data is left unset, and the requester sees a failed
        // request.
        if (bytes) {
            std::string out;
            if (!text)
                out.assign(reinterpret_cast<const char*>(bytes), length);
            else if (text->conversion == 'l')
                out = PGtkUTF8ToLatin1(PGtkWithoutZero(bytes, length, 1));
            else
                out = PGtkWithoutZero(bytes, length, text->conversion == 'w' ? 2 : 1);
            gtk_selection_data_set(selection, atom, 8, reinterpret_cast<const guchar*>(out.data()),
                                   static_cast<gint>(out.size()));
        }
        g_free(name);
    }
    static void ClearOffer(GtkClipboard*, gpointer data)
    {
        auto* self = static_cast<PGtkPasteboard*>(data);
        // GTK also calls this when Offer or the destructor replaces or clears our own offer. That
        // is no loss to another client, so the flags must stay as they are.
        if (self->m_offering)
            return;
        self->m_owner = false;
        self->m_foreignPending = true;
    }
    static void OwnerChange(GtkClipboard*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<PGtkPasteboard*>(data);
        // The event also arrives after our own Offer took the selection; m_owner is set by then
        // and nothing is marked for reading.
        if (!self->m_owner)
            self->m_foreignPending = true;
    }
};

PGtkPasteboard* PGtkPasteboard::Create()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return nullptr;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    return clipboard ? new PGtkPasteboard(reinterpret_cast<_GtkClipboard*>(clipboard)) : nullptr;
}

PGtkPasteboard::PGtkPasteboard(_GtkClipboard* clipboard) : PPasteboard("clipboard"), m_clipboard(clipboard)
{
    // GTK owns the clipboard object and lends it out; this reference keeps it alive until the
    // destructor has disconnected the handler.
    g_object_ref(m_clipboard);
    m_ownerChangeHandler =
        g_signal_connect(m_clipboard, "owner-change", G_CALLBACK(&PGtkPasteboard::Glue::OwnerChange), this);
}

PGtkPasteboard::~PGtkPasteboard()
{
    GtkClipboard* clipboard = reinterpret_cast<GtkClipboard*>(m_clipboard);
    g_signal_handler_disconnect(clipboard, m_ownerChangeHandler);
    if (m_owner) {
        // The offer's callbacks name this object: take it back first. The
        // content goes with us, as it does when the program ends.
        m_offering = true;
        gtk_clipboard_clear(clipboard);
    }
    g_object_unref(clipboard);
}

void PGtkPasteboard::Clear()
{
    PPasteboard::Clear();
    // Another client's offer that is still unread must not come back at the next Synchronize after
    // the content was cleared or replaced here.
    m_foreignPending = false;
    Offer();
}

bool PGtkPasteboard::PutItemFlavor(ItemID item, const char* type, const void* data, size_t length)
{
    if (!PPasteboard::PutItemFlavor(item, type, data, length))
        return false;
    m_foreignPending = false;
    // Items other than the first stay in memory and are not shown to the display.
    if (item == 1)
        Offer();
    return true;
}

void PGtkPasteboard::Offer()
{
    GtkClipboard* clipboard = reinterpret_cast<GtkClipboard*>(m_clipboard);
    std::vector<std::string> names;
    const size_t flavors = PPasteboard::GetItemFlavorCount(1);
    for (size_t i = 0; i < flavors; ++i) {
        const char* type = PPasteboard::GetItemFlavorType(1, i);
        if (!type)
            continue;
        if (PGtkIsTextType(type)) {
            for (const PGtkTarget& t : kPGtkTextTargets)
                if (std::strcmp(t.type, type) == 0)
                    names.emplace_back(t.target);
        } else {
            names.emplace_back(type);
        }
    }
    // Set around the GTK calls below because they run ClearOffer for the previous offer before
    // they return.
    m_offering = true;
    if (names.empty()) {
        if (m_owner)
            gtk_clipboard_clear(clipboard);
        m_owner = false;
    } else {
        // Built once names is complete: the entries point into its strings, and a growing vector
        // could move them.
        std::vector<GtkTargetEntry> entries;
        for (size_t i = 0; i < names.size(); ++i)
            entries.push_back({const_cast<gchar*>(names[i].c_str()), 0, static_cast<guint>(i)});
        // A refused selection leaves m_owner false; the content then remains available in memory.
        m_owner = gtk_clipboard_set_with_data(clipboard, entries.data(), static_cast<guint>(entries.size()),
                                              &PGtkPasteboard::Glue::Get, &PGtkPasteboard::Glue::ClearOffer, this);
    }
    m_offering = false;
}

void PGtkPasteboard::Synchronize()
{
    // While we own the selection, the memory underneath is already the truth, and reading it back
    // would be a round trip to ourselves.
    if (m_owner || !m_foreignPending)
        return;
    // Reset before the waits below, which run the main loop: an owner change that arrives
    // meanwhile sets it again and is read next time.
    m_foreignPending = false;
    GtkClipboard* clipboard = reinterpret_cast<GtkClipboard*>(m_clipboard);
    // The base class's Clear and PutItemFlavor are named on purpose in this method. The overrides
    // call Offer, which would take the selection from the client being read.
    PPasteboard::Clear();
    GdkAtom* targets = nullptr;
    gint count = 0;
    if (!gtk_clipboard_wait_for_targets(clipboard, &targets, &count))
        return;
    bool haveUTF8 = false;
    for (gint i = 0; i < count; ++i) {
        gchar* name = gdk_atom_name(targets[i]);
        if (!name)
            continue;
        const PGtkTarget* text = PGtkFindByTarget(name);
        // The client may list both UTF-8 targets; the first that delivers data wins, and a failed
        // one leaves the other its turn. Comparing pointers works because the table rows hold
        // kUTF8 itself.
        const bool wanted = (text && !(text->type == kUTF8 && haveUTF8)) || (!text && PGtkIsPrivateTarget(name));
        if (wanted) {
            GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, targets[i]);
            gint length = selection ? gtk_selection_data_get_length(selection) : -1;
            const guchar* data = selection ? gtk_selection_data_get_data(selection) : nullptr;
            if (data && length >= 0 && static_cast<size_t>(length) <= kMaxFlavorLength) {
                std::string bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
                if (text) {
                    if (text->conversion == 'l')
                        bytes = PGtkLatin1ToUTF8(bytes);
                    // Our text flavours carry their terminating zero.
                    bytes.append(text->conversion == 'w' ? 2 : 1, '\0');
                    if (text->type == kUTF8)
                        haveUTF8 = true;
                }
                PPasteboard::PutItemFlavor(1, text ? text->type : name, bytes.data(), bytes.size());
            }
            if (selection)
                gtk_selection_data_free(selection);
        }
        g_free(name);
    }
    g_free(targets);
}

// Asks through GTK as any client would, so bytes come as Get sends them, without the terminating
// zero. bytes may be null when just the answer matters.
bool PGtkPasteboardTestRequest(const char* target, std::string* bytes)
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GtkSelectionData* selection = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
    if (!selection)
        return false;
    const gint length = gtk_selection_data_get_length(selection);
    const guchar* data = gtk_selection_data_get_data(selection);
    const bool ok = data && length >= 0;
    if (ok && bytes)
        bytes->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    gtk_selection_data_free(selection);
    return ok;
}

// Replacing the offer inside this process makes GTK call ClearOffer with m_offering false, the
// same path as a loss to another program.
void PGtkPasteboardTestSetForeignText(const char* text)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
}
