#pragma once

namespace vt::runner {

// Creates the application and its main window, registers the plug-ins, loads the
// app library from beside the executable, starts it and runs the event loop.
int run(int argc, char** argv);

}  // namespace vt::runner
