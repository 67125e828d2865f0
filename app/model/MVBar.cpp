/*
 * Builds, copies and tears down bars, cells and voices, and records what changed in them. A voice
 * change sets a flag on the voice and, through its cell, on the bar. A scene change takes a tick
 * from MVNodeLink, keeps it in the bar and logs it with MVScore.
 */
#include "app/model/MVBar.h"

#include "app/model/MVScore.h"

#include <cstring>

MVVoice::~MVVoice()
{
    tuplets.Clear();
    notes.Clear();
    beams.Clear();
}

MVCell::MVCell()
{
    for (uint32_t i = 0; i < kVoiceCount; ++i) {
        voices[i].cell = this;
        voices[i].index = i;
    }
}

// Delegating first makes the new voices point at this cell, not at other.
MVCell::MVCell(const MVCell& other) : MVCell()
{
    clef = other.clef;
    key = other.key;
}

MVCell::~MVCell()
{
    // No range mark may keep pointing at a cell that is gone.
    MVScore::DetachRangeMarksOfCell(*this);
    delete m_marks;
}

const MVCellRangeMarks kMVNoCellRangeMarks;

MVCellRangeMarks* MVCell::EditMarks()
{
    // On failure m_marks stays null, so Marks() still gives the shared empty set and a later call
    // tries again.
    if (!m_marks)
        m_marks = new (std::nothrow) MVCellRangeMarks;
    return m_marks;
}

void MVVoice::MarkChanged()
{
    bChanged = true;
    // Without a bar the change stays in the voice's own flag.
    if (cell && cell->bar)
        cell->bar->bVoicesChanged = true;
}

void MVCell::MarkVoicesChanged()
{
    for (MVVoice& voice : voices)
        voice.MarkChanged();
}

MVBar::MVBar(float width) : bodyWidth(width) {}

MVBar::MVBar(const MVBar& other)
    : clefWidth(other.clefWidth),
      keyWidth(other.keyWidth),
      timeWidth(other.timeWidth),
      bodyWidth(other.bodyWidth),
      extraWidth(other.extraWidth),
      systemX(other.systemX),
      showClef(other.showClef),
      showKey(other.showKey),
      showTime(other.showTime),
      bTempoMark(other.bTempoMark),
      tempo(other.tempo),
      tempoBeatUnit(other.tempoBeatUnit),
      tempoMarkX(other.tempoMarkX),
      tempoMarkY(other.tempoMarkY),
      bShowTempoText(other.bShowTempoText),
      timeSignature(other.timeSignature),
      endBarLine(other.endBarLine),
      repeatMark(other.repeatMark),
      repeatMarkX(other.repeatMarkX),
      repeatPlayCount(other.repeatPlayCount),
      layoutBreak(other.layoutBreak),
      measureNumberX(other.measureNumberX),
      measureNumberY(other.measureNumberY)
{
    std::memcpy(tempoText, other.tempoText, sizeof(tempoText));
    // Forces an end within the 260 bytes, so at most 259 characters survive.
    tempoText[sizeof(tempoText) - 1] = 0;
}

void MVBar::MarkChanged()
{
    for (MVNodeLink& link : links)
        link.Dirty();
}

void MVBar::DetachFromScene()
{
    for (MVNodeLink& link : links)
        link.Clear();
    // Without a stamp: the scans over the stamped bars cannot tell.
    MVScore::LogUnlistedBarStamp();
}

void MVBar::MarkSceneChanged()
{
    sceneStamp = MVNodeLink::Tick();
    MVScore::LogBarStamp(this, sceneStamp);
}

void MVBar::MarkCellHeadersChanged()
{
    // Kept apart from sceneStamp so that a header change does not look like a change to the notes.
    cellHeaderStamp = MVNodeLink::Tick();
    MVScore::LogBarStamp(this, cellHeaderStamp);
}
