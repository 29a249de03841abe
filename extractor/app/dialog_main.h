#pragma once
// The dialog's start: everything between the program's entry and its dialog.
#include <functional>

/// Runs Kestrin's dialog until it is closed; the arguments go to Qt. A SIGINT, SIGTERM or
/// SIGHUP meanwhile ends the program as it ends the command line: with status 128 + the
/// signal's number, and without the list an unfinished extraction created. `started`, when
/// given, is called once the application object exists, before the dialog opens.
int RunDialog(int& argc, char** argv, const std::function<void()>& started = {});
