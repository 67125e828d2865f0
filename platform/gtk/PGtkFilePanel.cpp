// The GTK backend's file panels: a GtkFileChooserDialog run modally, one
// GtkFileFilter per type group, the chosen files read back as local file
// names (the bytes of the file system, never URIs).

#include <gtk/gtk.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/files/PFilePanel.h"
#include "platform/files/PFilePanelPrivate.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/gtk/PGtkWindowPeer.h"

namespace {

// "*.mvd" as a pattern that matches the extension in any letter case.
std::string CaseFreePattern(const std::string& ext)
{
    // The brackets are needed because GTK's patterns are case-sensitive: "mvd" becomes
    // "*.[mM][vV][dD]".
    std::string pattern = "*.";
    for (unsigned char c : ext) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // In brackets a wildcard stands for itself: "a?" gives "*.[aA][?]", which does not
            // match "ab".
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

// No types means every file. The filter is returned with a floating reference that the chooser
// takes over when it is added or set, so the caller must not unref it.
GtkFileFilter* MakeFilter(const std::string& name, const std::vector<std::string>& types)
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    if (types.empty())
        gtk_file_filter_add_pattern(filter, "*");
    for (const std::string& type : types)
        gtk_file_filter_add_pattern(filter, CaseFreePattern(type).c_str());
    return filter;
}

// Lives on the stack of PGtkRunFilePanel for one run. A filter's position in the vector is the
// index of its type group, so filters must be pushed in group order; the pointers are borrowed and
// serve for comparison.
struct RunState {
    PFilePanel* panel;
    std::vector<GtkFileFilter*> filters;
};

// Translates the chooser's filter back to a group index by pointer. A filter that is not in the
// list, or none, leaves the panel's group as it was.
void FilterChanged(GObject* chooser, GParamSpec*, gpointer data)
{
    auto* state = static_cast<RunState*>(data);
    GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    for (size_t i = 0; i < state->filters.size(); ++i)
        if (state->filters[i] == filter)
            state->panel->UserChoseTypeGroup(static_cast<int>(i));
}

// The test driver of PGtkTestChooseFileInNextFileChooser.
struct TestChoice {
    // Set before the dialog exists and cleared by the handler that serves it, so one request
    // drives one dialog.
    bool pending = false;
    bool keepName = false; // accept what the chooser proposes
    std::string path;
    std::string shownName; // the name the last save chooser proposed
    // The id of the running timer, 0 for none. Timer callbacks zero it before they return
    // G_SOURCE_REMOVE, so that a source already gone is not removed again.
    guint timeout = 0;
};

TestChoice& PendingChoice()
{
    static TestChoice choice;
    return choice;
}

// May run many times while the folder loads: it does nothing until the chooser's file name equals
// the requested path byte for byte, then presses the accept button.
void PressAcceptWhenSelected(GtkFileChooser* chooser, gpointer)
{
    TestChoice& choice = PendingChoice();
    if (!choice.pending)
        return;
    gchar* name = gtk_file_chooser_get_filename(chooser);
    const bool selected = name && choice.path == name;
    g_free(name);
    if (!selected)
        return;
    // Cleared before the click, since the click can make the chooser emit further signals that
    // lead back here.
    choice.pending = false;
    if (choice.timeout)
        g_source_remove(choice.timeout);
    choice.timeout = 0;
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    if (accept)
        gtk_button_clicked(GTK_BUTTON(accept));
}

// The test's file never became selected: the dialog is answered with Cancel, so the panel returns
// as if the user had closed it.
gboolean GiveUp(gpointer dialog)
{
    TestChoice& choice = PendingChoice();
    choice.timeout = 0;
    choice.pending = false;
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

gboolean AcceptAsProposed(gpointer dialog)
{
    TestChoice& choice = PendingChoice();
    choice.timeout = 0;
    if (!choice.pending)
        return G_SOURCE_REMOVE;
    choice.pending = false;
    // Read before the click, which may end the dialog.
    if (gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog))) {
        choice.shownName = name;
        g_free(name);
    }
    if (GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT))
        gtk_button_clicked(GTK_BUTTON(accept));
    return G_SOURCE_REMOVE;
}

// Runs when the dialog appears, after PGtkRunFilePanel has applied the panel's settings. Without a
// pending test request it leaves the dialog to the user.
void SelectOnMap(GtkWidget* dialog, gpointer)
{
    TestChoice& choice = PendingChoice();
    if (!choice.pending)
        return;
    if (choice.keepName) {
        // Once the chooser has shown its folder.
        choice.timeout = g_timeout_add(300, AcceptAsProposed, dialog);
        return;
    }
    // The chooser loads its folder in the background; the selection
    // arrives with "selection-changed", and a bound keeps a test from
    // waiting forever.
    g_signal_connect(dialog, "selection-changed", G_CALLBACK(PressAcceptWhenSelected), nullptr);
    choice.timeout = g_timeout_add(10000, GiveUp, dialog);
    if (gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        // A file that does not exist yet cannot be selected: its folder
        // and name are filled in instead.
        gchar* folder = g_path_get_dirname(choice.path.c_str());
        gchar* name = g_path_get_basename(choice.path.c_str());
        g_signal_connect(dialog, "current-folder-changed", G_CALLBACK(PressAcceptWhenSelected), nullptr);
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name);
        g_free(folder);
        g_free(name);
    } else {
        gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(dialog), choice.path.c_str());
    }
    // The file may be selected already, in which case no further signal might come.
    PressAcceptWhenSelected(GTK_FILE_CHOOSER(dialog), nullptr);
}

} // namespace

