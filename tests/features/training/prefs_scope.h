#pragma once
// A state scope whose preference store is an in-memory platform, for the tests of the
// training holders that remember things.

#include "services/storage_providers.h"
#include "state/state.h"
#include "support/async.h"
#include "support/memory_platform.h"

#include <QVariantMap>

#include <memory>

namespace vt::test {

struct PrefsScope {
    explicit PrefsScope(const QVariantMap& stored = {}) {
        platform.prefs = stored;
        prefs = await(Prefs::open());
        scope.overrideWith(prefsProvider, prefs);
    }

    MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    state::Scope scope;
};

}  // namespace vt::test
