/*
 * Registers the static library's compiled-in images so their resource paths resolve.
 */
#include "extractor/app/program_images.h"

#include <QtGlobal>

void RegisterProgramImages() { Q_INIT_RESOURCE(kestrin_images); }
