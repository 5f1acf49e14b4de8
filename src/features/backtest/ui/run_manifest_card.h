#pragma once
// A report's run manifest: four summary lines, and on request every value in seven
// labelled sections, selectable so that fingerprints and codes can be copied.

#include "features/backtest/model/run_manifest.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vt {

class RunManifestCard : public QWidget {
    Q_OBJECT
public:
    RunManifestCard(RunManifest manifest, std::optional<QString> market, bool initiallyOpen, QWidget* parent = nullptr);
    bool isOpen() const { return open_; }
    void toggle();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    RunManifest manifest_;
    std::optional<QString> market_;
    bool open_;
    QVBoxLayout* body_;
};

}  // namespace vt
