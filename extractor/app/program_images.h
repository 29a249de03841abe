#pragma once
// The program's pictures (its icon and the tree's strip) are compiled into a static library,
// whose resources register only when asked by name. Safe to call again.
void RegisterProgramImages();
