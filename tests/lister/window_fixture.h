#pragma once
// Ramivue's real window over a small fixture tree, shared by the window tests: the tree, the
// window's own data folder, prompts that answer without a dialog, and an action timed by the
// lines a run has drawn.
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "lister/app/directory_list_box.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/pane/line_pane.h"
#include "tests/support/temp_tree.h"

class FakePrompts : public UserPrompts {
 public:
  void ShowMessage(QWidget*, const QString& text) override { messages << text; }
  QString AskSaveFileName(QFileDialog&) override { return saveName; }
  QStringList messages;
  QString saveName;
};

struct WindowFixture {
  std::unique_ptr<testing_support::TempTree> tree;
  std::unique_ptr<testing_support::TempTree> data;  // the window's data folder
  std::unique_ptr<TFMain> window;
  FakePrompts prompts;
  std::string root;

  /// Makes the tree (3 folders, sub, deep and z, and 5 files below the root; .hidden is left
  /// out), opens the window on it and tells whether it was shown.
  bool OpenWindow() {
    qputenv("TMPDIR", "/tmp");
    tree = std::make_unique<testing_support::TempTree>();
    tree->file("a.txt", "abc").file("sub/b.txt").file("sub/c.txt").file("sub/deep/d.txt");
    tree->file("z/e.txt").file(".hidden/f.txt");
    root = tree->root();
    prompts = {};
    data = std::make_unique<testing_support::TempTree>();
    window = std::make_unique<TFMain>(data->root());
    window->SetPrompts(&prompts);
    window->SetYieldInterval(std::chrono::milliseconds(0));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return false;
    window->DirectoryListBox1->SetDirectory(root);
    return true;
  }

  void CloseWindow() {
    window.reset();
    data.reset();
    tree.reset();
  }

  std::string pane() const { return window->RichEdit1->Bytes(); }

  /// Runs `action` at the first yield point of a run after the line of folder `rel` was drawn:
  /// the walk then has entered it. A zero-interval timer runs whenever the run lets events run.
  std::unique_ptr<QTimer> atEntering(const std::string& rel, std::function<void()> action) {
    const QString name = QString::fromStdString(rel.substr(rel.rfind('/') + 1));
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(0);
    auto fired = std::make_shared<bool>(false);
    QObject::connect(timer.get(), &QTimer::timeout, [this, name, fired, action] {
      if (*fired || window->Button2->isEnabled()) return;  // only during a run
      const QStringList lines = QString::fromStdString(pane()).split("\r\n");
      for (const QString& line : lines) {
        if (line.endsWith(name) && line.size() > name.size() &&
            !line.at(line.size() - name.size() - 1).isLetterOrNumber()) {
          *fired = true;
          action();
          return;
        }
      }
    });
    timer->start();
    return timer;
  }
};
