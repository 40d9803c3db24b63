#pragma once

#include <string>

#include "host/vardek-render/RenderOptions.h"

// Renders the input file through a plug-in instance driven as a host drives it and writes the output; the
// plug-in's convergence report and a closing summary go to standard output, the progress bar to a terminal.
// Returns the process exit code; error describes a failure.
int Render(const RenderOptions& options, std::string& error);
