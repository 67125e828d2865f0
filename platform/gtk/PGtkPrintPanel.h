#pragma once

// The GTK print dialog behind PPrintPanel, inside platform/ only.

#include <gtk/gtk.h>

class PPrintPanel;

// The dialog as a print panel (PGtkBackend::CreatePrintPanel).
PPrintPanel* PGtkPrintPanelCreate();

// Called with the dialog once it is set up, just before it runs modally
// (tests drive it from there); null removes the hook.
using PGtkPrintPanelRunHook = void (*)(GtkWidget* dialog, void* data);
void PGtkPrintPanelSetRunHook(PGtkPrintPanelRunHook hook, void* data);
