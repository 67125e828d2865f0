#pragma once

// Hover previews are real edits of the score. A road that reads the whole
// score (export, print, playback, copying a selection) holds one of these
// for its run: the radial menu's preview and the running operation's hover
// preview are taken out at the start and shown again at the end, so that
// no previewed note, bar or mark reaches a file, a page or the clipboard.

class MVEditorView;

class MVPreviewsOut {
public:
    explicit MVPreviewsOut(MVEditorView* view);
    ~MVPreviewsOut();
    MVPreviewsOut(const MVPreviewsOut&) = delete;
    MVPreviewsOut& operator=(const MVPreviewsOut&) = delete;

private:
    MVEditorView* m_view;
    bool m_menu = false;
    bool m_operation = false;
};
