#pragma once
// What the window's own widget classes are to a screen reader: the main window a window, its
// panels panels, the status line a status bar. Qt's guesses make the window a filler and each
// framed panel a frame, which screen readers take for windows.

/// Installs the roles, once; before the window is first shown.
void InstallWindowAccessibility();
