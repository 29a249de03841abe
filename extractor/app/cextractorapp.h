#pragma once
#include <QApplication>

/// The application object: runs the main dialog for the life of the program.
class CExtractorApp : public QApplication {
  Q_OBJECT

 public:
  CExtractorApp(int& argc, char** argv);
  /// Runs the main dialog modally until it is closed; always false, so the program then ends
  /// without a message loop of its own.
  bool InitInstance();
};
