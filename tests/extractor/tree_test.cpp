// The drive and folder tree of the real dialog.
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "extractor/app/cextractordlg.h"
#include "extractor/core/drive_text.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/volumes.h"
#include "tests/extractor/gui_support.h"
#include "tests/support/temp_tree.h"

using gui_support::ChildNamed;
using gui_support::ChildTexts;
using gui_support::ExpandTo;
using gui_support::ModalDriver;
using testing_support::TempTree;

class TreeTest : public QObject {
  Q_OBJECT

  static bool ShowsButton(const QTreeWidgetItem* item) {
    return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
  }

  // The folder the Extract command's save dialog shows when it opens (it is then cancelled).
  static QString SaveDialogFolder(CExtractorDlg& dlg) {
    ModalDriver driver;
    QString shown;
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      shown = d->directory().absolutePath();
      d->reject();
    });
    QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_EXTRACT"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return driver.Done(); })) return "no dialog";
    if (!driver.failures().isEmpty()) return driver.failures().join("; ");
    return shown;
  }

  static std::string Level(int i) { return "第" + std::to_string(i) + "层 folder"; }

  // The item's expand button and picture are in view, and its whole name lies inside the
  // column (nothing is cut); with `fits`, the name is in view too.
  static bool InView(QTreeWidget& tree, QTreeWidgetItem* item, bool fits = true) {
    const QModelIndex index = tree.indexFromItem(item);
    const QRect rect = tree.visualRect(index);
    const int end = rect.left() + tree.sizeHintForIndex(index).width();
    const int columnEnd = tree.header()->sectionSize(0) - tree.horizontalScrollBar()->value();
    return rect.left() - tree.indentation() >= 0 && (!fits || end <= tree.viewport()->width()) &&
           end <= columnEnd && rect.top() >= 0 && rect.bottom() < tree.viewport()->height();
  }

 private slots:
  void rootAndOneItemPerVolume() {
    CExtractorDlg dlg;
    QCOMPARE(dlg.m_tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = dlg.m_tree->topLevelItem(0);
    QCOMPARE(root->text(0), QString("我的电脑"));
    QCOMPARE(dlg.m_tree->currentItem(), root);
    QVERIFY(root->isExpanded());
    QCOMPARE(root->icon(0).cacheKey(), dlg.m_imageList.Icon(0).cacheKey());

    const auto volumes = platform::ListVolumes();
    QVERIFY(!volumes.empty());
    QCOMPARE(root->childCount(), static_cast<int>(volumes.size()));
    for (int i = 0; i < root->childCount(); ++i) {
      const auto& v = volumes[static_cast<std::size_t>(i)];
      QTreeWidgetItem* drive = root->child(i);
      const std::string text = platform::DisplayText(extractor::DriveText(v.label, v.mountPoint));
      QCOMPARE(drive->text(0), QString::fromStdString(text));
      QCOMPARE(drive->icon(0).cacheKey(), dlg.m_imageList.Icon(v.type).cacheKey());
      QVERIFY(ShowsButton(drive));
      QCOMPARE(drive->childCount(), 0);  // read only when expanded
    }
  }

  void expandingAndCollapsingRereadTheFolder() {
    TempTree t;
    t.folder("b").folder("A").folder("c/deep").folder(".hid").file("f.txt").link("ln", "c");
    CExtractorDlg dlg;
    QTreeWidgetItem* item = ExpandTo(dlg, t.root());
    QVERIFY(item);
    QVERIFY(ShowsButton(item));
    item->setExpanded(true);
    // Reverse listing order; no hidden folder, no file; the link shows as a folder.
    QCOMPARE(ChildTexts(item), (QStringList{"ln", "c", "b", "A"}));
    for (int i = 0; i < item->childCount(); ++i) {
      QVERIFY(ShowsButton(item->child(i)));
      QCOMPARE(item->child(i)->icon(0).cacheKey(), dlg.m_imageList.Icon(6).cacheKey());
    }
    ChildNamed(item, "c")->setExpanded(true);
    QCOMPARE(ChildTexts(ChildNamed(item, "c")), QStringList{"deep"});
    dlg.m_tree->setCurrentItem(ChildNamed(ChildNamed(item, "c"), "deep"));

    std::filesystem::remove(t.path("b"));
    t.folder("d");
    item->setExpanded(false);  // collapsing reads the folder again, and drops the subtree
    QCOMPARE(ChildTexts(item), (QStringList{"ln", "d", "c", "A"}));
    QCOMPARE(ChildNamed(item, "c")->childCount(), 0);
    QCOMPARE(dlg.m_tree->currentItem(), item);

    t.folder("e");
    item->setExpanded(true);
    QCOMPARE(ChildTexts(item), (QStringList{"ln", "e", "d", "c", "A"}));

    QTreeWidgetItem* empty = ChildNamed(item, "A");
    empty->setExpanded(true);  // no subfolder: the button goes
    QCOMPARE(empty->childCount(), 0);
    QVERIFY(!ShowsButton(empty));
    QTreeWidgetItem* link = ChildNamed(item, "ln");
    link->setExpanded(true);  // a link to a folder is never entered
    QCOMPARE(link->childCount(), 0);
    QVERIFY(!ShowsButton(link));
  }

  void oddNamesShowTheirDisplayFormAndStillOpen() {
    TempTree t;
    t.folder("bad\nname/inner").folder("\xff-x");
    CExtractorDlg dlg;
    QTreeWidgetItem* item = ExpandTo(dlg, t.root());
    QVERIFY(item);
    item->setExpanded(true);
    QCOMPARE(ChildTexts(item), (QStringList{"\uFFFD-x", "bad?name"}));
    QTreeWidgetItem* odd = ChildNamed(item, "bad\nname");
    odd->setExpanded(true);
    QCOMPARE(ChildTexts(odd), QStringList{"inner"});
  }

  // Thirty levels are far wider than the tree: each one must still be reached one key press
  // at a time, shown whole, and scrolled into view.
  void deepChainIsReachableByKeysAndShownWhole() {
    constexpr int kLevels = 30;
    TempTree t;
    std::string rel;
    for (int i = 1; i <= kLevels; ++i) rel += (i > 1 ? "/" : "") + Level(i);
    t.folder(rel);
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget* tree = dlg.m_tree;
    QCOMPARE(tree->textElideMode(), Qt::ElideNone);
    QTreeWidgetItem* item = ExpandTo(dlg, t.root());
    QVERIFY(item);
    tree->setCurrentItem(item);
    for (int i = 1; i <= kLevels; ++i) {
      QTest::keyClick(tree, Qt::Key_Right);  // expands
      QCOMPARE(tree->currentItem(), item);
      // Down and Right both go to the only child of an expanded item.
      QTest::keyClick(tree, i % 2 ? Qt::Key_Down : Qt::Key_Right);
      QTreeWidgetItem* child = ChildNamed(item, Level(i));
      QVERIFY2(child, qPrintable(QString::number(i)));
      QVERIFY2(tree->currentItem() == child, qPrintable(QString::number(i)));
      QVERIFY2(child->isSelected(), qPrintable(QString::number(i)));
      QVERIFY2(InView(*tree, child), qPrintable(QString::number(i)));
      item = child;
    }
    QVERIFY(tree->horizontalScrollBar()->isVisible());
    QVERIFY(tree->horizontalScrollBar()->value() > 0);
    // Left goes to the parent of the last folder, which has none of its own; above it, Left
    // first collapses a folder, then goes to its parent, scrolling back level by level.
    for (int i = kLevels; i >= 1; --i) {
      QTreeWidgetItem* parent = item->parent();
      if (i < kLevels) {
        QTest::keyClick(tree, Qt::Key_Left);
        QVERIFY(!item->isExpanded());
      }
      QTest::keyClick(tree, Qt::Key_Left);
      item = parent;
      QVERIFY2(tree->currentItem() == item, qPrintable(QString::number(i)));
      QVERIFY2(InView(*tree, item), qPrintable(QString::number(i)));
    }
  }

  // The process's current folder never moves; the save dialog opens where the user last was.
  void saveDialogStartsInTheFolderLastReadElseTheSelectedOne() {
    TempTree t;
    t.folder("a/inner").folder("b");
    const std::string current = platform::CurrentFolder();
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidgetItem* a = ExpandTo(dlg, t.path("a"));
    QVERIFY(a);
    a->setExpanded(true);
    dlg.m_tree->setCurrentItem(ChildNamed(a->parent(), "b"));  // selected, never expanded
    QCOMPARE(SaveDialogFolder(dlg), QString::fromStdString(t.path("a")));
    std::filesystem::remove_all(t.path("a"));  // gone: the selected folder instead
    QCOMPARE(SaveDialogFolder(dlg), QString::fromStdString(t.path("b")));
    QCOMPARE(platform::CurrentFolder(), current);

    CExtractorDlg fresh;  // nothing read yet: the selected volume
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    const std::string mount = platform::MountPointOf(t.root());
    fresh.m_tree->setCurrentItem(ChildNamed(fresh.m_tree->topLevelItem(0), mount));
    QCOMPARE(SaveDialogFolder(fresh), QDir(QString::fromStdString(mount)).absolutePath());
  }

  // The column is measured near the view; a long name far down a large folder is measured
  // when it becomes the current item.
  void longNameFarDownIsShownWholeWhenReached() {
    TempTree t;
    for (int i = 0; i < 1500; ++i) t.folder("big/f" + std::to_string(i));
    const std::string longName = "a" + std::string(80, 'x');  // last in the tree, wider than it
    t.folder("big/" + longName);
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidgetItem* big = ExpandTo(dlg, t.path("big"));
    QVERIFY(big);
    dlg.m_tree->setCurrentItem(big);
    QTest::keyClick(dlg.m_tree, Qt::Key_Right);
    QTest::qWait(50);  // laid out and measured where the view is, as a user sees it
    QTreeWidgetItem* last = ChildNamed(big, longName);
    QCOMPARE(big->indexOfChild(last), 1500);
    dlg.m_tree->setCurrentItem(last);  // as a click or the last item's key does
    QVERIFY(InView(*dlg.m_tree, last, false));
  }

  void rootExpansionListsAndDeletesNothing() {
    CExtractorDlg dlg;
    QTreeWidgetItem* root = dlg.m_tree->topLevelItem(0);
    const int drives = root->childCount();
    root->setExpanded(false);
    root->setExpanded(true);
    QCOMPARE(root->childCount(), drives);
    QCOMPARE(root->child(0)->childCount(), 0);
  }
};

QTEST_MAIN(TreeTest)
#include "tree_test.moc"
