/*
 * Counts nested scopes and keeps callbacks that one queued event-loop call runs in order. The
 * counter, flag and list are plain globals without locks, so all use must stay on one thread.
 */
#include "kline/view/frame.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <vector>

namespace vt::frame {
namespace {

int g_depth = 0;
bool g_flushQueued = false;
std::vector<std::function<void()>> g_callbacks;

QObject* flushContext() {
    static QObject* ctx = new QObject(QCoreApplication::instance());
    return ctx;
}

void queueFlush() {
    // One posted flush serves every callback added before it runs.
    if (g_flushQueued || !QCoreApplication::instance()) return;
    g_flushQueued = true;
    QMetaObject::invokeMethod(flushContext(), [] { flushPostFrameCallbacks(); }, Qt::QueuedConnection);
}

}  // namespace

bool inFrame() { return g_depth > 0; }

Scope::Scope() { ++g_depth; }
Scope::~Scope() { --g_depth; }

void addPostFrameCallback(std::function<void()> fn) {
    g_callbacks.push_back(std::move(fn));
    queueFlush();
}

void flushPostFrameCallbacks() {
    g_flushQueued = false;
    // Taken out first, so a callback that adds another does not grow the list being walked.
    auto run = std::move(g_callbacks);
    g_callbacks.clear();
    for (auto& fn : run) fn();
    if (!g_callbacks.empty()) queueFlush();
}

int pendingPostFrameCallbacks() { return static_cast<int>(g_callbacks.size()); }

}  // namespace vt::frame
