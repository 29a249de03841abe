// The main dialog's template, system menu, About box and pictures, on the real widgets.
#include <QAccessible>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

#include "extractor/app/caboutdlg.h"
#include "extractor/app/cextractordlg.h"
#include "extractor/app/dialog_units.h"
#include "extractor/app/qt_translations.h"
#include "extractor/app/resource.h"
#include "tests/extractor/gui_support.h"
#include "tests/support/temp_tree.h"

using gui_support::ModalDriver;
using testing_support::TempTree;

// Each private slot builds its own dialog. ModalDriver answers the modal windows opened along the
// way with handlers queued by Then, one per window in the order they appear.
class DialogTest : public QObject {
  Q_OBJECT

  // The texts of a window's buttons and labels, mnemonics taken out.
  static QStringList Texts(QWidget* window) {
    QStringList texts;
    for (auto* b : window->findChildren<QAbstractButton*>()) texts << b->text();
    for (auto* l : window->findChildren<QLabel*>()) texts << l->text();
    // Labels that only hold a picture have no text and are dropped.
    texts.removeAll(QString());
    // Removes a whole "(&X)" mnemonic suffix, then any bare ampersand: "保存(&S)" gives "保存" and
    // "&Open" gives "Open".
    texts.replaceInStrings(QRegularExpression("\\(&.\\)|&"), QString());
    return texts;
  }

  // Controls carry their resource id, such as "IDC_TREE", as their object name. The result is null
  // when no child has that name.
  static QWidget* Control(QDialog& dlg, const char* name) {
    return dlg.findChild<QWidget*>(QString::fromUtf8(name));
  }

