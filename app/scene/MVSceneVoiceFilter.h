#pragma once

#include <cstdint>

class LSceneNode;
class MVBaseNote;

// What a view shows of the voices: the view a node tree hangs in derives
// from it as well as from LSceneViewRef, and the note-bound nodes ask it
// before they draw or answer a hit test. A tree drawn without such a view
// shows every voice.
class MVSceneVoiceFilter {
public:
    static constexpr int32_t kVoiceCount = 4;

    virtual ~MVSceneVoiceFilter() = default;

    // Voice v (-1 for a note without voice) is drawn.
    bool IsVoiceDrawn(int32_t v) const;
    // A node of voice v answers a hit test.
    bool IsVoiceHit(int32_t v) const;
    // The voice new notes go to: the temporary one while a tool sets it.
    unsigned GetInputVoice() const { return bVoiceOverride ? static_cast<unsigned>(nVoiceOverride) : nActiveVoice; }

    // Only chords and lyrics are shown and edited: notes and bar lines are
    // hidden.
    bool bChordLyricMode = false;
    // The voices shown and editable.
    bool bVoiceShown[kVoiceCount] = {true, true, true, true};
    // Set while the view looks for what lies under the pointer: only the
    // voice being entered answers then.
    bool bFocusTest = false;
    // The voice new notes go to (0-3), unless a tool overrides it.
    unsigned nActiveVoice = 0;
    // A running slur, glissando or tuplet tool keeps input and picking in
    // the voice of its start note.
    bool bVoiceOverride = false;
    int nVoiceOverride = 0;
};

// The filter of the view the node is shown in; null without one.
const MVSceneVoiceFilter* MVGetSceneVoiceFilter(const LSceneNode& node);
// The voice index of the note, -1 without note or voice.
int32_t MVSceneVoiceIndex(const MVBaseNote* note);
// The filter's drawing and hit rules for a node of the note; true without
// a view.
bool MVSceneVoiceDrawn(const LSceneNode& node, const MVBaseNote* note);
bool MVSceneVoiceHit(const LSceneNode& node, const MVBaseNote* note);
// The view shows chords and lyrics only.
bool MVSceneChordLyricMode(const LSceneNode& node);
