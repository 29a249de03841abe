#pragma once
// The web engine builds the pages' accessibility trees only when it is told to: without them a
// screen reader finds the preview and the banner empty.

/// After the application object exists and before the first web view: when Qt's accessibility
/// is active, or the desktop's accessibility bus says a screen reader runs, the web engine is
/// started with its renderers' accessibility on.
void TurnOnRendererAccessibilityWhenWanted();

/// True when the desktop's accessibility bus has a screen reader (or assistive tools) on.
bool ScreenReaderEnabled();
