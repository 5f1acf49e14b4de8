#include "harness.h"

#include <cstdio>
#include <cstdlib>

namespace vt::fuzz {

namespace {

// Enough for the envelope, its data, a list in it and the records of that list, and
// a bound on the work one input can ask for.
constexpr int kDepth = 4;
constexpr int kMaxObjects = 256;

void visit(const json::Json& j, int depth, int& objects, std::initializer_list<Read> readers) {
    if (depth > kDepth || objects >= kMaxObjects) return;
    if (j.is_object()) {
        ++objects;
        const json::Obj o(j);
        for (Read read : readers) refusable([&] { read(o); });
    }
    if (j.is_object() || j.is_array())
        for (const auto& child : j) visit(child, depth + 1, objects, readers);
}

}  // namespace

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

void readEverywhere(std::string_view bytes, std::initializer_list<Read> readers) {
    json::Json doc;
    try {
        doc = json::parse(bytes);
    } catch (const FormatError&) {
        return;
    }
    int objects = 0;
    visit(doc, 0, objects, readers);
}

}  // namespace vt::fuzz
