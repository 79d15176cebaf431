#include "support/headless_env.h"

#include "platform/platform.h"

namespace velmora::testing {

HeadlessEnv::HeadlessEnv() : HeadlessEnv(platform::HeadlessBackend::Options{}) {}

HeadlessEnv::HeadlessEnv(const platform::HeadlessBackend::Options& options)
    : backend_(std::make_unique<platform::HeadlessBackend>(options)) {
    platform::ResetPlatform();
    platform::SetBackend(backend_.get());
}

HeadlessEnv::~HeadlessEnv() {
    platform::ResetPlatform();
    platform::SetBackend(nullptr);
}

}  // namespace velmora::testing
