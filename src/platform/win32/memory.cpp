// Large pages for large blocks: Windows gives none to ordinary heap blocks.

#include "platform/platform.h"

namespace qdbupd::platform {

void PreferLargePages(void* /*block*/, size_t /*size*/) {}

}  // namespace qdbupd::platform