// Null withdraws a request that no dialog has served yet.
void PGtkTestChooseFileInNextFileChooser(const char* path)
{
    TestChoice& choice = PendingChoice();
    choice.pending = path != nullptr;
    choice.keepName = false;
    choice.path = path ? path : "";
}

void PGtkTestAcceptNextFileChooser()
{
    TestChoice& choice = PendingChoice();
    choice.pending = true;
    choice.keepName = true;
    choice.path.clear();
    choice.shownName.clear();
}

// Empty until a run armed by PGtkTestAcceptNextFileChooser has recorded a name. The pointer
// belongs to the shared state and holds until that name next changes.
const char* PGtkTestLastFileChooserName()
{
    return PendingChoice().shownName.c_str();
}

PFilePanelResponse PGtkRunFilePanel(PFilePanel& panel, PWindow* parent)
{
    // A GTK chooser picks either files or folders, so folder mode is taken only when files are
    // ruled out; a panel allowing both gets OPEN.
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    if (panel.GetKind() == PFilePanelSave)
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
    else if (panel.GetCanChooseDirectories() && !panel.GetCanChooseFiles())
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;

    // Stays null when the parent has no peer; the dialog is then centered on the screen.
    GtkWindow* owner = nullptr;
    if (PGtkWindowPeer* peer = PGtkWindowPeer::Of(parent))
        owner = peer->GetGtkWindow();
    std::string accept = panel.GetPrompt();
    if (accept.empty())
        accept = panel.GetKind() == PFilePanelSave ? "_Save" : "_Open";
    GtkWidget* dialog = gtk_file_chooser_dialog_new(panel.GetTitle(), owner, action, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, accept.c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), owner ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // GTK allows multiple selection only for opening, so the panel's wish is dropped in the other
    // modes.
    gtk_file_chooser_set_select_multiple(chooser, panel.GetAllowsMultipleSelection() && action == GTK_FILE_CHOOSER_ACTION_OPEN);
    gtk_file_chooser_set_create_folders(chooser, panel.GetCanCreateDirectories());
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (panel.GetDirectory()[0])
        gtk_file_chooser_set_current_folder(chooser, panel.GetDirectory());
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE && panel.GetNameFieldValue()[0])
        gtk_file_chooser_set_current_name(chooser, panel.GetNameFieldValue());
    // The size hint covers both dimensions at once, so a limit on just one of them is ignored.
    if (panel.GetMaxWidth() > 0 && panel.GetMaxHeight() > 0) {
        GdkGeometry geometry{};
        geometry.max_width = static_cast<int>(panel.GetMaxWidth());
        geometry.max_height = static_cast<int>(panel.GetMaxHeight());
        gtk_window_set_geometry_hints(GTK_WINDOW(dialog), nullptr, &geometry, GDK_HINT_MAX_SIZE);
    }

    // Its address goes to the filter handler, which is why that handler is disconnected by this
    // address right after the run.
    RunState state{&panel, {}};
    const std::vector<std::string> names = PFilePanelCopyTypeGroupNames(panel);
    if (!names.empty() && action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
        for (size_t i = 0; i < names.size(); ++i) {
            GtkFileFilter* filter = MakeFilter(names[i], PFilePanelCopyTypeGroupTypes(panel, i));
            state.filters.push_back(filter);
            gtk_file_chooser_add_filter(chooser, filter);
        }
        const int group = panel.GetSelectedTypeGroup();
        // An index out of range, such as -1, preselects nothing.
        if (group >= 0 && group < static_cast<int>(state.filters.size()))
            gtk_file_chooser_set_filter(chooser, state.filters[group]);
        // Connected after the initial filter is set, so that setting it is not reported to the
        // panel as the user's choice.
        g_signal_connect(dialog, "notify::filter", G_CALLBACK(FilterChanged), &state);
    } else if (panel.GetAllowedFileTypeCount() && action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) {
        // Set without being added to the list: it restricts the files shown but offers the user no
        // choice of filters.
        gtk_file_chooser_set_filter(chooser, MakeFilter("", PFilePanelCopyAllowedFileTypes(panel)));
    }
    g_signal_connect(dialog, "map", G_CALLBACK(SelectOnMap), nullptr);

    // Blocks in a nested main loop, where the signal handlers and test timers above run. Closing
    // the window gives a response other than ACCEPT and so counts as cancelling.
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    g_signal_handlers_disconnect_by_data(dialog, &state);
    // A test's bound must not outlive the dialog it watches.
    if (PendingChoice().timeout) {
        g_source_remove(PendingChoice().timeout);
        PendingChoice().timeout = 0;
        PendingChoice().pending = false;
    }
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The list and its strings belong to the caller; each name is copied, then freed. This has
        // to come before the dialog is destroyed.
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* item = files; item; item = item->next) {
            paths.emplace_back(static_cast<const char*>(item->data));
            g_free(item->data);
        }
        g_slist_free(files);
    }
    gtk_widget_destroy(dialog);
    // Accepting without a local file name also counts as cancelling, so PFilePanelOK comes with at
    // least one path, and a cancelled run hands the panel no paths.
    if (response != GTK_RESPONSE_ACCEPT || paths.empty())
        return PFilePanelCancel;
    PFilePanelChoosePaths(panel, paths);
    return PFilePanelOK;
}
