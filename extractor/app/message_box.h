#pragma once
// Message boxes as the program shows them: captioned with the program's name.
#include <QMessageBox>
#include <QString>

/// The program's name as message boxes show it: its executable's file name without an
/// extension, "Kestrin" for the delivered program whatever the letter case of its file.
QString AppName();

/// Shows `text` (plain text) with an OK button and `icon` over `parent` and waits until the
/// box is closed.
void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon);
