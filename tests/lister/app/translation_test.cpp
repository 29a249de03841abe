// Qt's own dialogs and menus in the real window read in Chinese once Qt's translations are
// loaded: the save dialog, a message box, the text pane's and the web views' menus.
#include <QtTest>

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "lister/app/qt_translations.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/pane/line_pane.h"
#include "lister/web/web_preview.h"
#include "tests/support/temp_tree.h"

namespace {

// The texts of a window's buttons, labels and menu entries, mnemonics taken out.
QStringList Texts(QWidget* window) {
  QStringList texts;
  for (auto* b : window->findChildren<QAbstractButton*>()) texts << b->text();
  for (auto* l : window->findChildren<QLabel*>()) texts << l->text();
  if (auto* menu = qobject_cast<QMenu*>(window)) {
    for (QAction* a : menu->actions()) texts << a->text();
  }
  texts.removeAll(QString());
  texts.replaceInStrings(QRegularExpression("\\(&.\\)|&"), QString());
  return texts;
}

bool Has(const QStringList& texts, const QStringList& wanted) {
  for (const QString& w : wanted) {
    if (!texts.contains(w)) return false;
  }
  return true;
}

// Runs `open`, which shows a modal window or a popup menu, and returns the texts of that
// window, which is then closed.
QStringList TextsOfWindowOpenedBy(const std::function<void()>& open) {
  QStringList texts{"nothing opened"};
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    timer.stop();
    texts = Texts(w);
    w->close();
  });
  timer.start(20);
  open();
  if (!QTest::qWaitFor([&] { return !timer.isActive(); })) return {"still open"};
  return texts;
}

}  // namespace

class TranslationTest : public QObject {
  Q_OBJECT

  testing_support::TempTree data;  // the window's data folder
  std::unique_ptr<TFMain> window;

 private slots:
  void initTestCase() {
    QVERIFY(LoadQtTranslations(*qApp));
    window = std::make_unique<TFMain>(data.root());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

  void cleanupTestCase() { window.reset(); }

  void saveDialogAndMessageBox() {
    const QStringList save =
        TextsOfWindowOpenedBy([&] { QTest::mouseClick(window->Button1, Qt::LeftButton); });
    QVERIFY2(Has(save, {"保存", "取消", "查找范围：", "文件名称：", "文件类型："}),
             qPrintable(save.join("|")));
    QtUserPrompts prompts;
    const QStringList message =
        TextsOfWindowOpenedBy([&] { prompts.ShowMessage(window.get(), "x"); });
    QVERIFY2(Has(message, {"确定"}), qPrintable(message.join("|")));
  }

  void textPaneMenu() {
    LinePane* pane = window->RichEdit1;
    const QStringList menu = TextsOfWindowOpenedBy([&] {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                              pane->viewport()->mapToGlobal(QPoint(20, 20)));
      QApplication::sendEvent(pane->viewport(), &event);
    });
    QVERIFY2(Has(menu, {"撤消", "重做", "剪切", "复制", "粘贴", "删除", "全选"}),
             qPrintable(menu.join("|")));
  }

  // The entries the web views' context menus are made of.
  void webViewMenuEntries() {
    QWebEngineView* view = window->preview->WebBrowser2();
    QVERIFY(view);
    QStringList texts;
    for (auto action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload,
                        QWebEnginePage::Copy, QWebEnginePage::SelectAll}) {
      texts << view->pageAction(action)->text();
    }
    texts.replaceInStrings(QRegularExpression("\\(&.\\)|&"), QString());
    QVERIFY2(Has(texts, {"后退", "前进", "重新加载", "复制", "全选"}), qPrintable(texts.join("|")));
  }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
