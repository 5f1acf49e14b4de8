#pragma once
// The frame every section of the profile page stands in: a bordered card with a 12 × 12
// mark and a title over a body whose side items move to a right-hand column on wide
// windows. The statistics page uses the same frame and marks.

#include <QLayout>
#include <QWidget>

#include <vector>

namespace vt {

enum class ProfileMark { strong, hatch, dashed, none };

// The 12 × 12 mark of a section header.
class ProfileMarkBox : public QWidget {
    Q_OBJECT
public:
    explicit ProfileMarkBox(ProfileMark mark, QWidget* parent = nullptr);
    ProfileMark mark() const { return mark_; }
    QSize sizeHint() const override { return QSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ProfileMark mark_;
};

// The rising lines of the hatch mark in a w × h box: from (a, h) to (a + h, 0) for
// a = -h, -h + 4, … while a < w.
std::vector<QLineF> profileHatchLines(double w, double h);
// The dashes of the dashed mark along the four edges, clockwise from the top-left corner:
// 3 px dashes with 2 px gaps from each edge's start, the last one cut at its end.
std::vector<QLineF> profileDashEdges(double w, double h);

// Children in one column; on a wide window (> 1100) the side items stand in a right
// column 560 px wide, 16 px from the main one. A gap right before a side item leaves the
// main column with it; otherwise a gap right after a side item is dropped.
class ProfileSectionBody : public QWidget {
    Q_OBJECT
public:
    explicit ProfileSectionBody(QWidget* parent = nullptr);
    void add(QWidget* child);
    void addSide(QWidget* child);
    void addGap(int height);
    bool isEmpty() const;
    // Side items stand in their own column now.
    bool split() const;
};

// A bordered card: the mark, the title, then the body.
class ProfileSection : public QWidget {
    Q_OBJECT
public:
    ProfileSection(const QString& headerKey, ProfileMark mark, QWidget* title, ProfileSectionBody* body,
                   QWidget* parent = nullptr);
    ProfileSectionBody* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ProfileSectionBody* body_;
};

// The child at most 720 px wide, at the left.
QWidget* profileSay(QWidget* child);

}  // namespace vt
