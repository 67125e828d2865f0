#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PGeometry.h"
#include "platform/PObject.h"

class PView;

// A menu of titled items, shown as a popup. The view it pops up in is
// only compared, not retained.
class PMenu : public PObject {
public:
    void AddItem(const char* title, int tag);
    unsigned long GetItemCount() const { return (unsigned long)m_items.size(); }
    // Empty and 0 past the end.
    const char* GetItemTitle(unsigned long index) const;
    int GetItemTag(unsigned long index) const;

    // The width of the menu in points.
    double GetWidth() const { return m_width; }
    void SetWidth(double width) { m_width = width > 0 ? width : 0; }

    // Pops the menu up at the location, in the view's coordinates or, with
    // screenCoordinates, in screen points. Without a display it returns at
    // once with nothing chosen and keeps where it was shown.
    void PopUp(PView* view, PPoint location, bool screenCoordinates);
    uint64_t GetPopUpCount() const { return m_popUps; }
    const PView* GetLastPopUpView() const { return m_lastView; }
    PPoint GetLastPopUpLocation() const { return m_lastLocation; }
    bool GetLastPopUpInScreenCoordinates() const { return m_lastScreen; }

private:
    struct Item {
        std::string title;
        int tag = 0;
    };
    std::vector<Item> m_items;
    double m_width = 0;
    uint64_t m_popUps = 0;
    const PView* m_lastView = nullptr;
    PPoint m_lastLocation{};
    bool m_lastScreen = false;
};
