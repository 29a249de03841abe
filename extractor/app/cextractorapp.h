#pragma once
#include <QApplication>

/// The application object: runs the main dialog for the life of the program.
class CExtractorApp : public QApplication {
  Q_OBJECT

 public:
  CExtractorApp(int& argc, char** argv);
  /// Runs the dialog modally; always false, like the framework's dialog programs.
  bool InitInstance();
};
