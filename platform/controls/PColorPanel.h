#pragma once

#include <string>

#include "platform/drawing/PGeometry.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PWindow.h"

class PEvent;

// The application's colour panel: a floating utility window with a hue and
// saturation area (hue across, saturation falling downwards), a brightness
// bar, a swatch of the colour and the red, green and blue values (0 to
// 255) as fields that take typed digits. Colours are device RGB, alpha 1.
// Main thread only.
class PColorPanel : public PWindow {
public:
    // The content's size in points.
    static constexpr double kWidth = 232;
    static constexpr double kHeight = 236;
    // The parts, in the content view's coordinates (flipped).
    static PRect GetHueSaturationRect() { return PRectMake(12, 12, 208, 120); }
    static PRect GetBrightnessRect() { return PRectMake(12, 144, 208, 14); }
    static PRect GetSwatchRect() { return PRectMake(12, 172, 48, 48); }
    // Field 0 red, 1 green, 2 blue.
    static PRect GetFieldRect(int field) { return PRectMake(72 + field * 52, 194, 44, 22); }

    // The shared panel on the current backend, made on first use and made
    // again once it was closed; not retained for the caller. It starts with
    // the colour it last had.
    static PColorPanel* GetShared();
    // Lets go of the shared panel (it is closed first).
    static void ReleaseShared();

    PColor GetColor() const;
    void SetColor(PColor colour);
    double GetHue() const { return m_hue; }
    double GetSaturation() const { return m_saturation; }
    double GetBrightness() const { return m_brightness; }

    // What the user does: all values are cut to their ranges.
    void UserPickedHueSaturation(double hue, double saturation);
    void UserSetBrightness(double brightness);
    void UserSetComponent(int field, int value);
    // The field typed into, or -1; its text while typed.
    int GetEditedField() const { return m_editedField; }
    void UserBeginEditing(int field);
    // Takes the typed value and stops editing.
    void UserEndEditing();
    const char* GetFieldText(int field) const;

    bool CanBecomeKeyWindow() const override { return true; }
    // Digits, Backspace, Tab, Return; the rest passes on.
    bool KeyDown(PEvent* event) override;

protected:
    PColorPanel();
    ~PColorPanel() override = default;

private:
    void SetFromRGB(double red, double green, double blue);
    void Redisplay();

    double m_hue = 0;
    double m_saturation = 0;
    double m_brightness = 1;
    int m_editedField = -1;
    std::string m_typed;
    mutable std::string m_fieldText;
};

// HSV (each 0 to 1) to RGB and back; a grey keeps hue 0 and saturation 0.
PColor PColorFromHSV(double hue, double saturation, double value);
void PColorToHSV(PColor colour, double* hue, double* saturation, double* value);
