// The unity translation unit of the window-system layer.
