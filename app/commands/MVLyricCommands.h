#pragma once

// Lyrics: the score's lyric styles (the default and each verse line's),
// single syllables (attach, edit, move, delete), whole verses (delete,
// align) and the paste of free lyrics from the clipboard.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/files/MVScoreLyrics.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/graphics/LGuiBrush.h"

class MVLyric;
class MVNote;
class MVScore;

// The default lyric font and colour exchanged with the stored ones.
class MVSetScoreLyricDefaultPropCommand : public MVFlipCommand {
public:
    MVSetScoreLyricDefaultPropCommand(MVScore& score, const LFontAttributes& font, const LGuiColor& colour)
        : m_score(score), m_font(font), m_colour(colour)
    {
    }
    const char* GetName() const override { return "Set default lyric style"; }
    void Flip() override;

private:
    MVScore& m_score;
    LFontAttributes m_font;
    LGuiColor m_colour;
};

// One verse line's own font and colour. A null font or colour makes the
// line follow the default; a line past 5 is left alone.
class MVSetScoreLyricPropCommand : public MVCommand {
public:
    MVSetScoreLyricPropCommand(MVScore& score, unsigned char line, const LFontAttributes* font,
                               const LGuiColor* colour);
    const char* GetName() const override { return "Set score lyric properties"; }
    void Execute() override { Exchange(); }
    void Undo() override { Exchange(); }

private:
    void Exchange();

    MVScore& m_score;
    unsigned char m_line;
    // An empty family: no font of the line's own.
    LFontAttributes m_font;
    LGuiColor m_colour;
    bool m_colourSet;
};

// A syllable the lyric tool has finished, appended to its note's lyrics.
// Refused (the command keeps the lyric) when the binding names no plain
// note or the verse lies outside 0-5.
class MVAttachLyricTextCommand : public MVCommand {
public:
    MVAttachLyricTextCommand(MVScore& score, MVNote* note, MVLyric* lyric, const MVCellBinding& binding);
    ~MVAttachLyricTextCommand() override;
    const char* GetName() const override { return "Attach lyric text"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVNote* m_note;
    MVLyric* m_lyric;
    MVCellBinding m_binding;
    // Owned while out of the score.
    bool m_detached = true;
};

// The text and the hyphen and extender flags exchanged with the stored
// ones.
class MVSetLyricTextCommand : public MVFlipCommand {
public:
    MVSetLyricTextCommand(MVScore& score, MVLyric* lyric, const char* text, bool hyphen, bool extender);
    const char* GetName() const override { return "Set lyric"; }
    void Flip() override;

private:
    MVScore& m_score;
    MVLyric* m_lyric;
    LStringLongTemplate<char> m_text;
    bool m_hyphen;
    bool m_extender;
};

// Null for a null lyric.
MVCommand* MVSetLyricTextExecution(MVScore& score, MVLyric* lyric, const char* text, bool hyphen, bool extender);

class MVDeleteLyricCommand : public MVCommand {
public:
    MVDeleteLyricCommand(MVScore& score, MVLyric* lyric) : m_score(score), m_lyric(lyric) {}
    ~MVDeleteLyricCommand() override;
    const char* GetName() const override { return "Delete lyric"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVLyric* m_lyric;
    // The lyric while it is out of the score.
    MVLyric* m_held = nullptr;
    MVLyric* m_previous = nullptr;
};

// Null for a null lyric or one on no plain note.
MVCommand* MVDeleteLyricExecution(MVScore& score, MVLyric* lyric);

// A lyric the move tool has dragged: built with the note whose list holds
// it and the binding it had before, recorded as a change made (a lyric
// dragged onto another note goes into that note's list when the command is
// made). Each exchange swaps the binding and, when the bound note changes,
// moves the lyric into that note's list.
class MVMoveLyricCommand : public MVCommand {
public:
    MVMoveLyricCommand(MVScore& score, MVNote* note, MVLyric* lyric, const MVCellBinding& formerBinding);
    const char* GetName() const override { return "Move lyric"; }
    void Execute() override { Flip(); }
    void Undo() override { Flip(); }

private:
    void Flip();

    MVScore& m_score;
    MVNote* m_note;
    MVLyric* m_lyric;
    MVCellBinding m_binding;
    // Both bindings name plain notes and the lyric is in the note's list:
    // otherwise an exchange could leave the lyric in no list.
    bool m_valid;
};

// Every lyric of the clicked lyric's verse line along its stave and voice.
class MVDeleteLyricVerseCommand : public MVCommand {
public:
    MVDeleteLyricVerseCommand(MVScore& score, MVLyric* lyric, bool fromStaveStart)
        : m_score(score), m_lyric(lyric), m_fromStaveStart(fromStaveStart)
    {
    }
    ~MVDeleteLyricVerseCommand() override;
    const char* GetName() const override { return "Delete Lyric Verse"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVLyric* m_lyric;
    bool m_fromStaveStart;
    // Owned: the detached lyrics, in walk order.
    LVector<MVLyric*> m_lyrics;
};

// Every lyric of the verse line to the clicked lyric's height.
class MVAlginLyricVerseVerticallyCommand : public MVCommand {
public:
    MVAlginLyricVerseVerticallyCommand(MVScore& score, MVLyric* lyric, bool fromStaveStart)
        : m_score(score), m_lyric(lyric), m_fromStaveStart(fromStaveStart)
    {
    }
    const char* GetName() const override { return "Algin Lyric Verse Vertically"; }
    void Execute() override;
    void Undo() override;

private:
    MVScore& m_score;
    MVLyric* m_lyric;
    bool m_fromStaveStart;
    // The height changes, in walk order.
    LVector<float> m_changes;
};

// Free lyrics of the clipboard onto the notes around an anchor note: those
// copied before the copied notes go backwards from the first note of their
// voice in the anchor's cell, the others forwards from the first note of
// their voice at or after the anchor. A pasted lyric replaces the lyric of
// its verse that its note has.
class MVPasteLyricsCommand : public MVCommand {
public:
    // Takes the free lyrics over (lyrics is left empty) and plans the
    // paste; a lyric that finds no note is deleted.
    MVPasteLyricsCommand(MVScore& score, MVNote& anchor, LVector<MVLoadedFreeLyric>& lyrics);
    ~MVPasteLyricsCommand() override;
    const char* GetName() const override { return "Paste lyrics"; }
    void Execute() override;
    void Undo() override;

    // The lyrics still to paste (those bound to a note).
    uint64_t GetPastedCount() const;

private:
    void LinkFreeLyricsWithNotes(int32_t voice, uint64_t count, MVNote* start, bool forward);
    void DeleteVoiceLyrics(int32_t voice);
    // Of two lyrics planned for one verse of one note the later one stays.
    void DropDuplicates();

    MVScore& m_score;
    MVNote& m_anchor;
    bool m_executed = false;
    LVector<MVLoadedFreeLyric> m_lyrics;
    // Owned while executed: the lyrics the paste replaced.
    LVector<MVLyric*> m_displaced;
};

MVCommand* MVPasteLyricsExecution(MVScore& score, MVNote& anchor, LVector<MVLoadedFreeLyric>& lyrics);
