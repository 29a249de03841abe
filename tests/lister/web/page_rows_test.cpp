// A page large enough that it holds most of its rows as data, in the "网页" tab's real engine:
// made whole, its rows are the very elements of the page written as it is; before that its
// scroll bar is already true, and toggles, the menu's expand and collapse, and find reach rows
// not yet made.
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <string>

#include "lister/page/stylesheet.h"
#include "lister/page/xslt_transform.h"
#include "lister/pane/find_bar.h"
#include "lister/web/preview_menu.h"
#include "lister/web/web_preview.h"
#include "tests/lister/preview_window.h"
#include "tests/lister/web_engine_support.h"
#include "tests/lister/web_fixture.h"
#include "tests/support/temp_tree.h"

using namespace web_engine_support;
using namespace web_fixture;

namespace {

struct Harness : PreviewWindow {
  bool show(const std::string& body) {
    tree.file("tree.xml", Document(body));
    QSignalSpy shown(preview.get(), &WebPreview::previewShown);
    preview->ShowPreview();
    return shown.wait(60000);
  }
  QVariant js(const QString& script) const { return Run(view(), script); }
};

// Names that the escaping of titles, labels and links must keep whole, in held data too.
const char* const kOdd[] = {
    "&{</script><b>}", "a\"b'c", "</script><script>x()</script>", "a<|b", "&amp; \"q\" 'q'",
    "<!--x-->",        "中文 名"};

// Folders open, closed and with other states, empty ones, a deep chain, one folder too large
// for one held run, and odd names; far more rows than the page writes as they are.
std::string Varied(const std::string& r) {
  std::string body = Folder(r);
  for (int d = 0; d < 60; ++d) {
    const std::string folder = r + "/d" + std::to_string(d);
    body += Folder(folder, d % 7 == 4 ? "false" : d % 11 == 5 ? "yes" : "true");
    const int files = d == 40 ? 900 : 80;
    for (int f = 0; f < files; ++f) {
      const std::string name = "f" + std::to_string(d) + "_" + std::to_string(f) + kOdd[f % 7];
      body += File(folder + "/" + name, name);
    }
    if (d % 5 == 0) body += Folder(folder + "/empty") + End();
    if (d % 9 == 0) {
      for (int k = 0; k < 30; ++k) body += Folder(folder + "/deep" + std::to_string(k));
      body += File(folder + "/deep/end", "end" + std::to_string(d));
      for (int k = 0; k < 30; ++k) body += End();
    }
    body += End();
  }
  return body + End();
}

// The body's markup without the heights the scripts give, and without the page's scripts.
const QString kBody =
    "(function () { var b = document.body.cloneNode(true);"
    " b.querySelectorAll('[style]').forEach(e => e.removeAttribute('style'));"
    " b.querySelectorAll('script, noscript').forEach(e => e.remove());"
    " return b.innerHTML; })()";
const QString kRows = "document.querySelectorAll('.clsItem').length";
const QString kHeld = "document.querySelectorAll('div.clsRows').length";
const QString kToggles =
    "Array.from(document.querySelectorAll('span.clsSpace[onclick]')).map(s => s.textContent)"
    ".join('')";
const QString kLastInView =
    "(function () { var rows = document.querySelectorAll('.clsItem');"
    " var r = rows[rows.length - 1].getBoundingClientRect();"
    " return r.height > 0 && r.top >= 0 && r.bottom <= innerHeight + 1; })()";

}  // namespace

class PageRowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Labels are whole paths: a few levels down they are wider than the view. Each row, made
  // as it is or from held data, and in a folder out of view until scrolled to, can be scrolled
  // into view and hit at its very end.
  void theWidestRowsCanBeScrolledToAndHitAtTheirEnd() {
    Harness h;
    const std::string r = h.tree.root();
    const std::string part(60, 'x');
    std::string body = Folder(r);
    for (int block = 0; block < 40; ++block) {
      std::string path = r + "/b" + std::to_string(block);
      body += Folder(path);
      for (int k = 0; k < 3; ++k) body += Folder(path += "/" + part + std::to_string(k));
      for (int f = 0; f < 60; ++f) body += File(path + "/f" + std::to_string(f), "f");
      for (int k = 0; k < 4; ++k) body += End();
    }
    QVERIFY(h.show(body + End()));
    const QString hitEnd =
        "(function (n) { var rows = Array.from(document.querySelectorAll('span.clsLabel'))"
        "   .filter(s => s.textContent.indexOf('%1') >= 0);"
        " var label = rows[n < 0 ? rows.length - 1 : n]; label.scrollIntoView({inline: 'end'});"
        " var box = label.getBoundingClientRect();"
        " if (box.right > innerWidth + 1) return 'not scrolled: ' + box.right;"
        " var hit = document.elementFromPoint(box.right - 3, box.top + box.height / 2);"
        " return hit && label.contains(hit) ? 'hit' : 'missed: ' + (hit ? hit.outerHTML.slice(0, "
        "60) : null);"
        "})(%2)";
    const QString wide = QString::fromStdString(part + "2");
    QCOMPARE(h.js(hitEnd.arg(wide).arg(0)).toString(), QString("hit"));
    QVERIFY(h.js("document.documentElement.scrollWidth > innerWidth").toBool());
    // The last block is held until scrolled to.
    PressKey(h.view(), Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(h.js(kLastInView).toBool(), 10000);
    QTest::qWait(200);
    QCOMPARE(h.js(hitEnd.arg(wide).arg(-1)).toString(), QString("hit"));
  }

  // The rows are a tree for a screen reader and the keyboard, made rows as the first ones; the
  // page says without script how many rows it holds.
  void foldersOpenAndCloseFromTheKeyboard() {
    Harness h;
    QVERIFY(h.show(Varied(h.tree.root())));
    const QString state =
        "(function (sel) { var i = document.querySelector(sel);"
        " return i.getAttribute('aria-expanded') + ' ' + i.lastElementChild.className +"
        " ' ' + (document.activeElement == i); })('%1')";
    const QString first = "div.clsItem";
    QCOMPARE(h.js("document.querySelector('div.clsItem').getAttribute('tabindex')").toString(),
             QString("0"));
    h.view()->setFocus();
    h.js("document.querySelector('div.clsItem').focus()");
    QCOMPARE(h.js(state.arg(first)).toString(), QString("true shown true"));
    PressKey(h.view(), Qt::Key_Left);
    QTRY_COMPARE(h.js(state.arg(first)).toString(), QString("false hide true"));
    PressKey(h.view(), Qt::Key_Enter);
    QTRY_COMPARE(h.js(state.arg(first)).toString(), QString("true shown true"));
    PressKey(h.view(), Qt::Key_Space);
    QTRY_COMPARE(h.js(state.arg(first)).toString(), QString("false hide true"));
    PressKey(h.view(), Qt::Key_Right);
    QTRY_COMPARE(h.js(state.arg(first)).toString(), QString("true shown true"));
    // Down moves to the next row shown, Right on an open folder to its first child.
    PressKey(h.view(), Qt::Key_Down);
    QTRY_COMPARE(h.js("document.activeElement.querySelector('span.clsLabel').title").toString(),
                 QString::fromStdString(h.tree.root() + "/d0 "));
    // A row made from held data is a tree item like the first ones, and toggles the same.
    h.js("RamivueRows.makeAll()");
    QCOMPARE(h.js("Array.from(document.querySelectorAll('div.clsItem[aria-expanded]')).pop()"
                  ".getAttribute('role')")
                 .toString(),
             QString("treeitem"));
    h.js("Array.from(document.querySelectorAll('div.clsItem[aria-expanded]')).pop().focus()");
    const QString last =
        "(function () { var i = document.activeElement;"
        " return i.getAttribute('aria-expanded') + ' ' + i.lastElementChild.className; })()";
    const QString before = h.js(last).toString();
    PressKey(h.view(), Qt::Key_Space);
    QTRY_VERIFY(h.js(last).toString() != before);
    QVERIFY(
        h.js("document.querySelector('noscript').textContent").toString().contains(" 行未显示"));
  }

  void madeWholeTheRowsAreThePageWrittenAsItIs() {
    Harness h;
    const std::string body = Varied(h.tree.root());
    QVERIFY(h.show(body));
    const int held = h.js(kRows).toInt();
    QVERIFY2(held > 0 && held < 3000, qPrintable(QString::number(held)));
    QVERIFY(h.js(kHeld).toInt() > 0);
    QCOMPARE(
        h.js("document.querySelectorAll('script[type=\"text/x-ramivue-rows\"]').length").toInt(),
        0);
    const double heldHeight = h.js("document.documentElement.scrollHeight").toDouble();

    // The same document written whole, as the page is without held rows.
    testing_support::TempTree whole;
    whole.file("tree.xml", Document(body))
        .file("tree.xsl", std::string(lister::CarriedStylesheet()));
    whole.file("page.html", lister::TransformTreeDocument(whole.path("tree.xml")));
    QWebEngineView plain;
    plain.resize(h.view()->size());
    plain.show();
    QVERIFY(LoadAndWait(&plain, [&] {
      plain.load(QUrl::fromLocalFile(QString::fromStdString(whole.path("page.html"))));
    }));
    const QString expected = Run(&plain, kBody).toString();
    const int rows = Run(&plain, kRows).toInt();
    QVERIFY(rows > 5000);
    // The scroll bar is true before any held row is made: the page is as high as all its rows.
    const double wholeHeight = Run(&plain, "document.documentElement.scrollHeight").toDouble();
    QVERIFY2(qAbs(heldHeight - wholeHeight) < 20,
             qPrintable(QString("%1 vs %2").arg(heldHeight).arg(wholeHeight)));

    QVERIFY(h.js("RamivueRows.makeAll()").toInt() > 0);
    QCOMPARE(h.js(kHeld).toInt(), 0);
    QCOMPARE(h.js(kRows).toInt(), rows);
    QCOMPARE(h.js(kBody).toString(), expected);
    QCOMPARE(h.js("document.documentElement.scrollHeight").toDouble(), heldHeight);

    // The page's script acts on made rows as on any: the last folder's toggle, a mark.
    const QString last = "Array.from(document.querySelectorAll('span.clsSpace[onclick]')).pop()";
    h.js(last + ".click()");
    QCOMPARE(h.js(last + ".parentElement.getAttribute('Expanded') + " + last +
                  ".parentElement.lastElementChild.className")
                 .toString(),
             QString("falsehide"));
    const QString label = "Array.from(document.querySelectorAll('span[title]')).pop()";
    h.js(label + ".click()");
    QCOMPARE(h.js(label + ".className").toString(), QString("clsCurrentHasFocus"));
  }

  void endShowsTheLastRowAndScrollingMakesTheRowsInView() {
    Harness h;
    QVERIFY(h.show(Varied(h.tree.root())));
    QVERIFY(!h.js(kLastInView).toBool());
    PressKey(h.view(), Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(h.js(kLastInView).toBool(), 10000);
    QTest::qWait(500);  // and nothing made since has pushed it away
    QVERIFY(h.js(kLastInView).toBool());
    // It is the document's last row, made from held data.
    QVERIFY(h.js("Array.from(document.querySelectorAll('span[title]')).pop().textContent")
                .toString()
                .startsWith("f59_79"));
    // Only what came near the view was made.
    QVERIFY(h.js(kHeld).toInt() > 0);
    QVERIFY(h.js(kRows).toInt() < 4000);
    // Half way down, the rows in view are there.
    h.js("scrollTo(0, document.documentElement.scrollHeight / 2)");
    QTRY_VERIFY_WITH_TIMEOUT(
        h.js("(function () { var e = document.elementFromPoint(200, innerHeight / 2);"
             " return !!e && !!e.closest('.clsItem'); })()")
            .toBool(),
        10000);
  }

  void collapseAllAndExpandAllReachRowsNotYetMade() {
    Harness h;
    QVERIFY(h.show(Varied(h.tree.root())));
    h.preview->Menu()->CollapseAll();
    QTRY_VERIFY(!h.js(kToggles).toString().contains('-'));
    // Rows made later come out closed too, and the page is one row high.
    QVERIFY(h.js("RamivueRows.makeAll()").toInt() > 0);
    QVERIFY(!h.js(kToggles).toString().contains('-'));
    QVERIFY(h.js("document.querySelectorAll('div.shown').length").toInt() == 0);
    h.preview->Menu()->ExpandAll();
    QTRY_VERIFY(!h.js(kToggles).toString().contains('+'));
  }

  void expandAllBeforeRowsAreMadeOpensThemWhenMade() {
    Harness h;
    QVERIFY(h.show(Varied(h.tree.root())));
    h.preview->Menu()->ExpandAll();
    QVERIFY(h.js("RamivueRows.makeAll()").toInt() > 0);
    QCOMPARE(h.js("document.querySelectorAll('div.hide').length").toInt(), 0);
  }

  void findFindsANameInRowsNotYetMade() {
    Harness h;
    QVERIFY(h.show(Varied(h.tree.root())));
    h.find->Open();
    QTest::keyClicks(h.find->Field(), "F58_79");  // near the end, any case
    QTRY_COMPARE_WITH_TIMEOUT(h.find->CountText(), QString("1/1"), 10000);
    QTRY_VERIFY(h.js("scrollY").toInt() > 0);  // scrolled to it
    // Names that only escaped markup would match are found as the user reads them.
    h.find->Field()->selectAll();
    QTest::keyClicks(h.find->Field(), "f58_3a<|b");
    QTRY_COMPARE_WITH_TIMEOUT(h.find->CountText(), QString("1/1"), 10000);
    // In closed folders, among the first rows and among those held, the folder is opened.
    for (const char* name : {"f4_5<!", "f53_5<!"}) {
      h.find->Field()->selectAll();
      QTest::keyClicks(h.find->Field(), name);
      QTRY_COMPARE_WITH_TIMEOUT(h.find->CountText(), QString("1/1"), 10000);
      const QString item = QString(
                               "document.querySelector('span[title^=\"%1\"]')"
                               ".closest('div.clsItem').parentElement.parentElement")
                               .arg(name);
      QCOMPARE(h.js(item + ".getAttribute('Expanded')").toString(), QString("true"));
    }
  }
};

QTEST_MAIN(PageRowsTest)
#include "page_rows_test.moc"
