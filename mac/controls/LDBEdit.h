#pragma once

#include "library/sound/LdB.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/controls/LPaintControl.h"
#include "platform/core/PObject.h"

class LMacWindow;
using LWindow = LMacWindow;

// The keys of the decibel edit's values on its view (numbers), of the edit
// itself (a pointer) and of the object that deletes it with the view.
extern const char kLDBEditValueKey[];
extern const char kLDBEditMinValueKey[];
extern const char kLDBEditMaxValueKey[];
extern const char kLDBEditWarnValueKey[];
extern const char kLDBEditDraggingCommandKey[];
extern const char kLDBEditKey[];
extern const char kLDBEditDestroyerKey[];

// A level in whole decibels shown as a bar with a draggable marker and the
// value as text; dragging and the wheel change it. The values live on the
// view, so that the window reads and writes them by id.
class LDBEdit : public LPaintControl {
public:
    LDBEdit() = default;
    ~LDBEdit() override = default;

    // Makes an edit on the paint view with the id; it lives as long as the
    // view. Null when the id names no paint view.
    static LDBEdit* DBEditInit(LWindow& window, int id);
    // The edit of a view, or null.
    static LDBEdit* GetDBEdit(PView* view);

    // The level is not clamped again.
    void SetRange(const LdB<signed char>& min, const LdB<signed char>& max, const LdB<signed char>& warn);
    // Clamped into the stored range.
    void SetLevel(const LdB<signed char>& level);
    void GetValues(int& level, int& min, int& max, int& warn) const;

    bool IsDragging() const { return m_dragging; }
    int GetMarkerX() const { return m_markerX; }
    int GetLabelSize() const { return m_labelSize; }

    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void EvMouseHWheel(int x, int y, int delta) override;
    void Paint(LPaintContext& context) override;

private:
    PView* ValueView() const { return GetPaintView(); }
    int Value(const void* key, int fallback) const;
    void SetValue(const void* key, int value);

    bool m_dragging = false;
    int m_markerX = 0; // pixels, as last painted
    LGuiFont m_font;
    int m_labelSize = 0;
};

// Deletes its edit when the view lets go of it.
class LDBEditDestroyer : public PObject {
public:
    explicit LDBEditDestroyer(LDBEdit* edit) : m_edit(edit) {}
    LDBEdit* GetDBEdit() const { return m_edit; }

protected:
    ~LDBEditDestroyer() override { delete m_edit; }

private:
    LDBEdit* m_edit;
};
