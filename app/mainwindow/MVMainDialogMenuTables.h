#pragma once

// The tables behind the tempo and tempo-scale items of the
// playback menus; the tempo commands read the BPM of the chosen row.

struct MVTempoMenuItemInfo {
    int id;
    int bpm;
    const char* name;
    const char* caption;
};

inline constexpr MVTempoMenuItemInfo arTempoMenuItemInfo[8] = {
    {1241, 24, "Larghissimo", "Larghissimo - very, very slow (24)"},
    {1242, 30, "Grave", "Grave - very slow (30)"},
    {1243, 60, "Largo", "Largo - broadly (60)"},
    {1244, 90, "Andante", "Andante - at a walking pace (90)"},
    {1245, 120, "Moderato", "Moderato - moderately (120)"},
    {1246, 150, "Allegro", "Allegro - fast, quickly, and bright (150)"},
    {1247, 180, "Presto", "Presto - very, very fast (180)"},
    {1248, 210, "Prestissimo", "Prestissimo - even faster than Presto (210)"},
};

// The note-length items 1221-1227 and 1231-1237 take their names from
// arNoteTypeName (the dotted ones 8 places on).

// Items 1261-1272, in percent.
inline constexpr int arTempoScale[12] = {10, 20, 25, 33, 50, 75, 100, 125, 150, 200, 250, 300};
