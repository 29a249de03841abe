#pragma once
// What a save shows while the FIFO it writes to has no reader: the window's thread keeps
// running, and 取消 gives the save up.
class QWidget;

namespace platform {
class ReaderWait;
}

/// True once `wait` is ready (at once for anything but a FIFO without a reader); false when the
/// user cancelled.
bool AwaitReader(QWidget* parent, platform::ReaderWait& wait);
