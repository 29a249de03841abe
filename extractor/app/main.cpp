#include "extractor/app/cextractorapp.h"

int main(int argc, char** argv) {
  CExtractorApp theApp(argc, argv);
  theApp.InitInstance();
  return 0;
}
