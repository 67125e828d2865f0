/*
 * Runs GTK's print dialog on a PPrintInfo and later sends a finished PDF to the printer chosen
 * there. RunModal fills the dialog from the info, runs it, and on OK lets ReadBack turn the
 * choices into the info again. It also keeps the printer, settings and page setup, which
 * SendToPrinter needs, so an accepted RunModal has to come first. A cancelled or unusable dialog
 * leaves the info untouched and nothing to send to. Printing to a file ends with the path in the
 * info, as SendToPrinter refuses virtual printers.
 */
#include "platform/gtk/PGtkPrintPanel.h"

#include <gtk/gtkunixprint.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gtk/PGtkWindowPeer.h"
#include "platform/drawing/PPrintPanel.h"

namespace {

// Called, when set, with the filled dialog just before it runs; one hook serves all panels.
PGtkPrintPanelRunHook gPGtkPrintPanelHook = nullptr;
void* gPGtkPrintPanelHookData = nullptr;

// A null text becomes an empty string; a long one is cut to size - 1 characters, so the result is
// always terminated.
void PGtkPrintPanelCopy(char* out, unsigned long size, const char* text)
{
    std::snprintf(out, size, "%s", text ? text : "");
}

// GTK's names of the papers the library knows, as the library names them;
// other papers keep GTK's own display name.
void PGtkPrintPanelPaperName(GtkPaperSize* paper, char* out, unsigned long size)
{
    const char* name = gtk_paper_size_get_name(paper);
    static const struct {
        const char* gtk;
        const char* ours;
    } kNames[] = {
        {"na_letter", "US Letter"}, {"na_legal", "US Legal"},     {"na_invoice", "US Statement"},
        {"na_ledger", "US Ledger"}, {"na_11x17", "US Tabloid"},
    };
    for (const auto& entry : kNames)
        if (name && std::strcmp(name, entry.gtk) == 0) {
            PGtkPrintPanelCopy(out, size, entry.ours);
            return;
        }
    // "iso_a4", "iso_b5": the letter and its one digit.
    if (name && std::strncmp(name, "iso_", 4) == 0 && (name[4] == 'a' || name[4] == 'b') && name[5] >= '0' &&
        name[5] <= '7' && name[6] == 0) {
        // "iso_a4" becomes "A4". "iso_a10" fails the test above, since a character follows its
        // first digit, and gets GTK's display name.
        const char ours[3] = {static_cast<char>(name[4] - 'a' + 'A'), name[5], 0};
        PGtkPrintPanelCopy(out, size, ours);
        return;
    }
    // A custom paper has no name worth showing, so it yields an empty string.
    PGtkPrintPanelCopy(out, size, gtk_paper_size_is_custom(paper) ? "" : gtk_paper_size_get_display_name(paper));
}

// The named paper of that portrait size within a point, else a custom one.
GtkPaperSize* PGtkPrintPanelPaperFor(double width, double height)
{
    // An info with 595 x 842 finds A4, which GTK has as about 595.28 x 841.89. The first match is
    // copied, because the whole list is freed before returning; the caller frees the result in
    // either case.
    GtkPaperSize* found = nullptr;
    GList* papers = gtk_paper_size_get_paper_sizes(FALSE);
    for (GList* item = papers; item; item = item->next) {
        GtkPaperSize* paper = static_cast<GtkPaperSize*>(item->data);
        if (!found && std::fabs(gtk_paper_size_get_width(paper, GTK_UNIT_POINTS) - width) < 1 &&
            std::fabs(gtk_paper_size_get_height(paper, GTK_UNIT_POINTS) - height) < 1)
            found = gtk_paper_size_copy(paper);
    }
    g_list_free_full(papers, reinterpret_cast<GDestroyNotify>(gtk_paper_size_free));
    return found ? found : gtk_paper_size_new_custom("custom", "", width, height, GTK_UNIT_POINTS);
}

// Holds its own references to what the last accepted dialog chose, from RunModal until the next
// run or destruction.
class PGtkPrintPanel : public PPrintPanel {
public:
    ~PGtkPrintPanel() override { Forget(); }

