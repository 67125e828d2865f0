#pragma once

class PView;

// The least of an alert that the clipboard and drag-and-drop need before
// the application's alerts exist: a caption, a text and up to three
// buttons on a view; the answer is the 1-based button chosen, 0 when the
// alert was closed. The application installs the function that shows it;
// without one every alert is closed unanswered, which each caller takes as
// its cautious choice.
using LAlertChooser = int (*)(PView* view, const char* caption, const char* text, const char* button1,
                              const char* button2, const char* button3, void* context);

// Returns the function installed before.
LAlertChooser LAlertSetChooser(LAlertChooser chooser, void* context);
int LAlertChoose(PView* view, const char* caption, const char* text, const char* button1, const char* button2,
                 const char* button3);
