// The test binaries keep the log's lines for Log::take(), as the scripted runner does for `log`.
#include "platform/Log.h"

namespace {
LogRecorder recorder;
}  // namespace
