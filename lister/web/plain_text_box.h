#pragma once
// Message boxes whose texts hold names: shown as the characters they are, never as markup.
class QMessageBox;

/// Makes every text of `box` plain, its informative text too. Call once its texts are set.
void ShowAsPlainText(QMessageBox& box);
