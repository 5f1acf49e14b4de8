// The profile page on the offscreen platform.
//  - From the cached profile reply of a player with 500 games (as the local training
//    server computed it, bench/data/profile_500_games.json) to the first painted page:
//    the text read into the profile, the page built from it, laid out at 1280 × 900 and
//    painted with the raster engine. Goal: <= 20 ms.
//  - The ability radar's first frame at 520 × 520 (made, polished and painted), and one
//    paint of the histogram chart at 460 px with a highlighted bin. Goal: <= 1 ms each.

#include "app/app_scope.h"
#include "core/json/reader.h"
#include "design/theme.h"
#include "features/profile/model/train_profile.h"
#include "features/profile/ui/ability_views.h"
#include "features/profile/ui/evidence_figures.h"
#include "features/profile/ui/profile_page.h"
#include "features/training/state/training_providers.h"
#include "state/state.h"
#include "support/reference.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using vt::json::Json;

// Beside this source; a build that names sources relative to itself finds it from the
// program's place in build/<preset>/bin.
std::string reply() {
    const QString name = QStringLiteral("data/profile_500_games.json");
    for (const QString& dir : {QFileInfo(QStringLiteral(__FILE__)).absolutePath(),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/../../../bench")}) {
        QFile f(QDir(dir).filePath(name));
        if (f.open(QIODevice::ReadOnly)) return f.readAll().toStdString();
    }
    return {};
}

vt::TrainProfile profileOf(const std::string& text) {
    const Json doc = vt::json::parse(text);
    return vt::TrainProfile::fromJson(vt::json::Obj(doc));
}

void BM_ProfileReplyToPaintedPage(benchmark::State& st) {
    const std::string text = reply();
    if (text.empty()) {
        st.SkipWithError("no profile reply");
        return;
    }
    QImage img(QSize(1280, 900), QImage::Format_ARGB32_Premultiplied);
    bool shown = false;
    for (auto _ : st) {
        auto scope = std::make_unique<vt::state::Scope>();
        scope->overrideWith(vt::trainProfileProvider, profileOf(text));
        scope->overrideWith(vt::trainNotesProvider, std::vector<vt::TrainNote>{});
        auto window = std::make_unique<QWidget>();
        window->resize(1280, 900);
        auto* page = new vt::ProfilePage(QStringLiteral("all"), scope.get(), window.get());
        page->resize(1280, 900);
        scope->flush();
        window->render(&img);
        shown = page->body() != nullptr;
        benchmark::DoNotOptimize(img.bits());
        st.PauseTiming();
        window.reset();
        scope.reset();
        st.ResumeTiming();
    }
    if (!shown) st.SkipWithError("the profile did not show");
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ProfileReplyToPaintedPage)->Unit(benchmark::kMillisecond);

// The radar's first frame at 520 × 520, as the page pays for it: the widget made, given
// its size and polished in a parent, and its drawing made (the painter into a fresh cache
// at the widget's size) and put on the screen. Taking it down is not timed; glyphs are
// cached after the first round.
void BM_RadarPaint(benchmark::State& st) {
    const std::string text = reply();
    if (text.empty()) {
        st.SkipWithError("no profile reply");
        return;
    }
    const vt::TrainProfile p = profileOf(text);
    if (!p.ability) {
        st.SkipWithError("no ability block");
        return;
    }
    const auto items = std::make_shared<const std::vector<vt::AbilityItem>>(p.ability->items);
    QImage img(QSize(520, 520), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QWidget host;
    host.resize(520, 520);
    for (auto _ : st) {
        auto* radar = new vt::AbilityRadar(items, &host);
        radar->resize(520, 520);
        radar->ensurePolished();
        radar->render(&img);
        benchmark::DoNotOptimize(img.bits());
        st.PauseTiming();
        delete radar;
        st.ResumeTiming();
    }
    st.counters["axes"] = static_cast<double>(p.ability->items.size());
}
BENCHMARK(BM_RadarPaint)->Unit(benchmark::kMicrosecond);

// The radar widget painted again at the same size and colours (scrolling, a repaint of
// the window): what it drew the first time is kept.
void BM_RadarRepaint(benchmark::State& st) {
    const std::string text = reply();
    if (text.empty()) {
        st.SkipWithError("no profile reply");
        return;
    }
    const vt::TrainProfile p = profileOf(text);
    vt::AbilityRadar radar(std::make_shared<const std::vector<vt::AbilityItem>>(p.ability->items));
    radar.resize(520, 520);
    QImage img(QSize(520, 520), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    radar.render(&img);
    for (auto _ : st) {
        radar.render(&img);
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_RadarRepaint)->Unit(benchmark::kMicrosecond);

void BM_HistogramPaint(benchmark::State& st) {
    vt::HistEvidence e;
    e.series = {QStringLiteral("你"), QStringLiteral("一直拿着")};
    for (int i = 0; i < 12; ++i) {
        e.bins.push_back(vt::HistBin{(i * 7) % 23, (i * 5) % 19, QStringLiteral("%1% 到 %2%：你 %3 局，一直拿着 %4 局").arg(i * 5 - 30).arg(i * 5 - 25).arg(i).arg(12 - i)});
        if (i < 11) e.edges.push_back(QStringLiteral("%1%").arg(i * 5 - 25));
    }
    e.zero = 5;
    vt::OpsHistFigure fig(e);
    fig.resize(460, 130);
    QWidget* chart = fig.chart();
    chart->resize(460, 106);
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 40), QPointF(200, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QImage img(QSize(460, 106), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    for (auto _ : st) {
        chart->render(&img);
        benchmark::DoNotOptimize(img.bits());
    }
    if (!fig.hot()) st.SkipWithError("no bin highlighted");
}
BENCHMARK(BM_HistogramPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vt::VtThemeHost::instance().install(vt::VtThemeBuilder::light());
    {
        // Once, so font loading is not billed to the first figure.
        QImage warm(200, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&warm);
        p.drawText(10, 20, QStringLiteral("训练画像 你的成绩 +3.20%"));
    }
    benchmark::Initialize(&argc, argv);
    vt::bench::runWithReference();
    benchmark::Shutdown();
    return 0;
}
