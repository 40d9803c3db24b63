#pragma once

#include <functional>

// A failed condition in the plug-in's description is reported to the host, which decides whether to show it;
// the description goes on either way.
void ReportAaxAssertion(const char* condition);

// Replaces where reports go (the host's log); an empty handler restores the default, standard error. Returns the
// previous handler.
using AaxAssertionHandler = std::function<void(const char* condition)>;
AaxAssertionHandler SetAaxAssertionHandler(AaxAssertionHandler handler);