    PPrintPanelResult RunModal(PWindow* parent, PPrintInfo& info) override
    {
        // Without a parent, or with one that has no peer, the dialog simply has no window to stay
        // above.
        const PGtkWindowPeer* peer = parent ? PGtkWindowPeer::Of(parent) : nullptr;
        GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, peer ? peer->GetGtkWindow() : nullptr);
        GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);

        // The job is a PDF document of our own: a file printer offers PDF
        // only, and printers take it as it is.
        int capabilities = GTK_PRINT_CAPABILITY_GENERATE_PDF;
        if (m_options & PPrintPanelShowsCopies)
            capabilities |= GTK_PRINT_CAPABILITY_COPIES;
        if (m_options & PPrintPanelShowsPreview)
            capabilities |= GTK_PRINT_CAPABILITY_PREVIEW;
        if (m_options & PPrintPanelShowsScaling)
            capabilities |= GTK_PRINT_CAPABILITY_SCALE;
        gtk_print_unix_dialog_set_manual_capabilities(print, static_cast<GtkPrintCapabilities>(capabilities));
        // GTK offers paper size and orientation as one group of controls, so either option brings
        // in both.
        gtk_print_unix_dialog_set_embed_page_setup(
            print, (m_options & (PPrintPanelShowsPaperSize | PPrintPanelShowsOrientation)) != 0);
        gtk_print_unix_dialog_set_support_selection(print, (m_options & PPrintPanelShowsPrintSelection) != 0);
        gtk_print_unix_dialog_set_has_selection(print, FALSE);

        // The paper as the info has it, in GTK's portrait terms.
        const bool landscape = info.orientation == 1;
        // paperSize is stored as the page is turned, while GTK wants the portrait size and a
        // separate orientation: a landscape 842 x 595 goes in as 595 x 842.
        const double width = landscape ? info.paperSize.height : info.paperSize.width;
        const double height = landscape ? info.paperSize.width : info.paperSize.height;
        GtkPageSetup* setup = gtk_page_setup_new();
        GtkPaperSize* paper = PGtkPrintPanelPaperFor(width, height);
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_paper_size_free(paper);
        gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
        const PRect bounds = info.imageableBounds;
        // GTK takes margins where the info has a rectangle. On a portrait page 612 wide with
        // bounds at x 18 and 576 wide, the right margin is 612 - 18 - 576 = 18. Bounds that reach
        // past the paper give 0 and not a negative margin.
        gtk_page_setup_set_left_margin(setup, bounds.origin.x, GTK_UNIT_POINTS);
        gtk_page_setup_set_top_margin(setup, bounds.origin.y, GTK_UNIT_POINTS);
        gtk_page_setup_set_right_margin(
            setup, std::fmax(0, info.paperSize.width - bounds.origin.x - bounds.size.width), GTK_UNIT_POINTS);
        gtk_page_setup_set_bottom_margin(
            setup, std::fmax(0, info.paperSize.height - bounds.origin.y - bounds.size.height), GTK_UNIT_POINTS);
        gtk_print_unix_dialog_set_page_setup(print, setup);
        g_object_unref(setup);

        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_n_copies(settings, info.copies > 0 ? info.copies : 1);
        gtk_print_settings_set_orientation(settings, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                               : GTK_PAGE_ORIENTATION_PORTRAIT);
        // The info counts pages from 1 and GTK from 0, both ends included: pages 3 to 5 become {2,
        // 4}. A first page of 0 or a reversed span sets no range.
        if (info.firstPage > 0 && info.lastPage >= info.firstPage) {
            GtkPageRange range = {info.firstPage - 1, info.lastPage - 1};
            gtk_print_settings_set_print_pages(settings, GTK_PRINT_PAGES_RANGES);
            gtk_print_settings_set_page_ranges(settings, &range, 1);
        }
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        // An empty name leaves the preselection to GTK.
        if (info.printerName[0])
            gtk_print_settings_set_printer(settings, info.printerName);
        if (info.destination == PPrintDestinationFile && info.outputPath[0])
            if (char* uri = g_filename_to_uri(info.outputPath, nullptr, nullptr)) {
                // g_filename_to_uri gives null for a path that is not absolute; the dialog then
                // opens without a preset file.
                gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
                g_free(uri);
            }
        gtk_print_unix_dialog_set_settings(print, settings);
        g_object_unref(settings);
        // -1 tells GTK that there is no current page, which disables that choice.
        gtk_print_unix_dialog_set_current_page(print, info.firstPage > 0 ? info.firstPage - 1 : -1);

