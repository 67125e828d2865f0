#pragma once

// The transpose dialog as the editor sees it: the allowed shift, the
// interval, the target key (-1 transposes by the interval), whether key
// signatures change and the direction of a key change (0 nearest, 1 up,
// other values down). The window that shows it is the application shell's,
// installed as the presenter; without one the dialog counts as cancelled.

class PView;

class MVTransposeDialog {
public:
    // True for OK; the presenter writes the chosen values into the record.
    using Presenter = bool (*)(MVTransposeDialog& dialog);

    // lowest and highest: the allowed shift in semitones.
    MVTransposeDialog(PView* parent, int lowest, int highest);
    ~MVTransposeDialog();

    const char* GetCaption() const { return "Transpose"; }
    int GetLayoutWidth() const { return 560; }
    int GetLayoutHeight() const { return 231; }
    PView* GetParent() const { return m_parent; }

    // True for OK with values the editor can use: the interval is held in
    // the allowed range, and a target key outside the key indices counts
    // as cancelled.
    bool Run();

    static void SetPresenter(Presenter presenter) { s_presenter = presenter; }

    int nLowest;
    int nHighest;
    int nInterval;
    int nTargetKey = -1;
    bool bChangeKeySignatures = true;
    int nDirection = 0;

private:
    PView* m_parent;
    static Presenter s_presenter;
};
