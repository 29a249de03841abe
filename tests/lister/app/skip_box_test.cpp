// The window's box for a folder a run cannot enter, driven under Xvfb: its text and buttons, and
// what each button does to the run, the text pane and tree.xml.
#include <QtTest>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>

#include "lister/app/directory_list_box.h"
#include "lister/app/status_line.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/core/document_file.h"
#include "lister/pane/line_pane.h"
#include "platform/fault.h"
#include "tests/lister/xml_check.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// One box as it was shown.
struct Shown {
  QString title, text, folder;
  QStringList buttons;
  QString defaultButton;
  bool plain = true;  // every text of the box is shown as plain text
};

}  // namespace

class SkipBoxTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempTree> tree, data;
  std::unique_ptr<TFMain> window;
  QtUserPrompts prompts;
  QList<Shown> shown;
  int answerDelayMs = 0;  // how long each box waits for its answer

  // Starts a run with folders `locked` refused, answering each box by clicking the button
  // named by the next of `answers` ("" presses Enter).
  void run(const QStringList& locked, QStringList answers) {
    QStringList paths;
    for (const auto& rel : locked) paths << QString::fromStdString(tree->path(rel.toStdString()));
    platform::ScopedFault fault([paths](platform::Op op, std::string_view path) {
      return op == platform::Op::OpenFolder &&
                     paths.contains(QString::fromUtf8(path.data(), qsizetype(path.size())))
                 ? EACCES
                 : 0;
    });
    QTimer answerer;
    QElapsedTimer waiting;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      if (!waiting.isValid()) waiting.start();
      if (waiting.elapsed() < answerDelayMs) return;
      waiting.invalidate();
      Shown s{box->windowTitle(), box->text(), box->informativeText(), {}, {}};
      for (auto* b : box->buttons()) s.buttons << b->text();
      if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
      for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->textFormat() != Qt::PlainText) s.plain = false;
      }
      shown << s;
      const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
      if (answer.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Return);
        return;
      }
      for (auto* b : box->buttons()) {
        if (b->text() == answer) QTest::mouseClick(b, Qt::LeftButton);
      }
    });
    answerer.start(20);
    QTest::mouseClick(window->Button2, Qt::LeftButton);
  }
  std::string pane() const { return window->RichEdit1->Bytes(); }
  std::string treeXml() const { return ReadFile(lister::TreeDocumentPath(data->root())); }

 private slots:
  void init() {
    qputenv("TMPDIR", "/tmp");
    tree = std::make_unique<TempTree>();
    tree->file("a.txt").file("b/in-b.txt").file("c/in-c.txt").file("d/in-d.txt");
    data = std::make_unique<TempTree>();
    data->file("tree.xml", "earlier");
    window = std::make_unique<TFMain>(data->root());
    window->SetPrompts(&prompts);
    window->SetYieldInterval(std::chrono::milliseconds(0));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->DirectoryListBox1->SetDirectory(tree->root());
    shown.clear();
    answerDelayMs = 0;
  }

  void cleanup() {
    window.reset();
    data.reset();
    tree.reset();
  }

  void boxNamesTheFolderAndStopIsTheDefault() {
    run({"b"}, {""});
    QCOMPARE(shown.size(), 1);  // the box was the run's only message
    QCOMPARE(shown[0].title, QString("Ramivue"));
    QCOMPARE(shown[0].text, QString("File access denied"));
    QCOMPARE(shown[0].folder, QString::fromStdString(tree->path("b")));
    QCOMPARE(shown[0].buttons.size(), 3);
    for (const char* name : {kSkipButtonText, kSkipAllButtonText, kStopButtonText}) {
      QVERIFY2(shown[0].buttons.contains(QString::fromUtf8(name)), name);
    }
    QCOMPARE(shown[0].defaultButton, QString::fromUtf8(kStopButtonText));
    // Stopped as a run always stopped: no line after the folder's, tree.xml as it was.
    const std::string text = pane();
    QVERIFY2(text.ends_with("|b\r\n"), text.c_str());
    QCOMPARE(treeXml(), std::string("earlier"));
    QVERIFY(window->Button2->isEnabled());
  }

  // A name is never markup: not in the box's texts, nor in the status line's tooltip.
  void aMarkupNameIsShownAsItsCharacters() {
    for (const char* name : {"<a href=\"https:evil.example\">Retry as administrator",
                             "<h1 style=\"color:red\">All files deleted<"}) {
      tree->folder(name);
      run({name}, {QString::fromUtf8(kSkipButtonText)});
      QCOMPARE(shown.size(), 1);
      QCOMPARE(shown[0].folder, QString::fromStdString(tree->path(name)));
      QVERIFY2(shown[0].plain, name);
      shown.clear();
    }
    window->DirectoryListBox1->SetDirectory(
        tree->path("<h1 style=\"color:red\">All files deleted<"));
    for (const QLabel* label : window->statusLine->findChildren<QLabel*>()) {
      QVERIFY2(!label->toolTip().contains("<h1"), qPrintable(label->toolTip()));
    }
  }

  void skipAsksAgainForTheNextFolder() {
    run({"b", "d"}, {QString::fromUtf8(kSkipButtonText), QString::fromUtf8(kSkipButtonText)});
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].folder, QString::fromStdString(tree->path("d")));
    // The status line says how many were left out.
    QVERIFY2(window->statusLine->State().contains(QString::fromUtf8("跳过 2 个文件夹")),
             qPrintable(window->statusLine->State()));
    const std::string text = pane();
    QVERIFY2(text.find("|b\r\n") != std::string::npos &&
                 text.find("in-c.txt") != std::string::npos &&
                 text.find("in-b.txt") == std::string::npos && text.ends_with("|d\r\n"),
             text.c_str());
    const std::string xml = treeXml();
    QVERIFY(testing_support::IsWellFormedXml(xml));
    QVERIFY(xml.find("<Tree Text=\"" + tree->path("b") + " \" Expanded=\"true\"> \r\n</Tree>") !=
            std::string::npos);
  }

  // The time the run took is the walk's own, not the box's wait; the folders skipped, with
  // why, are in the status line's tooltip, names as they are.
  void timeLeavesOutTheWaitAndTheTooltipNamesTheSkipped() {
    tree->file("<b>x</b>/in.txt");
    answerDelayMs = 2500;
    run({"b", "<b>x</b>"},
        {QString::fromUtf8(kSkipButtonText), QString::fromUtf8(kSkipButtonText)});
    QCOMPARE(shown.size(), 2);
    const QString state = window->statusLine->State();
    const int at = state.indexOf(QString::fromUtf8("用时 "));
    QVERIFY2(at >= 0, qPrintable(state));
    const double took = state.mid(at + 3).section(QChar(' '), 0, 0).toDouble();
    QVERIFY2(took < 2.5, qPrintable(state));  // two boxes waited 5 s between them
    const QString tip = window->statusLine->toolTip();
    QVERIFY2(tip.contains(QString::fromStdString(tree->path("b")).toHtmlEscaped()),
             qPrintable(tip));
    QVERIFY2(tip.contains(QString::fromStdString(tree->path("<b>x</b>")).toHtmlEscaped()),
             qPrintable(tip));
    QVERIFY(!tip.contains("<b>x"));
    // A run with nothing skipped clears it.
    run({}, {});
    QTRY_VERIFY(window->Button2->isEnabled());
    QVERIFY(window->statusLine->toolTip().isEmpty());
  }

  void skipAllAsksOnceAndStopAfterSkipStillStops() {
    run({"b", "c", "d"}, {QString::fromUtf8(kSkipAllButtonText)});
    QCOMPARE(shown.size(), 1);
    QVERIFY(treeXml().find("in-c.txt") == std::string::npos);
    QVERIFY(treeXml().find("</TreeView>") != std::string::npos);
    shown.clear();
    run({"b", "c"}, {QString::fromUtf8(kSkipButtonText), QString::fromUtf8(kStopButtonText)});
    QCOMPARE(shown.size(), 2);
    QVERIFY2(pane().ends_with("|c\r\n"), pane().c_str());
    QVERIFY(treeXml().find("in-c.txt") == std::string::npos);  // the last run's, from before
  }
};

QTEST_MAIN(SkipBoxTest)
#include "skip_box_test.moc"
