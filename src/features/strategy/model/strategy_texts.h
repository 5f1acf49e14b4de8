#pragma once
// What a strategy carries besides its rules: detail texts, playbook, summary back-test,
// and the two documents fetched per strategy (examples with their ruler, practice hint).

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct StrategyDetailSection {
    QString title;
    QString body;

    bool isRenderable() const;
};

// Anything but a list gives none; non-object elements are skipped; only renderable
// sections are kept. A member of the wrong type inside an object still fails.
std::vector<StrategyDetailSection> parseStrategyDetailSections(const std::optional<json::Value>& value);

struct StrategyPlaybookSection {
    QString title;
    std::vector<QString> items;  // untrimmed, blank and non-text elements left out

    static StrategyPlaybookSection fromJson(const json::Obj& r);
};

// As the detail sections; sections without items are dropped.
std::vector<StrategyPlaybookSection> parseStrategyPlaybookSections(const std::optional<json::Value>& value);

struct StrategyBacktest {
    std::optional<int> samples;
    std::optional<double> annualReturnPct;
    std::optional<double> profitFactor;
    std::optional<double> maxDrawdownPct;
    std::optional<double> bestTradePct;
    std::optional<double> worstTradePct;
    QString note;

    static StrategyBacktest fromJson(const json::Obj& r);
};

// An object is read strictly; anything else gives none.
std::optional<StrategyBacktest> parseStrategyBacktest(const std::optional<json::Value>& value);

struct StrategyExample {
    QString tsCode;
    QString name;
    QString eventDate;
    std::optional<double> entryPrice;
    std::optional<double> afterPct;
    QString note;
    std::optional<std::vector<double>> curve;  // at least two points when present

    static StrategyExample fromJson(const json::Obj& r);
};

struct StrategyRulerBar {
    std::optional<double> close;  // none when the server sent no close
};

struct StrategyRuler {
    std::vector<StrategyRulerBar> bars;
    int entryI = 0;
    std::optional<int> exitI;

    // Anything but an object, or an object without "entry_i", gives none.
    static std::optional<StrategyRuler> from(const std::optional<json::Value>& value);

    bool ok() const;
    // NaN stands for a bar without a close.
    std::vector<double> closes() const;
    bool hasEveryClose() const;
};

struct StrategyExamples {
    QString id;
    QString name;
    QString cond;
    QString note;
    std::vector<StrategyExample> examples;
    std::optional<StrategyRuler> ruler;

    static StrategyExamples fromJson(const json::Obj& r);
    bool isEmpty() const { return examples.empty(); }
};

struct StrategyPractice {
    bool signal = false;
    QString text;

    static StrategyPractice fromJson(const json::Obj& r);
};

}  // namespace vt
