// The window's keyboard shortcuts, Enter in the edits, and the names screen readers give its
// controls. The layout and the handlers are in tfmain.cpp.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QWebEngineView>

#include "lister/app/directory_list_box.h"
#include "lister/app/drive_combo_box.h"
#include "lister/app/tfmain.h"
#include "lister/pane/line_pane.h"
#include "lister/web/banner.h"
#include "lister/web/web_preview.h"

void TFMain::BuildShortcuts() {
  const auto bind = [this](QKeySequence key, auto handler) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, handler);
    return shortcut;
  };
  const auto start = [this] {
    if (Button2->isEnabled()) Button2Click();
  };
  bind(QKeySequence(Qt::Key_F5), start);
  bind(QKeySequence(Qt::CTRL | Qt::Key_R), start);
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), &TFMain::Button1Click);
  // Only while a run goes on, so that Esc stays free for whatever else wants it when idle.
  stopKey_ = bind(QKeySequence(Qt::Key_Escape), &TFMain::stopClick);
  stopKey_->setEnabled(false);
  Button2->setToolTip(QString::fromUtf8("开始 (F5, Ctrl+R)"));
  stop->setToolTip(QString::fromUtf8("停止 (Esc)"));
  Button1->setToolTip(QString::fromUtf8("保存 (Ctrl+S)"));
}

void TFMain::NameControls() {
  // Captions name themselves; the rest are named after their label or their tab.
  const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
  const struct {
    QWidget* widget;
    QString name;
  } names[] = {
      {DriveComboBox1, text("驱动器")},
      {eFileType, text("文件类型")},
      {Button2, Button2->text()},
      {stop, stop->text()},
      {Button1, Button1->text()},
      {Label1, Label1->text()},
      {EditS, Label1->text() + text("：竖线")},
      {EditG, Label1->text() + text("：分支")},
      {EditH, Label1->text() + text("：横线")},
      {editSpace, Label1->text() + text("：空格")},
      {cbPath, cbPath->text()},
      {cbSpace, cbSpace->text()},
      {cbSize, cbSize->text()},
      {Memo1, text("文档缓冲")},
      {Panel4, text("横幅")},
      {banner->WebBrowser1(), text("横幅")},
      {DirectoryListBox1, text("文件夹")},
      {PageControl1, text("文本和网页")},
      {RichEdit1, PageControl1->tabText(PageControl1->indexOf(TabSheet1))},
      {preview->WebBrowser2(), PageControl1->tabText(PageControl1->indexOf(TabSheet2))},
  };
  for (const auto& [widget, name] : names) widget->setAccessibleName(name);
  Label1->setBuddy(EditS);
}

void TFMain::StartFromKeyboard(QLineEdit* edit) {
  if (edit == EditS) EditSExit();
  if (edit == EditG) EditGExit();
  if (edit == EditH) EditHExit();
  if (edit == editSpace) editSpaceExit();
  if (Button2->isEnabled()) Button2Click();
}
