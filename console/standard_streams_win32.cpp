/*
 * Switches standard output and standard error to binary mode through the C runtime.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "standard_streams.h"

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
