/*
 * Turns a run manifest into the Chinese texts shown with a back-test report. Small formatters each
 * handle one kind of value and answer "未知" for what was not recorded, so a gap is not mistaken for
 * a zero. summary joins them into a short headline and sections into the full list of titled rows.
 * Values the code does not recognise are mostly passed through as they are, and strategy keys
 * without a row are counted, so that nothing disappears silently.
 */
#include "features/backtest/model/manifest_texts.h"

#include "core/format/iso_date.h"
#include "core/format/number_text.h"

#include <cmath>
#include <set>
#include <string>

namespace vt::manifest_text {

namespace {

// A missing key and a non-object both give null, so lookups can be nested without checks. The
// reference points into `m` and must not outlive it.
const json::Json& at(const json::Json& m, const char* key) {
    static const json::Json null;
    if (!m.is_object()) return null;
    const auto it = m.find(key);
    return it == m.end() ? null : *it;
}

// Blank text counts as absent, but text that passes keeps its outer spaces.
std::optional<QString> nonBlank(const json::Json& v) {
    if (!v.is_string()) return std::nullopt;
    QString s = QString::fromStdString(v.get_ref<const std::string&>());
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

// Goes through an integer because QString::number on a double switches to exponents: 1000000 would
// read "1e+06".
QString whole(double v) { return QString::number(static_cast<long long>(v)); }

QString unknown() { return QStringLiteral("未知"); }

}  // namespace

QString orUnknown(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty() ? *text : unknown();
}

// An unfamiliar word is shown as it came, which tells the reader more than "未知" would.
QString direction(const json::Json& value) {
    const auto s = nonBlank(value);
    if (!s) return unknown();
    if (*s == QLatin1String("long")) return QStringLiteral("做多");
    if (*s == QLatin1String("short")) return QStringLiteral("做空");
    return *s;
}

// Two missing ends collapse into a single "未知"; one missing end keeps the other visible, as in "A
// ~ 未知".
QString range(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (!a && !b) return unknown();
    return orUnknown(a) + QStringLiteral(" ~ ") + orUnknown(b);
}

QString count(const std::optional<int>& value) { return value ? QString::number(*value) : unknown(); }

// For raw JSON, where a count may arrive in an odd type. 20.0 reads "20", while 2.5 falls through
// to its JSON text, as do booleans and objects.
QString count(const json::Json& value) {
    if (value.is_null()) return unknown();
    if (value.is_number()) {
        const double d = value.get<double>();
        // Below 9e15 a double still holds every whole number exactly (the limit is 2^53, about
        // 9.007e15), and the cast in whole() cannot overflow. Larger numbers are printed by dump()
        // instead.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e15) return whole(d);
    }
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
    return QString::fromStdString(value.dump());
}

QString trimZeros(const QString& text) {
    // Without this check the zeros of a whole number would go too, turning "100" into "1".
    if (!text.contains(QLatin1Char('.'))) return text;
    QString s = text;
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    // "3.00" has become "3." by now and loses its point here; "2.50" stopped at "2.5".
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// Takes a fraction, not a percentage: 0.1 gives "10%".
QString pct(std::optional<double> fraction) {
    if (!fraction) return unknown();
    const double v = *fraction * 100;
    // Values under one percent get a third decimal, since fee rates are that small: 0.00025 is
    // 0.025 percent and would lose its last digit with two decimals.
    return trimZeros(fmt::fixed(v, std::fabs(v) >= 1 ? 2 : 3)) + QStringLiteral("%");
}

QString times(double value) { return trimZeros(fmt::fixed(value, 2)) + QStringLiteral(" 倍"); }

// Whole amounts have no decimals, others have two, and the zeros are kept here: 1234567.5 gives
// "1,234,567.50 元".
QString money(std::optional<double> amount) {
    if (!amount || !std::isfinite(*amount)) return unknown();
    const double a = *amount;
    const bool isWhole = a == std::trunc(a);
    // The sign is set aside so that grouping sees digits only; with it, "-123" would become
    // "-,123".
    QString s = fmt::fixed(std::fabs(a), isWhole ? 0 : 2);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot);
    // Working from the right keeps the positions still to come unchanged: "1234567" gets a comma
    // at 4, then at 1.
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3) intPart.insert(i, QLatin1Char(','));
    const bool negative = a < 0 && s != QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + intPart + frac + QStringLiteral(" 元");
}

QString utc(const std::optional<QString>& text) {
    if (!text) return unknown();
    const QString t = text->trimmed();
    // A date alone is not a date-time.
    if (!t.contains(QLatin1Char(':'))) return unknown();
    const auto instant = fmt::parseIsoDateTime(t, Qt::UTC);
    if (!instant) return unknown();
    // Converted before printing, so that the "UTC" label also holds for a time given with another
    // offset. Seconds are cut off.
    return instant->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

// Lists only the conditions that are present, in a fixed order: hold_bars 10 with take_profit_pct
// 8.5 gives "持满 10 根 · 止盈 +8.5%". These numbers are already percentages, so they do not go through
// pct(), which would multiply them by 100.
QString exitLine(const json::Json& exitValue) {
    // The conditional yields a temporary; binding it to `exit` keeps it alive to the end of the
    // function, so the references from at() stay valid.
    const json::Json& exit = exitValue.is_object() ? exitValue : json::Json::object();
    QStringList parts;
    if (at(exit, "hold_bars").is_number())
        parts << QStringLiteral("持满 %1 根").arg(whole(std::trunc(at(exit, "hold_bars").get<double>())));
    if (at(exit, "take_profit_pct").is_number())
        parts << QStringLiteral("止盈 +%1%").arg(trimZeros(fmt::fixed(at(exit, "take_profit_pct").get<double>(), 2)));
    if (at(exit, "stop_loss_pct").is_number())
        parts << QStringLiteral("止损 %1%（跌幅）").arg(trimZeros(fmt::fixed(at(exit, "stop_loss_pct").get<double>(), 2)));
    if (const auto p = nonBlank(at(exit, "exit_pattern"))) parts << QStringLiteral("出场形态 ") + *p;
    return parts.isEmpty() ? unknown() : parts.join(QStringLiteral(" · "));
}

// Counts the keys on both levels that have no row of their own. A strategy with `mode`, an
// unfamiliar key and an `exit` holding hold_bars plus another unfamiliar key gives 2.
int unknownStrategyKeys(const json::Json& strategy) {
    // Keep both sets in step with what the page shows: a key listed here without a row vanishes
    // unnoticed, and a new row whose key is not listed is still counted as hidden.
    static const std::set<std::string> known = {"entry_pattern", "mode", "direction", "position_pct",
                                                "leverage", "exit", "fill_delay", "max_concurrent"};
    static const std::set<std::string> knownExit = {"hold_bars", "take_profit_pct", "stop_loss_pct", "exit_pattern"};
    int n = 0;
    if (!strategy.is_object()) return 0;
    for (auto it = strategy.begin(); it != strategy.end(); ++it)
        if (!known.count(it.key())) ++n;
    const json::Json& exit = at(strategy, "exit");
    if (exit.is_object())
        for (auto it = exit.begin(); it != exit.end(); ++it)
            if (!knownExit.count(it.key())) ++n;
    return n;
}

// No tax record means "未知", not "no tax". A disabled tax reads "不适用" whatever side is recorded
// with it.
QString sides(const std::optional<RunManifestStampTax>& tax) {
    if (!tax) return unknown();
    if (tax->enabled == false) return QStringLiteral("不适用");
    if (!tax->sides) return unknown();
    if (*tax->sides == QLatin1String("sell")) return QStringLiteral("仅卖出");
    if (*tax->sides == QLatin1String("both")) return QStringLiteral("买卖双边");
    if (*tax->sides == QLatin1String("none")) return QStringLiteral("不适用");
    return *tax->sides;
}

QString stampRates(const std::optional<RunManifestStampTax>& tax) {
    if (!tax || tax->enabled == false) return unknown();
    // With neither an older rate nor a switch date there is one rate to show. If either is present
    // the two-part form is used, with "未知" in the gap.
    if (!tax->legacyRate && !tax->switchDate) return pct(tax->currentRate);
    // All three go into a single arg() call, which fills the places in one pass, so the percent
    // signs inside the rates are not read as places. Rates 0.001 and 0.0005 around a date D give
    // "D 前 0.1% · 起 0.05%".
    return QStringLiteral("%1 前 %2 · 起 %3").arg(orUnknown(tax->switchDate), pct(tax->legacyRate), pct(tax->currentRate));
}

// The readable name comes first, then the id. None means that the manifest holds no entry
// definition, and callers choose their own fallback.
std::optional<QString> entryName(const RunManifest& m) {
    const auto& e = m.strategyDefinition.entry;
    if (!e) return std::nullopt;
    if (e->name) return e->name;
    return e->id;
}

namespace {

QString dateBasis(const std::optional<QString>& t) {
    if (!t) return unknown();
    return *t == QLatin1String("trade_date") ? QStringLiteral("成交日") : *t;
}

QString cachePolicy(const std::optional<QString>& t) {
    if (!t) return unknown();
    return *t == QLatin1String("unversioned") ? QStringLiteral("未版本化") : *t;
}

// Three outcomes, so an unrecorded flag is not shown as a "no".
QString flagText(std::optional<bool> v, const char* yes, const char* no) {
    if (!v) return unknown();
    return QString::fromUtf8(*v ? yes : no);
}

}  // namespace

// The market comes from the caller, not from the manifest. A blank one is left out of the
// headline, whereas sections shows it as "未知".
Summary summary(const RunManifest& m, const std::optional<QString>& market) {
    Summary s;
    QStringList head;
    head << entryName(m).value_or(QStringLiteral("入场形态未知"));
    head << direction(at(m.effective.strategy, "direction"));
    if (market && !market->trimmed().isEmpty()) head << QStringLiteral("品类 ") + *market;
    s.head = head.join(QStringLiteral(" · "));
    const auto& c = m.coverage;
    // What was asked for stands beside what was loaded, since the two periods may differ.
    s.range = QStringLiteral("%1 · 行情 %2（%3 根）")
                  .arg(requestedRangeLabel(c.requestedStart, c.requestedEnd), range(c.loadedFirstDate, c.loadedLastDate),
                       count(c.loadedBars));
    const auto& u = m.universe;
    s.counts = QStringLiteral("扫描 %1 只 · 出现信号 %2 只 · 取到行情 %3 只 · 成交 %4 只")
                   .arg(count(u.scannedCount), count(u.signalCount), count(u.loadedCount), count(u.tradedCount));
    // Only a run whose data was frozen may promise the same numbers again.
    s.disclaimer = m.data.frozen == true ? QStringLiteral("数据已冻结，重跑结果不变")
                                         : QStringLiteral("数据未冻结，重跑结果可能变化");
    return s;
}

// Builds the sections in display order, each filled completely and then moved into `out`. Rows are
// initialised by position: label, text, an optional pattern id and an optional "rm-" key, so a
// change to that order affects every row here.
std::vector<Section> sections(const RunManifest& m, const std::optional<QString>& market) {
    const json::Json& strategy = m.effective.strategy;
    const std::optional<QString> entry = entryName(m);
    std::vector<Section> out;

    Section eff{QStringLiteral("有效条件"), QStringLiteral("rm-effective"), {}, {}, {}, {}};
    // Without an entry definition the pattern id in the strategy is shown instead. The fingerprint
    // section has no such fallback, because its rows describe the stored definition.
    eff.rows.push_back({QStringLiteral("入场条件"), orUnknown(entry ? entry : nonBlank(at(strategy, "entry_pattern"))), {}, {}});
    eff.rows.push_back({QStringLiteral("出场规则"), exitLine(at(strategy, "exit")), {}, {}});
    eff.rows.push_back({QStringLiteral("方向"), direction(at(strategy, "direction")), {}, {}});
    eff.rows.push_back({QStringLiteral("品类"), orUnknown(market), {}, {}});
    // Despite its key, position_pct is a fraction here: 0.2 is shown as "20%".
    const json::Json& position = at(strategy, "position_pct");
    eff.rows.push_back({QStringLiteral("单笔仓位"), position.is_number() ? pct(position.get<double>()) : unknown(), {}, {}});
    const json::Json& leverage = at(strategy, "leverage");
    eff.rows.push_back({QStringLiteral("杠杆"), leverage.is_number() ? times(leverage.get<double>()) : unknown(), {}, {}});
    eff.rows.push_back({QStringLiteral("最大同时持仓"), count(at(strategy, "max_concurrent")), {}, {}});
    eff.rows.push_back({QStringLiteral("回测窗口"), range(m.effective.start, m.effective.end), {}, {}});
    eff.rows.push_back({QStringLiteral("标的数"), count(m.effective.universeN), {}, {}});
    eff.rows.push_back({QStringLiteral("初始资金"), money(m.effective.initialCash), {}, {}});
    // Tells the reader that the run had conditions this page cannot name; the row is absent when
    // there are none.
    if (const int n = unknownStrategyKeys(strategy); n > 0)
        eff.rows.push_back({QStringLiteral("其他条件"), QStringLiteral("%1 项（未在此展示）").arg(n), {}, {}});
    out.push_back(std::move(eff));

    const auto& c = m.coverage;
    // Only a recorded zero counts as no trades. With zero trades, missing dates read "无成交"; with
    // an unknown count they read "未知".
    const bool noTrades = m.universe.tradedCount == 0;
    const QString none = noTrades ? QStringLiteral("无成交") : unknown();
    Section cov{QStringLiteral("请求 / 实际覆盖"), QStringLiteral("rm-coverage"), {}, {}, {}, {}};
    cov.rows.push_back({QStringLiteral("请求区间"), requestedRangeLabel(c.requestedStart, c.requestedEnd), {}, {}});
    cov.rows.push_back({QStringLiteral("实际行情"),
                        QStringLiteral("%1（%2 根）").arg(range(c.loadedFirstDate, c.loadedLastDate), count(c.loadedBars)), {}, {}});
    // The no-trade wording needs all three dates to be missing. If even one is there, the range is
    // printed with its gaps marked.
    cov.rows.push_back({QStringLiteral("入场日期范围"),
                        !c.firstEntry && !c.lastEntry && !c.lastExit ? none : range(c.firstEntry, c.lastEntry), {}, {}});
    cov.rows.push_back({QStringLiteral("末次出场"), c.lastExit ? *c.lastExit : none, {}, {}});
    out.push_back(std::move(cov));

    const auto& u = m.universe;
    Section uni{QStringLiteral("扫描 / 行情 / 成交"), QStringLiteral("rm-universe"), {}, {}, {}, {}};
    uni.rows.push_back({QStringLiteral("扫描池"), count(u.scannedCount) + QStringLiteral(" 只"), {}, {}});
    uni.rows.push_back({QStringLiteral("出现信号"), count(u.signalCount) + QStringLiteral(" 只"), {}, {}});
    uni.rows.push_back({QStringLiteral("取到行情"), count(u.loadedCount) + QStringLiteral(" 只"), {}, {}});
    uni.rows.push_back({QStringLiteral("产生交易"), count(u.tradedCount) + QStringLiteral(" 只"), {}, QStringLiteral("rm-traded-count")});
    // Same order as the rows above, so each count can be checked against its list.
    uni.codeLists = {{QStringLiteral("扫描清单"), u.scannedCodes},
                     {QStringLiteral("信号清单"), u.signalCodes},
                     {QStringLiteral("行情清单"), u.loadedCodes},
                     {QStringLiteral("成交清单"), u.tradedCodes}};
    uni.after.push_back({QStringLiteral("成员集合指纹"), orUnknown(u.scannedCodesSha256), {}, QStringLiteral("rm-universe-hash")});
    out.push_back(std::move(uni));

    const auto& e = m.engineRules;
    Section eng{QStringLiteral("费用与成交规则"), QStringLiteral("rm-engine"), {}, {}, {}, {}};
    eng.rows.push_back({QStringLiteral("每手数量"), count(e.lotSize), {}, {}});
    eng.rows.push_back({QStringLiteral("T+1"), flagText(e.tPlusOne, "是（当日买入次日才能卖）", "否（当日可卖）"), {}, {}});
    eng.rows.push_back({QStringLiteral("信号后成交"), e.fillDelay ? QStringLiteral("第 %1 根").arg(*e.fillDelay) : unknown(), {}, {}});
    eng.rows.push_back({QStringLiteral("滑点"), pct(e.slippageRate), {}, {}});
    // A missing commission record makes both rows "未知", since a zero would claim that trading was
    // free.
    eng.rows.push_back({QStringLiteral("佣金费率"), pct(e.commission ? e.commission->rate : std::nullopt), {}, {}});
    eng.rows.push_back({QStringLiteral("佣金最低"), money(e.commission ? e.commission->minimum : std::nullopt), {}, {}});
    eng.rows.push_back({QStringLiteral("印花税"), sides(e.stampTax), {}, {}});
    eng.rows.push_back({QStringLiteral("印花税税率"), stampRates(e.stampTax), {}, {}});
    eng.rows.push_back({QStringLiteral("税率按日"), dateBasis(e.stampTax ? e.stampTax->dateBasis : std::nullopt), {}, {}});
    out.push_back(std::move(eng));

    Section tim{QStringLiteral("运行时间与来源"), QStringLiteral("rm-times"), {}, {}, {}, {}};
    // No job id has a meaning of its own, a run started directly, so it is not shown as "未知".
    tim.rows.push_back({QStringLiteral("后台任务"), m.sourceJobId.value_or(QStringLiteral("无（直接运行）")), {}, QStringLiteral("rm-source-job")});
    // Only the presence of the request is shown, not its content.
    tim.rows.push_back({QStringLiteral("提交请求"), m.request ? QStringLiteral("有") : QStringLiteral("无（直接运行）"), {}, {}});
    tim.rows.push_back({QStringLiteral("提交时间"), utc(m.submittedAtUtc), {}, {}});
    tim.rows.push_back({QStringLiteral("开始时间"), utc(m.startedAtUtc), {}, {}});
    tim.rows.push_back({QStringLiteral("完成时间"), utc(m.completedAtUtc), {}, {}});
    tim.rows.push_back({QStringLiteral("清单格式版本"), count(m.schemaVersion), {}, {}});
    out.push_back(std::move(tim));

    const auto& d = m.data;
    const auto& r = m.resultFormat;
    Section dat{QStringLiteral("数据与曲线"), QStringLiteral("rm-data"), {}, {}, {}, {}};
    dat.rows.push_back({QStringLiteral("行情来源"), orUnknown(d.priceSource), {}, {}});
    // A missing version and a missing read time get their own words instead of "未知". The read time
    // is also printed as stored, without passing through utc().
    dat.rows.push_back({QStringLiteral("数据版本"), d.version.value_or(QStringLiteral("未版本化")), {}, {}});
    dat.rows.push_back({QStringLiteral("缓存策略"), cachePolicy(d.cachePolicy), {}, {}});
    dat.rows.push_back({QStringLiteral("原始读取时间"), d.originalReadAtUtc.value_or(QStringLiteral("未记录")), {}, {}});
    dat.rows.push_back({QStringLiteral("数据冻结"), flagText(d.frozen, "已冻结", "未冻结"), {}, {}});
    // The original count stands beside the emitted one, so a thinned curve can be recognised.
    dat.rows.push_back({QStringLiteral("曲线点数"),
                        QStringLiteral("原始 %1 · 发出 %2（上限 %3）")
                            .arg(count(r.curveOriginalPoints), count(r.curveEmittedPoints), count(r.curveMaxPoints)),
                        {}, {}});
    dat.rows.push_back({QStringLiteral("曲线抽稀"), flagText(r.curveDownsampled, "是", "否"), {}, {}});
    dat.rows.push_back({QStringLiteral("交易账本"), flagText(r.tradeLedgerIncluded, "包含", "不包含（曲线不是完整交易账本）"), {}, {}});
    dat.note = d.note;
    out.push_back(std::move(dat));

    const auto& sd = m.strategyDefinition;
    Section hash{QStringLiteral("条件指纹"), QStringLiteral("rm-hashes"), {}, {}, {}, {}};
    // The third slot carries the pattern id, so that it stays available when a readable name is
    // displayed.
    hash.rows.push_back({QStringLiteral("入场形态"), orUnknown(entry), sd.entry ? sd.entry->id : std::nullopt, {}});
    hash.rows.push_back({QStringLiteral("入场条件指纹"), orUnknown(sd.entry ? sd.entry->definitionSha256 : std::nullopt), {},
                         QStringLiteral("rm-hash-entry")});
    const std::optional<QString> exitName = sd.exit ? (sd.exit->name ? sd.exit->name : sd.exit->id) : std::nullopt;
    hash.rows.push_back({QStringLiteral("出场形态"), orUnknown(exitName), sd.exit ? sd.exit->id : std::nullopt, {}});
    // Separates a run without an exit pattern from one whose pattern has no recorded fingerprint,
    // which reads "未知".
    hash.rows.push_back({QStringLiteral("出场条件指纹"),
                         sd.exit ? orUnknown(sd.exit->definitionSha256) : QStringLiteral("无出场形态"), {},
                         QStringLiteral("rm-hash-exit")});
    hash.rows.push_back({QStringLiteral("有效参数指纹"), orUnknown(sd.parametersSha256), {}, QStringLiteral("rm-hash-params")});
    out.push_back(std::move(hash));
    return out;
}

// Stands in for the sections when the format version is not one this page reads; a missing version
// gets its own wording, as there is no number to name.
QString unsupportedMessage(const std::optional<int>& version) {
    if (!version) return QStringLiteral("清单格式版本未知，本界面未按当前格式解读 —— 报告其余部分不受影响。");
    return QStringLiteral("清单格式版本 %1，本界面未按当前格式解读 —— 报告其余部分不受影响。").arg(*version);
}

}  // namespace vt::manifest_text
