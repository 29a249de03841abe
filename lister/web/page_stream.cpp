/*
 * Carries a page from a writing thread to the engine. Append queues pieces under the Writer's
 * mutex and posts readyRead to the device, and readData drains them on the reading side and wakes
 * a blocked Append. The Writer is shared, so it outlives the device. The destructor detaches it,
 * empties the queue and wakes the writer, whose later Appends return false.
 */
#include "lister/web/page_stream.h"

#include <QMetaObject>
#include <cstring>

PageStream::PageStream(QObject* parent) : QIODevice(parent), writer_(std::make_shared<Writer>()) {
  writer_->device_ = this;
  open(QIODevice::ReadOnly);
}

PageStream::~PageStream() {
  std::lock_guard lock(writer_->mutex_);
  writer_->device_ = nullptr;
  writer_->pieces_.clear();
  writer_->queued_ = 0;
  writer_->drained_.notify_all();
}

bool PageStream::Writer::Append(QByteArray bytes) {
  std::unique_lock lock(mutex_);
  // The check comes before the piece is added, so one piece may pass the limit: with 4 MiB minus
  // one byte queued, a 1 MiB piece is still taken.
  drained_.wait(lock, [this] { return !device_ || cancelled_ || queued_ < kQueuedBytes; });
  if (!device_ || cancelled_) return false;
  queued_ += bytes.size();
  pieces_.push_back(std::move(bytes));
  Notify(false);
  return true;
}

void PageStream::Writer::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  drained_.notify_all();
}

void PageStream::Writer::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  if (device_) Notify(true);
}

// Called with mutex_ held, so the device cannot go while the call is posted; a posted call to a
// device deleted later is dropped with it.
void PageStream::Writer::Notify(bool finished) {
  PageStream* device = device_;
  QMetaObject::invokeMethod(
      device,
      [device, finished] {
        emit device->readyRead();
        if (finished) emit device->readChannelFinished();
      },
      Qt::QueuedConnection);
}

qint64 PageStream::bytesAvailable() const {
  std::lock_guard lock(writer_->mutex_);
  qint64 total = 0;
  for (const QByteArray& piece : writer_->pieces_) total += piece.size();
  // Also counts what QIODevice has already buffered.
  return total + QIODevice::bytesAvailable();
}

bool PageStream::atEnd() const {
  std::lock_guard lock(writer_->mutex_);
  return writer_->finished_ && writer_->pieces_.empty() && QIODevice::bytesAvailable() == 0;
}

qint64 PageStream::readData(char* data, qint64 maxSize) {
  std::lock_guard lock(writer_->mutex_);
  qint64 done = 0;
  auto& pieces = writer_->pieces_;
  while (done < maxSize && !pieces.empty()) {
    QByteArray& piece = pieces.front();
    const qint64 take = std::min<qint64>(maxSize - done, piece.size());
    std::memcpy(data + done, piece.constData(), static_cast<std::size_t>(take));
    done += take;
    writer_->queued_ -= take;
    if (take == piece.size()) {
      pieces.pop_front();
    } else {
      piece.remove(0, take);
    }
  }
  if (done > 0) writer_->drained_.notify_all();
  // Zero means nothing yet; -1, the end, comes only once Finish was called and the queue is empty.
  if (done == 0 && writer_->finished_) return -1;
  return done;
}
