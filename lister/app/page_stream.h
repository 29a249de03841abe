#pragma once
// A page handed to the web engine while it is still being made: the transformation's thread
// appends pieces, the engine reads them as they come, so the first rows show long before a large
// page is whole and the page is never held whole in this process.
#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <deque>
#include <memory>
#include <mutex>

class PageStream : public QIODevice {
  Q_OBJECT

 public:
  /// The writing end, for another thread; it outlives the device harmlessly (pieces written
  /// after the engine let go of the page are dropped).
  class Writer {
   public:
    void Append(QByteArray bytes);
    /// No more pieces: the reader sees the end once it has read what is there.
    void Finish();

   private:
    friend class PageStream;
    void Notify(bool finished);
    std::mutex mutex_;
    PageStream* device_ = nullptr;  // guarded by mutex_
    std::deque<QByteArray> pieces_;
    bool finished_ = false;
  };

  explicit PageStream(QObject* parent = nullptr);
  ~PageStream() override;

  std::shared_ptr<Writer> writer() const { return writer_; }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool atEnd() const override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<Writer> writer_;
};
