// A headless backend installed for the length of one test, with the platform
// core reset before and after.
#pragma once
#include <memory>

#include "platform/headless/headless.h"

namespace velmora::testing {

class HeadlessEnv {
public:
    HeadlessEnv();
    explicit HeadlessEnv(const platform::HeadlessBackend::Options& options);
    ~HeadlessEnv();
    HeadlessEnv(const HeadlessEnv&) = delete;
    HeadlessEnv& operator=(const HeadlessEnv&) = delete;

    platform::HeadlessBackend& backend() { return *backend_; }
    platform::HeadlessBackend* operator->() { return backend_.get(); }

private:
    std::unique_ptr<platform::HeadlessBackend> backend_;
};

}  // namespace velmora::testing
