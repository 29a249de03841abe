// Save's real file dialog driven by keys under Xvfb, with no window manager: a name typed with
// its completion list open and confirmed with Enter saves the pane, and nothing of the dialog
// (its completion list above all) stays on the screen.
#include <QtTest>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>

#include "lister/app/directory_list_box.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/pane/line_pane.h"
#include "tests/support/temp_tree.h"

using testing_support::ReadFile;
using testing_support::TempTree;

class SaveDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempTree> tree, data;
  std::unique_ptr<TFMain> window;
  QtUserPrompts prompts;

  static QStringList VisibleTopLevels() {
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) names << QString::fromUtf8(w->metaObject()->className());
    }
    return names;
  }

 private slots:
  void init() {
    tree = std::make_unique<TempTree>();
    tree->file("saved-one.txt", "one").file("saved-two.txt", "two");
    data = std::make_unique<TempTree>();
    window = std::make_unique<TFMain>(data->root());
    window->SetPrompts(&prompts);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The dialog opens in the folder chosen in the list, the one Start walks.
    window->DirectoryListBox1->SetDirectory(tree->root());
  }

  void cleanup() {
    window.reset();
    data.reset();
    tree.reset();
  }

  // Enter while the list still offers the typed name: the dialog takes it, and the list closes
  // with the dialog.
  void enterWithTheCompletionListOpenSavesAndLeavesNothingShown() {
    window->RichEdit1->SetText("saved text");
    bool typed = false, popupSeen = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!edit || !edit->completer()) return;
      QAbstractItemView* popup = edit->completer()->popup();
      if (!typed) {
        edit->setFocus();
        QTest::keyClicks(edit, "saved-one.txt");  // the list then shows that one name
        typed = true;
        return;
      }
      if (!popup->isVisible()) return;  // the list comes once the folder has been read
      popupSeen = true;
      driver.stop();
      // Keys go where the system sends them while the list is open: to the list.
      QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : edit,
                      Qt::Key_Return);
    });
    driver.start(20);
    window->Button1Click();
    QVERIFY(popupSeen);
    QCOMPARE(ReadFile(tree->path("saved-one.txt")), std::string("saved text\r\n"));
    QCoreApplication::processEvents();
    QCOMPARE(VisibleTopLevels(), QStringList{"TFMain"});
    QVERIFY(!QApplication::activePopupWidget());
  }
};

QTEST_MAIN(SaveDialogTest)
#include "save_dialog_test.moc"
