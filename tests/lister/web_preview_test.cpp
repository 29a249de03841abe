// The "网页" tab's preview in the real engine: the page's script and classes, reloading, a
// missing document, a broken stylesheet and file links.
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "lister/app/web_preview.h"
#include "lister/core/stylesheet.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "tests/lister/web_engine_support.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;
using namespace web_fixture;

namespace {

// A shown window holding the preview of a temporary data folder.
struct Harness {
  testing_support::TempTree tree;
  QWidget window;
  std::unique_ptr<WebPreview> preview;

  Harness() {
    lister::EnsureStylesheet(tree.root());
    auto* layout = new QVBoxLayout(&window);
    preview = std::make_unique<WebPreview>(tree.root(), &window);
    layout->addWidget(preview->WebBrowser2());
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
  QWebEngineView* view() const { return preview->WebBrowser2(); }
  void write(const std::string& body) { tree.file("tree.xml", Document(body)); }
  bool show() {
    return LoadAndWait(view(), [this] { preview->ShowPreview(); });
  }
  QVariant js(const QString& script) const { return Run(view(), script); }
  // The run-shaped tree: root with a file, a subfolder with a file, an empty folder.
  void writeSample() {
    const std::string r = tree.root();
    write(Folder(r) + File(r + "/a.txt", "a.txt") + Folder(r + "/sub") +
          File(r + "/sub/b.txt", "b.txt(1k)") + End() + Folder(r + "/empty") + End() + End());
  }
};

const QString kToggles =
    "Array.from(document.querySelectorAll('span.clsSpace')).map(s => s.textContent).join('')";
const QString kLabelClasses =
    "Array.from(document.querySelectorAll('span[title]')).map(s => s.className).join(' ')";

}  // namespace

class WebPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void everyFolderStartsOpenAndTogglesCloseAndReopen() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));
    QCOMPARE(h.js("document.querySelectorAll('span[title]')[4].textContent").toString(),
             QString::fromStdString(h.tree.root() + "/empty "));

    const QString sub = "document.querySelectorAll('span.clsSpace[onclick]')[1]";
    const QString state = "[" + sub + ".textContent, " + sub +
                          ".parentElement.getAttribute('Expanded'), " + sub +
                          ".parentElement.lastElementChild.className, " +
                          "document.querySelectorAll('a')[1].offsetParent !== null].join()";
    QCOMPARE(h.js(state).toString(), QString("-,true,shown,true"));
    h.js(sub + ".click()");
    QCOMPARE(h.js(state).toString(), QString("+,false,hide,false"));
    h.js(sub + ".click()");
    QCOMPARE(h.js(state).toString(), QString("-,true,shown,true"));

    // Expand acts on toggles of folders only.
    QCOMPARE(h.js("Expand(document.querySelector('span.clsLabel'))").toBool(), false);
    QCOMPARE(h.js("Expand(document.querySelectorAll('span.clsSpace')[1])").toBool(), false);
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));
  }

  void clickMarksOneLabelAtATime() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    const QString labels = "document.querySelectorAll('span[title]')";
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsLabel clsLabel clsLabel clsLabel clsLabel"));

    h.js(labels + "[0].click()");
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsCurrentHasFocus clsLabel clsLabel clsLabel clsLabel"));
    QCOMPARE(h.js("(s => s.backgroundColor + ' ' + s.borderTopStyle + ' ' + s.borderTopColor)("
                  "getComputedStyle(" +
                  labels + "[0]))")
                 .toString(),
             QString("rgb(255, 255, 255) solid rgb(153, 153, 153)"));

    h.js(labels + "[2].click()");
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsLabel clsLabel clsCurrentHasFocus clsLabel clsLabel"));
    h.js(labels + "[2].click()");
    QCOMPARE(h.js(kLabelClasses).toString(),
             QString("clsLabel clsLabel clsLabel clsLabel clsLabel"));

    // The real mouse runs the whole chain: over, down, up, click.
    QVERIFY(ClickAt(h.view(), "span[title$=\"/empty \"]"));
    QTRY_COMPARE(h.js(labels + "[4].className").toString(), QString("clsCurrentHasFocus"));
  }

  void missingDocumentKeepsWhatWasShown() {
    Harness h;
    QSignalSpy started(h.view(), &QWebEngineView::loadStarted);
    h.preview->ShowPreview();  // before any run: nothing
    h.writeSample();
    QVERIFY(h.show());
    QCOMPARE(started.count(), 1);

    std::remove(h.tree.path("tree.xml").c_str());
    h.preview->ShowPreview();
    QCOMPARE(h.js(kToggles).toString(), QString("-.-.."));

    h.write(Folder("/again") + End());  // every showing loads the document afresh
    QVERIFY(h.show());
    QCOMPARE(started.count(), 2);
    QCOMPARE(h.js(kToggles).toString(), QString("."));
  }

  void failuresShowAnErrorNotTheOldPage() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    {
      platform::ScopedFault fault([](platform::Op op, std::string_view) {
        return op == platform::Op::CreateFile ? EACCES : 0;
      });
      QVERIFY(h.show());
    }
    QCOMPARE(
        h.js("document.body.textContent").toString(),
        QString::fromStdString("Cannot show tree.xml: Cannot create file \"" +
                               h.preview->PagePath() + "\". " + platform::SystemMessage(EACCES)));
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 0);

    QVERIFY(h.show());
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 5);
    h.tree.file("tree.xsl", "<xsl:stylesheet");
    QVERIFY(h.show());
    QVERIFY(h.js("document.body.textContent").toString().startsWith("Cannot show tree.xml: "));
    QCOMPARE(h.js("document.querySelectorAll('.clsItem').length").toInt(), 0);
  }

  void fileLinkOpensTheFileOnTheDesktop() {
    Harness h;
    h.writeSample();
    QVERIFY(h.show());
    const QUrl page = h.view()->url();
    DesktopCatcher files("file");
    QVERIFY(ClickAt(h.view(), "a"));
    QTRY_COMPARE_WITH_TIMEOUT(files.urls.size(), 1, 30000);
    QCOMPARE(files.urls[0].toLocalFile(), QString::fromStdString(h.tree.root() + "/a.txt"));
    QCOMPARE(h.view()->url(), page);
  }
};

QTEST_MAIN(WebPreviewTest)
#include "web_preview_test.moc"