        // Has to come after all the settings, so that the hook sees the dialog as the user would,
        // and before gtk_dialog_run, which blocks until a response.
        if (gPGtkPrintPanelHook)
            gPGtkPrintPanelHook(dialog, gPGtkPrintPanelHookData);
        const int response = gtk_dialog_run(GTK_DIALOG(dialog));
        PPrintPanelResult result = PPrintPanelCancel;
        // Drops the choices of an earlier run before the response is looked at, so that after a
        // cancel SendToPrinter cannot use an old printer.
        Forget();
        if (response == GTK_RESPONSE_OK && ReadBack(print, info)) {
            result = PPrintPanelOK;
            // The dialog lends its printer and page setup, so one is referenced and the other
            // copied to outlive gtk_widget_destroy below. The settings come as a new object that
            // is already ours.
            if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print))
                m_printer = GTK_PRINTER(g_object_ref(printer));
            m_settings = gtk_print_unix_dialog_get_settings(print);
            if (GtkPageSetup* chosen = gtk_print_unix_dialog_get_page_setup(print))
                m_setup = gtk_page_setup_copy(chosen);
        }
        gtk_widget_destroy(dialog);
        return result;
    }

    // Blocks until the print system has answered, and returns true when it accepted the job, not
    // when the paper is out. The kept choices are not used up, so several files can follow one
    // dialog.
    bool SendToPrinter(const char* pdfPath) override
    {
        if (!m_printer || !m_settings || !m_setup || !pdfPath || gtk_printer_is_virtual(m_printer))
            return false;
        GtkPrintJob* job = gtk_print_job_new("Reriru PDF File", m_printer, m_settings, m_setup);
        GError* error = nullptr;
        // Fails when the file cannot be opened; the job is then dropped unsent.
        if (!gtk_print_job_set_source_file(job, pdfPath, &error)) {
            g_clear_error(&error);
            g_object_unref(job);
            return false;
        }
        // The backend reports once the printer system took the job or
        // refused it.
        struct Wait {
            // Lives on this stack frame and is written by the callback, so the method must not
            // return before done is set.
            GMainLoop* loop;
            bool sent = false;
            bool done = false;
        } wait{g_main_loop_new(nullptr, FALSE)};
        gtk_print_job_send(
            job,
            [](GtkPrintJob*, gpointer data, const GError* failed) {
                Wait* w = static_cast<Wait*>(data);
                w->sent = failed == nullptr;
                w->done = true;
                g_main_loop_quit(w->loop);
            },
            &wait, nullptr);
        // The callback may already have run inside gtk_print_job_send. Quitting a loop that is not
        // running has no effect, so starting it now would wait forever. While it runs, other
        // events of the default context are dispatched too.
        if (!wait.done)
            g_main_loop_run(wait.loop);
        g_main_loop_unref(wait.loop);
        g_object_unref(job);
        return wait.sent;
    }

