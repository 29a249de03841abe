/*
 * Returns at once when the reader is ready. Otherwise it shows a modal box, polls every 100 ms,
 * and returns whether the reader became ready before Cancel was pressed.
 */
#include "lister/app/reader_wait_box.h"

#include <QProgressDialog>
#include <QTimer>

#include "platform/reader_wait.h"

bool AwaitReader(QWidget* parent, platform::ReaderWait& wait) {
  if (wait.Ready()) return true;
  QProgressDialog box(QString::fromUtf8("正在等待读取端打开这个文件……"), QString::fromUtf8("取消"),
                      0, 0, parent);
  box.setObjectName("ReaderWait");
  box.setWindowModality(Qt::WindowModal);
  box.setMinimumDuration(0);
  bool ready = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &box, [&] {
    if (wait.Ready()) {
      ready = true;
      box.accept();
    }
  });
  poll.start(100);
  // Cancel ends exec with ready still false.
  box.exec();
  return ready;
}
