#pragma once
// One game of the history list: when, which mode and pattern, how it came about, how far
// it got or what it turned out to be, its result against holding, and where it stands.
// A desktop row from a content width of 760, a compact two-line form below it.

#include "features/training/model/session_record.h"
#include "features/lobby/ui/lobby_parts.h"

#include <QDateTime>

#include <functional>

namespace vt {

class VtIconButton;

class RecordTile : public LobbyCard {
    Q_OBJECT
public:
    // `now` decides "今天" and "昨天"; `onTap` is none for a game that cannot be opened.
    // `desktop` is the layout to start with; the tile takes the other one when its width
    // says so.
    RecordTile(const SessionRecord& record, std::function<void()> onTap, bool parked, const QDateTime& now,
               bool desktop, QWidget* parent = nullptr);

    const SessionRecord& record() const { return record_; }
    bool open() const { return open_; }
    void setOpen(bool open);
    bool desktop() const { return desktop_; }

    static constexpr int kDesktopWidth = 760;
    // The tile's border and padding on both sides together.
    static constexpr int kInsets = 26;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void build(bool desktop);

    SessionRecord record_;
    bool parked_;
    QDateTime now_;
    bool open_ = false;
    bool desktop_ = false;
};

}  // namespace vt
