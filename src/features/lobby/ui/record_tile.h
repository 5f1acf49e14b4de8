#pragma once
// One game of the history list: when, which mode and pattern, how it came about, how far
// it got or what it turned out to be, its result against holding, and where it stands.
// A desktop row from a content width of 760, a compact two-line form below it.
//
// Long lists hold hundreds of these, so the fixed cells (when, status and score badges,
// result, holding) are painted by the tile itself; only the name line, the fold toggle
// and the unfolded lines are widgets.

#include "features/lobby/model/record_texts.h"
#include "features/lobby/ui/lobby_parts.h"
#include "features/training/model/session_record.h"

#include <QColor>
#include <QDateTime>

#include <functional>
#include <optional>

namespace vt {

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
    // Told every change of the fold, so a list that makes the tile again can keep it.
    void setOnOpenChanged(std::function<void(bool)> onOpen) { onOpen_ = std::move(onOpen); }
    bool desktop() const { return desktop_; }

    // What the tile paints, as it paints it.
    struct Cells {
        std::optional<QString> when;
        RecordStatusChip status;
        bool scoredBadge = false;        // desktop only
        std::optional<RecordHead> head;
        bool continueText = false;       // "继续" before the icon of a running game without a result
        std::optional<char32_t> icon;    // only with a tap action
        std::optional<QString> hold;     // desktop only
        RecordEdition edition;
        std::optional<QString> sub;      // the compact lead line's sub
    };
    Cells cells() const;
    QColor headColor() const;

    static constexpr int kDesktopWidth = 760;
    // The tile's border and padding on both sides together.
    static constexpr int kInsets = 26;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void build(bool desktop);
    int whenWidth() const;
    QRect contentRect() const;

    SessionRecord record_;
    bool parked_;
    QDateTime now_;
    bool open_ = false;
    std::function<void(bool)> onOpen_;
    bool desktop_ = false;
    Cells cells_;
    QWidget* nameCell_ = nullptr;
    QWidget* lead_ = nullptr;  // the compact second line's place
};

}  // namespace vt
