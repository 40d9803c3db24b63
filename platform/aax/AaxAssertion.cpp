/*
 * Routes AAX assertion reports to one process-wide handler, or to standard error when none is set.
 * The handler is copied under the mutex and called after it is released, so a handler may replace
 * itself without deadlock.
 */
#include "platform/aax/AaxAssertion.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex handlerMutex;
AaxAssertionHandler currentHandler;

}  // namespace

void ReportAaxAssertion(const char* condition) {
    AaxAssertionHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = currentHandler;
    }
    if (handler) {
        handler(condition);
    } else {
        std::fprintf(stderr, "AAX assertion failed: %s\n", condition);
    }
}

AaxAssertionHandler SetAaxAssertionHandler(AaxAssertionHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex);
    return std::exchange(currentHandler, std::move(handler));
}
