#pragma once
// A window and a scope for timing a page from made to painted: light theme, preferences
// and tokens in memory; the benchmark overrides whatever its page reads, then shows it.

#include "core/storage/prefs.h"
#include "core/storage/token_store.h"
#include "design/theme.h"
#include "services/storage_providers.h"
#include "state/state.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace vt::bench {

struct PageBench {
    std::shared_ptr<state::Scope> scope = std::make_shared<state::Scope>();
    QWidget window;

    explicit PageBench(QSize size) {
        VtThemeHost::instance().install(VtThemeBuilder::light());
        scope->overrideWith(prefsProvider, std::make_shared<Prefs>(QVariantMap{}));
        scope->overrideWith(tokenStoreProvider, std::make_shared<TokenStore>());
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        window.resize(size);
    }

    void show() {
        window.show();
        QCoreApplication::processEvents();
    }

    // Each iteration makes a page, lays it out and paints the window; taking the page
    // down again is not timed.
    template <class MakePage>
    void firstFrames(benchmark::State& state, MakePage make) {
        QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
        for (auto _ : state) {
            QWidget* page = make(scope.get());
            window.layout()->addWidget(page);
            page->show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            {
                QPainter p(&frame);
                window.render(&p);
            }
            benchmark::DoNotOptimize(frame.constBits());
            state.PauseTiming();
            delete page;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            state.ResumeTiming();
        }
    }
};

}  // namespace vt::bench
