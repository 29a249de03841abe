#pragma once
// A page handed to the web engine while it is still being made: the transformation's thread
// appends pieces, the engine reads them as they come, so the first rows show long before a large
// page is whole and the page is never held whole in this process. The writer waits while the
// engine has more than kQueuedBytes still to read, so a page of any size costs that much here.
#include <QByteArray>
#include <QIODevice>
#include <QPointer>
#include <condition_variable>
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
    /// Queues `bytes` for the engine, first waiting while the queue is full. Returns false,
    /// without queuing, once the engine let go of the page or Cancel was called: the writer
    /// should stop making it.
    bool Append(QByteArray bytes);
    /// No more pieces: the reader sees the end once it has read what is there.
    void Finish();
    /// Wakes a waiting Append and makes every later one return false (any thread).
    void Cancel();

   private:
    friend class PageStream;
    void Notify(bool finished);
    std::mutex mutex_;
    std::condition_variable drained_;
    PageStream* device_ = nullptr;  // guarded by mutex_
    std::deque<QByteArray> pieces_;
    qint64 queued_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
  };

  /// How much the engine may have still to read before the writer waits.
  static constexpr qint64 kQueuedBytes = 4 << 20;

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
