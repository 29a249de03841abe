#pragma once
// A transformation that may not be trusted to end runs in a child process: it can be stopped at
// any moment, whatever it is doing, and what it may take is limited.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "lister/page/xslt_transform.h"

namespace lister {

/// Runs `work` in a forked child of this process and hands what it gives its sink to `sink`, in
/// order, here. The child counts what libxml2 and libxslt allocate and stops at
/// `limits.memoryBytes`; it is killed when `limits.time` has passed or `*limits.cancel` is set
/// (checked every few tens of milliseconds), and dies with this process.
/// Throws TransformCancelled on a cancel, TransformError for what `work` threw as one, for a
/// limit reached (`what` names the stylesheet in the message) and for a child that died;
/// what `sink` throws propagates, the child killed. The child runs nothing but `work`: the
/// caller holds every lock `work` needs.
void RunInChild(const std::function<void(const PageSink&)>& work, const PageSink& sink,
                const TransformLimits& limits, const std::string& what);

}  // namespace lister
