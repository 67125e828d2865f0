#pragma once

// The fixed file-type lists of the main window's save and open panels:
// pairs of a description and a pattern, each ended by a zero, the list
// ended by an empty text (the literal's own terminator).

inline constexpr char szFileTypeFilter[] = "Duveziz score files\0*.mvd\0";
inline constexpr char szFileTypeFilterMidi[] = "Midi files\0*.mid\0";
inline constexpr char szFileTypeFilterAudio[] =
    "Midi files\0*.mid\0Wave File (.wav)\0*.wav\0MPEG Layer-3 File (.mp3)\0*.mp3\0";
inline constexpr char szFileTypeFilterPDF[] = "PDF File (.pdf)\0*.pdf\0";
