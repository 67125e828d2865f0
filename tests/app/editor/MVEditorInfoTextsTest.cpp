// The status bar texts of the object under the mouse: names by object
// kind, pitches spelled as sounding, score texts taken as plain text and
// cut on a character.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/editor/MVEditorInfoTexts.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/scene/MVBarNodes.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "tests/support/MVEditorFixture.h"

namespace {

using mvtest::ScoreBuilder;
using mvtest::Standard;

class MVInfoTexts : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVInfoTexts() : EditorFixture("info-texts") {}

    // Bar 0: a C#4 tied over the bar line to bar 1; a dotted-quarter
    // metronome mark on bar 0, a quarter one on bar 1. Bar 2: two notes
    // and a rest.
    void SetUp() override
    {
        EditorFixture::SetUp();
        ScoreBuilder b;
        b.Part("Piano", {Standard()}).Bars(3).Systems(3);
        b.Tempo(0, 60, 96).Tempo(1, 100, 64).Time(2, MVTimeNumbers, 6, 8);
        b.Note(0, 0, 0, 3.5f, MVNoteTypeQuarter, {{35, MVAccidentalSharp}});
        b.Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        b.Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        b.Note(2, 0, 0, 1.5f, MVNoteTypeEighth, {36});
        b.Rest(2, 0, 0, 2.5f, MVNoteTypeQuarter);
        UseScore(b.Build(), 1400, 700, false);
        MVScore& s = Score();
        MVTie* tie = s.CreateTie();
        delete s.SetPitchTie(NoteAt(0, 0)->pitches[0], tie);
        tie->to = NoteAt(1, 0)->pitches[0];
        view->UpdateScene();
    }

    MVScore& Score() { return *view->pScore; }
    std::string Info(MVPickable& node)
    {
        char text[kMVInfoTextSize];
        std::memset(text, 'x', sizeof text);
        GetPickableInfo(Score(), node, text);
        return text;
    }
};

