#pragma once
// The window's start: everything between the program's entry and its event loop.
#include <functional>

class TFMain;

/// Opens Ramivue's window and runs it until it is closed; returns the event loop's status. The
/// arguments go to Qt. The data folder is resolved here, once, and handed to the window; when
/// none can be had the window opens all the same and says so. A SIGINT, SIGTERM or SIGHUP ends
/// the program as it ends the command line (see platform/interrupt.h). `shown`, when given, is
/// called with the window once it is shown, before the event loop starts.
int RunWindow(int& argc, char** argv, const std::function<void(TFMain&)>& shown = {});
