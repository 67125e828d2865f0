/*
 * Overwrites the score-wide settings of a score the caller already owns, some by direct field
 * writes and others through the score's setters. The values span page geometry, spacing,
 * repetition modes, text blocks, lyric styles, the watermark and voice colours, and each colour
 * comes from FileColor. No parts, bars or notes are added, so any music has to come from the
 * caller.
 */
#pragma once

// A score whose every globals field differs from a new score's, for the
// score file's round trip and the fuzz target's seed. Colours carry only
// high bytes: the file keeps eight bits per channel.

#include <cstring>

#include "app/model/MVScore.h"

namespace mvtest {

// Passes the channels on unchanged, so the caller must keep low bytes zero: 0x1234 would come back
// from the file without its 0x34.
inline LGuiColor FileColor(uint16_t r, uint16_t g, uint16_t b) { return LGuiColor{r, g, b}; }

inline void SetEveryGlobal(MVScore& s)
{
    s.staveHeight = 7.5f;
    s.SetPageSize(9, 176.0f, 250.0f);
    s.bottomMargin = 18.5f;
    s.SetPageAlignment(MVPageAlignmentHorizontal);
    s.systemSpacingMM = 2.25f;
    s.staveSpacingMM = -1.5f;
    s.systemLeftOffset = 12.0f;
    s.systemRightOffset = 11.0f;
    s.systemSpacing = 3.5f;
    s.staveSpacing = 2.5f;
    s.defaultCellTextSize = 5.0f;
    s.dynamicsScale = 1.25f;
    s.bShowPitchNames = true;
    s.clefRepetition = 1;
    s.timeRepetition = 2;
    s.keyRepetition = 0;
    s.partLabelRepetition = 1;
    s.fullLabelRepetition = 2;
    s.measureNumberMode = 3;
    s.pageNumberMode = 1;
    s.partLabelFont.SetFamily("DejaVu Serif");
    s.partLabelFont.style = LFontAttributes::kBold;
    s.title.font = LFontAttributes("Liberation Serif", 12.5f, LFontAttributes::kUnitContext, 3, 1.0f);
    s.title.SetText("Sonatina");
    s.titleSpacing = 17.0f;
    s.title.color = FileColor(0x1200, 0x3400, 0x5600);
    MVText* texts[] = {&s.composerText, &s.lyricistText, &s.copyrightText};
    const char* contents[] = {"A. Composer", "B. Poet", "(c) Nobody"};
    // Each text gets its own look, so a mix-up between the three shows: sizes 4.5, 5.5 and 6.5,
    // styles 1 to 3, reds 0x1100, 0x2200 and 0x3300.
    for (int i = 0; i < 3; ++i) {
        texts[i]->font = LFontAttributes("DejaVu Sans", 4.5f + i, LFontAttributes::kUnitContext, i + 1, 1.0f);
        texts[i]->SetText(contents[i]);
        texts[i]->color = FileColor(static_cast<uint16_t>(0x1100 * (i + 1)), 0x0100, 0xFF00);
    }
    s.tempo = 96;
    s.tempoBeatUnit = 32;
    s.SetDefaultLyricFont(LFontAttributes("DejaVu Sans Mono", 3.0f, LFontAttributes::kUnitContext, 2, 1.0f));
    s.SetDefaultLyricColor(FileColor(0x2000, 0x4000, 0x6000));
    // Fonts go to indices 0 and 3, colours to 2 and 5, so no index receives both here.
    s.SetLyricFont(0, LFontAttributes("DejaVu Serif", 2.5f, LFontAttributes::kUnitContext, 1, 1.0f));
    s.SetLyricFont(3, LFontAttributes("Liberation Sans", 3.5f, LFontAttributes::kUnitContext, 0, 1.0f));
    s.SetLyricColor(2, FileColor(0x8000, 0x0000, 0x0100));
    s.SetLyricColor(5, FileColor(0x0000, 0x7F00, 0x0000));
    MVWatermarkOption& w = s.watermark;
    w.bShowText = true;
    std::strcpy(w.szText, "Draft");
    w.font = LFontAttributes("Liberation Sans", 20.0f, LFontAttributes::kUnitContext, 1, 1.0f);
    w.color = FileColor(0xC000, 0x0000, 0x0000);
    w.textHorizontalAlignment = 2;
    w.textVerticalAlignment = 0;
    w.textOpacity = 35;
    w.bDiagonal = true;
    w.bAlternativeLayout = true;
    w.bShowImage = true;
    w.SetWatermarkImagePath("/pictures/stamp.png");
    w.imageSize = 40;
    // The text's alignments swapped, 0 and 2 against 2 and 0, so confusing the two pairs changes
    // the result.
    w.imageHorizontalAlignment = 0;
    w.imageVerticalAlignment = 2;
    w.imageOpacity = 55;
    // Red alone tells the voices apart, from 0x1000 to 0x4000.
    for (int i = 0; i < 4; ++i)
        s.voiceColors[i] = FileColor(static_cast<uint16_t>(0x1000 * (i + 1)), 0x2200, 0x3300);
    s.bVoiceStemDirections = true;
    s.chordNameFont = LFontAttributes("DejaVu Sans", 4.0f, LFontAttributes::kUnitContext, 1, 1.0f);
    s.chordNameColor = FileColor(0x0000, 0x0000, 0x9900);
}

} // namespace mvtest
