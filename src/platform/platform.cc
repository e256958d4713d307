#include "platform/platform.h"

namespace vorize {
namespace platform {
namespace {
Platform* g_override = nullptr;
}  // namespace

Platform& Current() { return g_override != nullptr ? *g_override : Native(); }

void SetForTesting(Platform* platform) { g_override = platform; }

}  // namespace platform
}  // namespace vorize
