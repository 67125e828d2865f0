/*
 * Gives storage to the key constants, one array for each, so that all code using the header's
 * declarations works with the same addresses.
 */
#include "mac/windows/LAssociatedKeys.h"

// A const at namespace scope has internal linkage by default in C++; the extern declarations from
// the header, seen first, give these definitions external linkage. Without that include, other
// source files could not link to the keys.
const char kAssociatedLWindowKey[] = "kAssociatedLWindowKey";
const char kAssociatedParentLWindowKey[] = "kAssociatedParentLWindowKey";
const char kAssociatedParentWindowHandleKey[] = "kAssociatedParentWindowHandleKey";
const char kLWindowAlreadyShownKey[] = "kLWindowAlreadyShownKey";
const char kWindowParentOnHide[] = "kWindowParentOnHide";
const char kIsWindowViewKey[] = "IsWindowView";
const char kLHandleCommandActiveWindow[] = "kLHandleCommandActiveWindow";
const char kLHandleCommandDeactiveWindow[] = "kLHandleCommandDeactiveWindow";
const char kLHandleCommandActivateApp[] = "kLHandleCommandActivateApp";
const char kLHandleCommandDeactivateApp[] = "kLHandleCommandDeactivateApp";
const char kLHandleCommandWindowDevicesAdded[] = "kLHandleCommandWindowDevicesAdded";
const char kLHandleCommandWindowDevicesRemoved[] = "kLHandleCommandWindowDevicesRemoved";
const char kFieldEditorKey[] = "kFieldEditorKey";
const char kPaintBackgroundKey[] = "kPaintBackgroundKey";
const char kTabViewItemKey[] = "kTabViewItemKey";
const char kLPaintControlKey[] = "kLPaintControlKey";
const char kLWindowCaptionToolbarIdKey[] = "kLWindowCaptionToolbarIdKey";
const char kLWindowCaptionToolbarViewKey[] = "kLWindowCaptionToolbarViewKey";
