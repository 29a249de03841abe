#pragma once
// A shown window holding the preview of a temporary data folder, with its find bar, for the
// tests that drive the "网页" tab in the real engine.
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

#include "lister/page/stylesheet.h"
#include "lister/pane/find_bar.h"
#include "lister/web/web_preview.h"
#include "tests/support/temp_tree.h"

struct PreviewWindow {
  testing_support::TempTree tree;
  QWidget window;
  std::unique_ptr<WebPreview> preview;
  FindBar* find = nullptr;

  PreviewWindow() {
    lister::EnsureStylesheet(tree.root());
    auto* layout = new QVBoxLayout(&window);
    preview = std::make_unique<WebPreview>(tree.root(), &window);
    preview->SetWalkedRoot(tree.root());  // the files the tests link lie in the tree
    layout->addWidget(preview->WebBrowser2());
    find = preview->AddFindBar(&window, layout);
    window.resize(800, 600);
    window.show();
    // A window never shown leaves the tests' waits for the page to fail.
    (void)QTest::qWaitForWindowExposed(&window);
  }
  QWebEngineView* view() const { return preview->WebBrowser2(); }
};
