#pragma once

// The fixed file-type lists of the main window's save and open panels:
// pairs of a description and a pattern, each ended by a zero, the list
// ended by an empty text (the literal's own terminator).

inline constexpr char szFileTypeFilter[] = "Duveziz score files\0*.mvd\0";
inline constexpr char szFileTypeFilterMidi[] = "Midi files\0*.mid\0";
inline constexpr char szFileTypeFilterAudio[] =
    "Midi files\0*.mid\0Wave File (.wav)\0*.wav\0MPEG Layer-3 File (.mp3)\0*.mp3\0";
inline constexpr char szFileTypeFilterPDF[] = "PDF File (.pdf)\0*.pdf\0";
inline constexpr char szFileTypeFilterOpenMusicXMLTest[] = "Supported files\0*.mvd;*.mid;*.mxl;*.musicxml\0"
                                                           "Duveziz score files\0*.mvd\0"
                                                           "Midi files\0*.mid\0"
                                                           "MusicXML files\0*.mxl;*.musicxml\0";
inline constexpr char szFileTypeFilterImage[] = "Image Files\0*.pdf;*.png;*.jpg;*.jpeg;*.bmp;*.tiff\0";
inline constexpr char szFileTypeFilterAllFiles[] = "All files\0*.*\0";
inline constexpr char szFileTypeFilterMusicXMLImport[] = "MusicXML files (.mxl;.musicxml)\0*.mxl;*.musicxml\0";