private:
    // Resets the pointers after releasing them, so it may be called repeatedly, as RunModal and
    // then the destructor do.
    void Forget()
    {
        if (m_printer)
            g_object_unref(m_printer);
        if (m_settings)
            g_object_unref(m_settings);
        if (m_setup)
            g_object_unref(m_setup);
        m_printer = nullptr;
        m_settings = nullptr;
        m_setup = nullptr;
    }

    GtkPrinter* m_printer = nullptr;
    GtkPrintSettings* m_settings = nullptr;
    GtkPageSetup* m_setup = nullptr;

    // The user's choices into the info; false for a job we cannot make
    // (a file printer without a local file to write).
    static bool ReadBack(GtkPrintUnixDialog* print, PPrintInfo& info)
    {
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print);
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print);
        // Changes go into a copy that is written back at the end, so a refused job leaves no
        // half-updated info.
        PPrintInfo chosen = info;
        bool usable = printer != nullptr;
        if (printer && gtk_printer_is_virtual(printer)) {
            const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
            // Null for a URI that names no local file, which makes the choice unusable.
            char* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
            usable = path && path[0];
            if (usable) {
                chosen.destination = PPrintDestinationFile;
                PGtkPrintPanelCopy(chosen.outputPath, sizeof chosen.outputPath, path);
            }
            g_free(path);
        } else if (printer) {
            // A path left from an earlier print to a file must not stay beside a real printer.
            chosen.destination = PPrintDestinationPrinter;
            chosen.outputPath[0] = 0;
        }
        if (printer)
            PGtkPrintPanelCopy(chosen.printerName, sizeof chosen.printerName, gtk_printer_get_name(printer));

        if (GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(print)) {
            // GTK gives these sizes with the orientation applied, so A4 in landscape reads about
            // 842 x 595, the form RunModal expects when it swaps them back.
            const double width = gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS);
            const double height = gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS);
            // A size that is not a number or is under a point keeps the paper, margins and
            // orientation the info came with.
            if (std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1) {
                const GtkPageOrientation orientation = gtk_page_setup_get_orientation(setup);
                // The reversed orientations fold into the two values of the info: 0 upright, 1 on
                // its side.
                chosen.orientation =
                    orientation == GTK_PAGE_ORIENTATION_PORTRAIT || orientation == GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT
                        ? 0
                        : 1;
                chosen.paperSize = PSize{width, height};
                const double left = gtk_page_setup_get_left_margin(setup, GTK_UNIT_POINTS);
                const double top = gtk_page_setup_get_top_margin(setup, GTK_UNIT_POINTS);
                const double pageWidth = gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS);
                const double pageHeight = gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS);
                // Half a point of slack absorbs the rounding of unit conversions. Margins that
                // leave no sensible area fall back to the whole sheet.
                if (left >= 0 && top >= 0 && pageWidth >= 1 && pageHeight >= 1 && left + pageWidth <= width + 0.5 &&
                    top + pageHeight <= height + 0.5)
                    chosen.imageableBounds = PRectMake(left, top, pageWidth, pageHeight);
                else
                    chosen.imageableBounds = PRectMake(0, 0, width, height);
                PGtkPrintPanelPaperName(gtk_page_setup_get_paper_size(setup), chosen.paperName,
                                        sizeof chosen.paperName);
            }
        }
        const int copies = gtk_print_settings_get_n_copies(settings);
        chosen.copies = copies > 0 ? copies : 1;
        if (gtk_print_settings_get_print_pages(settings) == GTK_PRINT_PAGES_RANGES) {
            int count = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
            if (ranges && count > 0) {
                // The info has room for one span, so several ranges become the one that encloses
                // them: {0, 1} and {6, 8} give 0 to 8, stored as pages 1 to 9.
                int first = ranges[0].start, last = ranges[0].end;
                for (int i = 1; i < count; ++i) {
                    first = ranges[i].start < first ? ranges[i].start : first;
                    last = ranges[i].end > last ? ranges[i].end : last;
                }
                // A negative start or an end before the start leaves the info's pages as they
                // were.
                if (first >= 0 && last >= first) {
                    chosen.firstPage = first + 1;
                    chosen.lastPage = last + 1;
                }
            }
            // The array was allocated for the caller; g_free accepts the null of a missing one.
            g_free(ranges);
        }
        g_object_unref(settings);
        if (usable)
            info = chosen;
        return usable;
    }
};

} // namespace

PPrintPanel* PGtkPrintPanelCreate() { return new PGtkPrintPanel; }

// Replaces the hook set before; a null hook turns it off. data is handed back as it came and has
// to stay valid while the hook is set.
void PGtkPrintPanelSetRunHook(PGtkPrintPanelRunHook hook, void* data)
{
    gPGtkPrintPanelHook = hook;
    gPGtkPrintPanelHookData = data;
}
