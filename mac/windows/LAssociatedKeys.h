#pragma once

// Keys of the values that the window system keeps on platform views and
// windows (the associated-object store of PView). Each key is the address
// of its own constant.
extern const char kAssociatedLWindowKey[];
extern const char kAssociatedParentLWindowKey[];
extern const char kAssociatedParentWindowHandleKey[];
extern const char kLWindowAlreadyShownKey[];
extern const char kWindowParentOnHide[];
extern const char kIsWindowViewKey[]; // "IsWindowView"
extern const char kLHandleCommandActiveWindow[];
extern const char kLHandleCommandDeactiveWindow[];
extern const char kLHandleCommandActivateApp[];
extern const char kLHandleCommandDeactivateApp[];
extern const char kLHandleCommandWindowDevicesAdded[];
extern const char kLHandleCommandWindowDevicesRemoved[];
extern const char kFieldEditorKey[];
extern const char kPaintBackgroundKey[];
extern const char kTabViewItemKey[];
extern const char kLPaintControlKey[];
// The caption toolbar's control id and its view (not retained), on the
// window's root view.
extern const char kLWindowCaptionToolbarIdKey[];
extern const char kLWindowCaptionToolbarViewKey[];