  // What a screen reader hears as the name of `widget`.
  static QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface yields a placeholder that can never equal a real
    // name, so comparisons fail and nothing is dereferenced.
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
  }

  // "caption: name" of each of `dialog`'s controls (its direct children): group boxes by
  // their title, the others by their resource id, or their text where they have none.
  static QStringList AccessibleNames(QDialog& dialog) {
    QStringList names;
    for (auto* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // Skips direct children that are windows of their own, here the context menu.
      if (w->isWindow()) continue;  // the context menu
      QString key = w->objectName();
      // A group box is keyed by its title and a nameless label by its text, so "IDC_STATUS: "
      // keeps its id and shows its empty name.
      if (auto* box = qobject_cast<QGroupBox*>(w)) key = box->title();
      if (auto* label = qobject_cast<QLabel*>(w); label && key.isEmpty()) key = label->text();
      names << key + ": " + AccessibleName(w);
    }
    // Sorting makes the comparison independent of the order in which children were created.
    names.sort();
    return names;
  }

 private slots:
  // Dialog units follow base units of 6 by 12: x becomes x*6/4 and y becomes y*12/8, with halves
  // rounded up. So 318→477, 261→391.5→392, 231→346.5→347 and 253→379.5→380.
  void dialogUnitsScaleWithTheFontsBaseUnits() {
    const DialogUnits units(6, 12);  // a 12-pixel Song face
    QCOMPARE(units.Size(318, 261), QSize(477, 392));
    QCOMPARE(units.Rect(12, 18, 178, 231), QRect(18, 27, 267, 347));
    QCOMPARE(units.Rect(253, 233, 50, 14), QRect(380, 350, 75, 21));
  }

  void templateGivesCaptionSizeControlsAndClearedBoxes() {
    CExtractorDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("Velloran 1.0"));
    // The first family asked for is the one compared here, at 9 points.
    QCOMPARE(dlg.font().families().value(0), QString("宋体"));
    QCOMPARE(dlg.font().pointSize(), 9);
    // The first of the faces asked for that is installed (the last one asked for is sans).
    QString installed;
    // The families list is ordered by preference; the first one the font database knows is the one
    // Qt should pick.
    for (const QString& family : dlg.font().families()) {
      if (QFontDatabase::hasFamily(family)) {
        installed = family;
        break;
      }
    }
    QVERIFY2(!installed.isEmpty(), qPrintable(dlg.font().families().join(", ")));
    // QFontInfo reports the face actually resolved, so this checks that fallback stopped at the
    // first installed family.
    QCOMPARE(QFontInfo(dlg.font()).family(), installed);
    // Units come from the font actually used, so expected sizes follow whichever face was
    // installed.
    const DialogUnits units(dlg.font());
    QCOMPARE(dlg.size(), units.Size(318, 261));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QCOMPARE(Control(dlg, "IDC_TREE")->geometry(), units.Rect(12, 18, 178, 231));
    QCOMPARE(Control(dlg, "IDC_STATUS")->geometry(), units.Rect(202, 134, 103, 90));
    QCOMPARE(Control(dlg, "IDC_HIDDEN")->geometry(), units.Rect(233, 101, 48, 10));

    const auto buttons = dlg.findChildren<QPushButton*>();
    // The only push button is extract, and being the default it is the one Enter presses.
    QCOMPARE(buttons.size(), 1);  // no OK, no Cancel
    QCOMPARE(buttons[0]->text(), QString("提取..."));
    QVERIFY(buttons[0]->isDefault());
    QStringList groups;
    for (auto* g : dlg.findChildren<QGroupBox*>()) groups << g->title();
    groups.sort();
    // The titles are sorted before comparing, so their order on the dialog does not matter.
    QCOMPARE(groups, (QStringList{"目录选择", "选 项"}));

    const char* boxes[][2] = {{"IDC_FULL_PATH", "全路径"},
                              {"IDC_SUBFOLDERS", "子目录"},
                              {"IDC_EXTENSION", "扩展名"},
                              {"IDC_HIDDEN", "隐藏文件"}};
    for (const auto& [name, text] : boxes) {
      auto* box = qobject_cast<QCheckBox*>(Control(dlg, name));
      QVERIFY(box);
      QCOMPARE(box->text(), QString::fromUtf8(text));
      QVERIFY(!box->isChecked());
      // The group box around them must not take their clicks.
      QCOMPARE(dlg.childAt(box->geometry().center()), box);
    }
    QCOMPARE(dlg.m_status->text(), QString());
  }

  void tabOrderFollowsTheTemplate() {
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The dialog's own focus widget: other test programs may hold the display's focus.
    QTRY_COMPARE(dlg.focusWidget(), Control(dlg, "IDC_TREE"));
    for (const char* next : {"IDC_FULL_PATH", "IDC_SUBFOLDERS", "IDC_EXTENSION", "IDC_EXTRACT",
                             "IDC_HIDDEN", "IDC_TREE"}) {
      // Each Tab goes to whichever widget has focus now, so the loop walks the chain: extract
      // comes before hidden, and the last Tab wraps back to the tree.
      QTest::keyClick(dlg.focusWidget(), Qt::Key_Tab);
      QCOMPARE(dlg.focusWidget()->objectName(), QString(next));
    }
  }

  void everyControlHasItsCaptionOrLabelAsName() {
    CExtractorDlg dlg;
    // The tree takes its name from the group box around it, and each check box and the button from
    // their text.
    QCOMPARE(AccessibleNames(dlg), (QStringList{"IDC_EXTENSION: 扩展名", "IDC_EXTRACT: 提取...",
                                                "IDC_FULL_PATH: 全路径", "IDC_HIDDEN: 隐藏文件",
                                                "IDC_STATUS: ",  // empty between runs
                                                "IDC_SUBFOLDERS: 子目录", "IDC_TREE: 目录选择",
                                                "目录选择: 目录选择", "选 项: 选 项"}));
    // The status line is read as the path it shows, not under a fixed name.
    dlg.m_status->setText(QStringLiteral("/home/me/文档"));
    // Once set, the status text is exactly what the status control is named.
    QCOMPARE(AccessibleName(dlg.m_status), QString("/home/me/文档"));
    // The tree's one column header, hidden but read out, is named as the tree is, not "1".
    QCOMPARE(dlg.m_tree->model()->headerData(0, Qt::Horizontal).toString(), QString("目录选择"));

    CAboutDlg about;
    // In the About box the OK button and the icon keep their resource ids as keys, while text-only
    // labels are keyed by their own text.
    QCOMPARE(
        AccessibleNames(about),
        (QStringList{"IDOK: 确定", "IDR_MAINFRAME: Velloran", "Velloran 1.0 版: Velloran 1.0 版",
                     "版权所有 (C) Quorva: 版权所有 (C) Quorva",
                     "网址：www.quorva.example: 网址：www.quorva.example"}));
    // The About window as a whole is named by its caption.
    QCOMPARE(AccessibleName(&about), QString("关于 Velloran"));
  }

  void escapeAndCloseBoxEndTheDialog() {
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    // Escape closes the dialog as a rejection. After being shown again, close() still succeeds and
    // hides it.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.close());
    QVERIFY(!dlg.isVisible());
  }

  void aboutBoxOpensFromTheContextMenu() {
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    ModalDriver driver;
    QString entry;
    // The first handler takes the menu: it records the last entry that is not a separator, then
    // triggers it with its mnemonic key.
    driver.Then<QMenu>([&](QMenu* menu) {
      for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) entry = a->text();
      }
      QTest::keyClick(menu, Qt::Key_A);  // the entry's mnemonic
    });
    QStringList texts;
    QString caption;
    // The second handler takes the About box it opens. It records the caption and every non-empty
    // label text, adds "no icon" when the icon label has no picture, then presses OK.
    driver.Then<CAboutDlg>([&](CAboutDlg* about) {
      caption = about->windowTitle();
      for (auto* label : about->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) texts << label->text();
      }
      auto* icon = about->findChild<QLabel*>("IDR_MAINFRAME");
      if (!icon || icon->pixmap().isNull()) texts << "no icon";
      QTest::mouseClick(about->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(400, 300),
                            dlg.mapToGlobal(QPoint(400, 300)));
    // Sending the event straight to the dialog opens the context menu without moving the real
    // mouse.
    QApplication::sendEvent(&dlg, &event);
    QTRY_VERIFY(driver.Done());
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join("; ")));
    QCOMPARE(entry, QString("关于 Kestrin(&A)..."));
    QCOMPARE(caption, QString("关于 Velloran"));
    QVERIFY(texts.contains("Velloran 1.0 版"));
    // The icon label has no text, so exactly three texts are expected; a "no icon" entry would
    // make four.
    QCOMPARE(texts.size(), 3);
    // Closing the About box leaves the main dialog open.
    QVERIFY(dlg.isVisible());
  }

  void aboutBoxAnswersEveryIdWithTheSameUpperBits() {
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    int opened = 0;
    ModalDriver driver;
    for (int i = 0; i < 3; ++i) {
      driver.Then<CAboutDlg>([&](CAboutDlg* about) {
        ++opened;
        about->accept();
      });
    }
    // Each id whose bits above the low four match 0x0010 (0x0010, 0x0013, 0x001F) opens the About
    // box. 0x0020, 0x0000 and 0xF010 do not, so exactly three of the queued handlers run.
    for (unsigned id : {0x0010u, 0x0013u, 0x001Fu, 0x0020u, 0x0000u, 0xF010u}) {
      dlg.OnSysCommand(id, 0);
    }
    QCOMPARE(opened, 3);
    QVERIFY(dlg.isVisible());
    // SC_CLOSE through the same entry point closes the dialog.
    dlg.OnSysCommand(SC_CLOSE, 0);
    QVERIFY(!dlg.isVisible());
    QVERIFY(driver.failures().isEmpty());
  }

  void iconAndTreeImagesAreDrawn() {
    CExtractorDlg dlg;
    QList<QSize> sizes = dlg.m_hIcon.availableSizes();
    QCOMPARE(sizes, (QList<QSize>{{16, 16}, {32, 32}, {48, 48}}));
    // Equal cache keys show that the window icon and the drag icon are the very icon the dialog
    // loaded.
    QCOMPARE(dlg.windowIcon().cacheKey(), dlg.m_hIcon.cacheKey());
    QCOMPARE(dlg.OnQueryDragIcon().cacheKey(), dlg.m_hIcon.cacheKey());
    // Nine 16×16 tree images are drawn.
    QCOMPARE(dlg.m_imageList.GetImageCount(), 9);
    for (int i = 0; i < 9; ++i) {
      const QImage image = dlg.m_imageList.Image(i);
      QCOMPARE(image.size(), QSize(16, 16));
      int opaque = 0, green = 0;
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.alpha() == 255) ++opaque;
          // No visible pixel may be pure green.
          if (c.alpha() > 0 && c == QColor(0, 255, 0)) ++green;
        }
      }
      QCOMPARE(green, 0);
      if (i == 1) {
        // Image 1 is fully transparent.
        QCOMPARE(opaque, 0);  // "no root directory" shows nothing
      } else {
        // Every other image has more than 20 opaque pixels, and fewer than all 256.
        QVERIFY2(opaque > 20, qPrintable(QString::number(i)));
        QVERIFY2(opaque < 256, qPrintable(QString::number(i)));  // the corners stay clear
      }
    }
  }

  // Last: Qt's Chinese texts stay installed for the rest of the program.
  void qtsOwnDialogsSpeakChinese() {
    // Loading must succeed, or the Chinese button texts checked below would fall back to English.
    QVERIFY(LoadQtTranslations(*qApp));
    TempTree t;
    t.file("in/a.txt").file("old.txt");
    CExtractorDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // ExpandTo expands the tree down to the folder and returns its item, or null when the folder
    // is not found.
    QTreeWidgetItem* item = gui_support::ExpandTo(dlg, t.path("in"));
    QVERIFY(item);
    dlg.m_tree->setCurrentItem(item);
    ModalDriver driver;
    QStringList save, question, done;
    // Three windows are expected in order: the save dialog, given the existing old.txt; Qt's
    // overwrite question, answered Yes; and the completion message, answered OK.
    driver.Then<QFileDialog>([&](QFileDialog* d) {
      save = Texts(d);
      auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
      if (!edit) return;
      edit->setText(QString::fromStdString(t.path("old.txt")));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      question = Texts(box);
      box->button(QMessageBox::Yes)->click();
    });
    driver.Then<QMessageBox>([&](QMessageBox* box) {
      done = Texts(box);
      box->button(QMessageBox::Ok)->click();
    });
    // Clicking extract starts the whole chain, and QTRY waits until every queued handler has run.
    QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_EXTRACT"), Qt::LeftButton);
    QTRY_VERIFY(driver.Done());
    QVERIFY2(driver.failures().isEmpty(), qPrintable(driver.failures().join("; ")));
    // Only checks that each wanted text is present; extra texts in a window are allowed.
    const auto has = [](const QStringList& texts, const QStringList& wanted) {
      for (const QString& w : wanted) {
        if (!texts.contains(w)) return false;
      }
      return true;
    };
    QVERIFY2(has(save, {"保存", "取消", "查找范围：", "文件名称：", "文件类型："}),
             qPrintable(save.join("|")));
    QVERIFY2(has(question, {"是", "否"}), qPrintable(question.join("|")));
    QVERIFY2(has(done, {"确定", "提取完毕！"}), qPrintable(done.join("|")));
  }
};

// QTEST_MAIN creates the application object and runs the private slots in the order they are
// declared.
QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
