#pragma once

// The globals chunk 0x1000 of the score file: page, margins, layout values,
// score texts, fonts, lyric line properties, watermark, voice colours and
// chord-name defaults, with the nested records other chunks share (the
// font record 0x1340). Readers exist for the file and the memory-buffer
// stream.

#include "library/core/LFontAttributes.h"
#include "library/core/LSDF.h"

class MVScore;
class MVText;
class MVWatermarkOption;

void MVWriteGlobals(const MVScore* score, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadGlobals(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

void MVWriteFont(const LFontAttributes& font, LSDFWriter<LOutputStreamByteArray>& writer);
// Fills what the record holds into a font the caller prepared; the size
// unit becomes 4 when a size is read.
template <class S>
void MVReadFont(LFontAttributes& font, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

void MVWriteScoreText(const MVText& text, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadScoreText(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

void MVWriteScoreLyricsProp(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadScoreLyricsProp(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
template <class S>
void MVLoadScoreLyricsVerseProp(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

void MVWriteWatermarkText(const MVWatermarkOption& option, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadWatermarkText(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
void MVWriteWatermarkImage(const MVWatermarkOption& option, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadWatermarkImage(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);

void MVWriteChordNameDefault(const MVScore& score, LSDFWriter<LOutputStreamByteArray>& writer);
template <class S>
void MVLoadChordNameDefault(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk);
