#pragma once

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PBackend;
class PImage;

// A mouse cursor: a record of its image and hot spot (points from the
// image's top-left corner), or one of the system's own cursors.
enum class PCursorKind : int { Image = 0, Arrow = 1, IBeam = 2, PointingHand = 3, OpenHand = 4, ResizeLeftRight = 5, ResizeUpDown = 6 };

class PCursor : public PObject {
public:
    PCursorKind GetKind() const { return m_kind; }
    // Null for the system cursors.
    PImage* GetImage() const { return m_image; }
    // The same picture at twice the pixels for screens of scale 2, or null.
    PImage* GetHighResolutionImage() const { return m_highResolution; }
    PPoint GetHotSpot() const { return m_hotSpot; }

private:
    friend PCursor* PCursorCreate(PImage* image, PPoint hotSpot);
    friend PCursor* PCursorCreateWithHighResolution(PImage* image, PImage* highResolution, PPoint hotSpot);
    friend PCursor* PCursorGetArrow();
    friend PCursor* PCursorGetIBeam();
    friend PCursor* PCursorGetSystem(PCursorKind kind);
    PCursor(PCursorKind kind, PImage* image, PPoint hotSpot);
    ~PCursor() override;

    PCursorKind m_kind;
    PImage* m_image;
    PImage* m_highResolution = nullptr;
    PPoint m_hotSpot;
};

// Retains the image; the hot spot is moved into the image (a point outside
// it could not be pointed with). Null without an image.
PCursor* PCursorCreate(PImage* image, PPoint hotSpot);
// The same with the picture at twice the pixels (retained too; the hot
// spot stays in points of the first): a screen of scale 2 shows that one.
// A second picture of another size than twice the first is not kept.
PCursor* PCursorCreateWithHighResolution(PImage* image, PImage* highResolution, PPoint hotSpot);
// Shared records that live as long as the process; not retained for the
// caller.
PCursor* PCursorGetArrow();
PCursor* PCursorGetIBeam();
// The pointing hand over links, the open hand over what can be dragged.
PCursor* PCursorGetPointingHand();
PCursor* PCursorGetOpenHand();
// The left-right resize arrows over what stretches sideways.
PCursor* PCursorGetResizeLeftRight();
PCursor* PCursorGetResizeUpDown();

// The cursor state of one backend instance: the current cursor (the arrow
// until one is set) and whether it is hidden. A backend with cursor state
// is kept alive by it until PCursorForgetBackend. A null backend has no
// state: setters do nothing, queries answer null and false.
void PCursorSetCurrent(PBackend* backend, PCursor* cursor);
PCursor* PCursorGetCurrent(const PBackend* backend);
void PCursorHide(PBackend* backend);
void PCursorUnhide(PBackend* backend);
bool PCursorIsHidden(const PBackend* backend);
void PCursorForgetBackend(PBackend* backend);
