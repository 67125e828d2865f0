#pragma once

// What the main window's loaders and savers share besides the window
// itself: the canonical form of a document's path, the zoom that lets a
// page fill the view, and the test for fonts a score asks for that this
// computer lacks.

class MVEditorView;
class MVScore;

// The path with every link, "." and ".." resolved, into a 260-byte buffer,
// so that one file always compares equal to itself, however it was
// reached. For a path where nothing is yet, its folder is resolved; one
// whose folder is missing too is kept as given. False, with out empty,
// when the result does not fit.
bool MVCanonicalFilePath(const char* path, char* out);

// True when something other than a regular file is at the path: a folder,
// a FIFO, a device. No reader may be handed such a path.
bool MVPathIsNotRegularFile(const char* path);

// True for a score read from another format (MusicXML, MIDI): it has a
// file, but no native one, so Save asks where to keep it even unchanged.
bool MVScoreIsImported(const MVScore& score);

// Zooms the view by w / p / s about its centre (w the view's width in
// device pixels, p the page width, s the current scale), so that the page
// width fills the view. Nothing while the view has no width yet.
void MVZoomToPageWidth(MVEditorView& view, const MVScore& score);

// True as soon as a font is found whose family is not installed: the
// title, composer, lyricist and copyright texts, the part names, then bar
// by bar and stave by stave the cell texts and the lyrics that bring a
// font of their own. An empty family stands for the default font and is
// never missing.
bool MVScoreHasMissingFont(const MVScore& score);