TEST_F(MVInfoTexts, KindsAndNames)
{
    MVScore& s = Score();
    MVNoteHeadNode tied(NoteAt(1, 0)->pitches[0]);
    MVNoteHeadNode plain(NoteAt(2, 0)->pitches[0]);
    MVNoteHeadNode rest(NoteAt(2, 2)->pitches[0]);
    MVMetronomeNode dotted(s.bars[0]);
    MVMetronomeNode quarter(s.bars[1]);
    MVTimeSignatureNode time(s.bars[2]);
    MVBarLineNode opening(s.bars[0], true);
    MVKeySignatureNode key(s.GetCell(0, 0));
    MVClefNode clef(s.GetCell(0, 0));
    MVDynamics fz(static_cast<MVDynamicsType>(12));
    MVDynamics ffffff(static_cast<MVDynamicsType>(18));
    MVDynamicsNode fzNode(&fz);
    MVDynamicsNode ffffffNode(&ffffff);
    MVTieNode tie(nullptr);
    // A tempo change is named by its kind; a custom one by its own text.
    MVDynamicTempo rit(MVDynamicTempoRit), pocoAccel(MVDynamicTempoPocoAccel), aTempo(MVDynamicTempoATempo);
    MVDynamicTempo custom;
    std::snprintf(custom.properties.text, sizeof custom.properties.text, "%s", "Swing");
    MVDynamicTempoNode ritNode(&rit), pocoAccelNode(&pocoAccel), aTempoNode(&aTempo), customNode(&custom);
    const std::string aTempoText = std::string("Tempo: ") + aTempo.properties.text;
    struct Case {
        MVPickable* node;
        const char* text;
    } cases[] = {
        {&tied, "Pitch: C#4"},
        {&plain, "Pitch: C4"},
        {&rest, "Rest: Quarter Note"},
        {&dotted, "Tempo: Dotted Quarter Note = 60 BPM"},
        {&quarter, "Tempo: Quarter Note = 100 BPM"},
        {&time, "Time Signature: 6/8 Time"},
        {&opening, "Barline: Begin Repeat"},
        {&key, "Key Signature: C Major/A Minor"},
        {&clef, "Clef: Treble"},
        {&fzNode, "Dynamics: Forzando"},
        {&ffffffNode, "Dynamics: Fortissississississimo"},
        {&tie, "Tie"},
        {&ritNode, "Tempo: Ritardando"},
        {&pocoAccelNode, "Tempo: Poco Accelerando"},
        {&aTempoNode, aTempoText.c_str()},
        {&customNode, "Tempo: Swing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Info(*c.node), c.text) << c.text;
}

TEST_F(MVInfoTexts, ObjectsWithoutATextGiveNone)
{
    MVCellText text;
    MVCellTextNode textNode(&text);
    MVBeamNode beam(nullptr);
    MVMeasureNumberNode number(Score().bars[0]);
    MVDynamicsNode orphan(nullptr);
    MVNoteHeadNode noPitch(nullptr);
    for (MVPickable* node : {static_cast<MVPickable*>(&textNode), static_cast<MVPickable*>(&beam),
                             static_cast<MVPickable*>(&number), static_cast<MVPickable*>(&orphan),
                             static_cast<MVPickable*>(&noPitch)})
        EXPECT_EQ(Info(*node), "");
    // A beat that is no note value names nothing either.
    Score().bars[0]->tempoBeatUnit = 100;
    MVMetronomeNode odd(Score().bars[0]);
    EXPECT_EQ(Info(odd), "");
}

TEST_F(MVInfoTexts, ScoreTextsArePlainTextCutOnACharacter)
{
    MVChordInfo info;
    std::snprintf(info.name, sizeof info.name, "%s", "C%s%n%d");
    MVChord* chord = Score().CreateChord(info);
    ASSERT_NE(chord, nullptr);
    MVChordNode chordNode(chord);
    EXPECT_EQ(Info(chordNode), "Chord: C%s%n%d");
    delete chord;

    // A tempo text of two-byte characters filling its whole buffer: the
    // text is cut before the character that does not fit whole.
    MVDynamicTempo tempo;
    std::string long2;
    while (long2.size() + 2 < sizeof tempo.properties.text)
        long2 += "\xc3\xa9";
    std::snprintf(tempo.properties.text, sizeof tempo.properties.text, "%s", long2.c_str());
    MVDynamicTempoNode tempoNode(&tempo);
    const std::string got = Info(tempoNode);
    EXPECT_LT(got.size(), kMVInfoTextSize);
    EXPECT_GE(got.size(), kMVInfoTextSize - 3);
    EXPECT_EQ(got.rfind("Tempo: \xc3\xa9", 0), 0u);
    // Whole characters only: the cut text is a prefix of the full one of
    // even length after the label.
    EXPECT_EQ((got.size() - std::strlen("Tempo: ")) % 2, 0u);
}

TEST_F(MVInfoTexts, TransposingStavesNameTheSoundingPitch)
{
    MVStave* stave = Score().GetCell(2, 0)->stave;
    stave->transposeKey = 9; // Bb major: 10 semitones
    stave->transposeOctaves = 1;
    stave->bTransposeUp = false;
    MVNoteHeadNode head(NoteAt(2, 0)->pitches[0]);
    // C4 (60) - 12 + 10 = 58, spelled for the cell's key of C.
    EXPECT_EQ(Info(head), "Pitch: A#3");
}

TEST_F(MVInfoTexts, RestingOnANoteShowsItsPitchAndLeavingRestoresTheStatus)
{
    m_main.StatusBarSetText("before", 1);
    const LPointTemplate<float> p = Centre(Head(NoteAt(2, 1)));
    view->EvMouseMove(int(p.x), int(p.y));
    EXPECT_STREQ(m_main.StatusBarGetText(1), "Pitch: D4");
    EXPECT_TRUE(view->bInfoTextShown);
    const int restored = m_main.midiStatus;
    view->EvMouseMove(2, 2);
    EXPECT_FALSE(view->bInfoTextShown);
    EXPECT_EQ(m_main.midiStatus, restored + 1);
    EXPECT_STREQ(m_main.StatusBarGetText(1), "No MIDI Device Selected");

    // Pointing at an object without a text leaves the bar as it is.
    m_main.StatusBarSetText("kept", 1);
    MVCellText text;
    MVCellTextNode textNode(&text);
    view->PickableInfo(textNode);
    EXPECT_FALSE(view->bInfoTextShown);
    EXPECT_STREQ(m_main.StatusBarGetText(1), "kept");
}

} // namespace
