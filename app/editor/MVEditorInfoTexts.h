#pragma once

// The one-line description of the object under the mouse that the editor
// view shows in the main window's status bar.

#include <cstdint>

class MVPickable;
class MVPitch;
class MVScore;

constexpr uint32_t kMVInfoTextSize = 260;

extern const char* const arBarLineName[6];
extern const char* const arClefName[9];
extern const char* const arTimeSignatureName[4];
extern const char* const arDynamicsName[19];
extern const char* const arBarlineRepeatName[11];
extern const char* const arOctaveLineName[4];
extern const char* const arPedalLineName[5];
extern const char* const arGuitarLineName[3];
extern const char* const arFingerPickingName[14];

// Writes the object's text into a buffer of kMVInfoTextSize bytes; an
// empty buffer for objects that have none or a missing model object.
void GetPickableInfo(MVScore& score, MVPickable& pickable, char* buffer);
// The text of a note head or rest.
void GetPitchInfo(MVScore& score, MVPitch& pitch, char* buffer);
