// The drive and folder tree of the real dialog.
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "extractor/app/cextractordlg.h"
#include "extractor/core/drive_text.h"
#include "platform/text.h"
#include "platform/volumes.h"
#include "tests/extractor/gui_support.h"
#include "tests/support/temp_tree.h"

using gui_support::ChildNamed;
using gui_support::ChildTexts;
using gui_support::ExpandTo;
using testing_support::TempTree;

class TreeTest : public QObject {
  Q_OBJECT

  static bool ShowsButton(const QTreeWidgetItem* item) {
    return item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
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
