#pragma once
// The standard streams of a console front end.

/// Makes standard output and standard error carry bytes unchanged. Outputs end their lines in
/// CR LF themselves; Windows' text mode would add a second CR. A no-op on POSIX.
void UseBinaryStandardStreams();
