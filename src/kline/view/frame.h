#pragma once
// The chart's frame cycle. A frame is the build, layout and paint work one event does;
// work that must see the finished layout, or notifications that must not re-enter a
// frame, is queued to run right after it.

#include <functional>

namespace vt::frame {

// True while some view is building, laying out or painting.
bool inFrame();

// Marks the scope as part of a frame (nests).
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Runs fn once after the current frame: on the next turn of the event loop, after
// the paint that is under way (or, outside a frame, after the current event).
void addPostFrameCallback(std::function<void()> fn);

// Runs the callbacks queued so far (those they queue wait for the next turn).
void flushPostFrameCallbacks();

// Callbacks still waiting.
int pendingPostFrameCallbacks();

}  // namespace vt::frame
