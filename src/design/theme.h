#pragma once
// The theme every view reads: the palette extension (`VtTheme`), text styles,
// component settings and the app-wide host that applies the current theme and text
// scale to Qt (palette, style sheet, default font).

#include "design/palette.h"

#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class QPalette;

namespace vt {

// "PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC", "sans-serif".
const QStringList& vtFontFamilies();

struct VtTextStyle {
    VtTextStyle() = default;
    VtTextStyle(double size, int weight = 400, VtColor role = VtColor::text)
        : size(size), weight(weight), role(role) {}

    double size = 14;               // logical pixels before the text scale
    int weight = 400;               // 100 … 900
    VtColor role = VtColor::text;   // resolved against the current palette
    std::optional<QColor> color;    // overrides `role` when set
    bool tabular = false;           // tabular figures where the font engine offers them
    double letterSpacing = 0;
    std::optional<double> height;   // line height as a multiple of the size; none: the font's own
    std::optional<QString> family;  // tried before the app's own families

    QFont font(double scale = 1.0) const;
    // The height of one line in this style's font at the text scale.
    double lineHeight(const QFont& font, double scale = 1.0) const;
    QColor resolve(const VtPalette& p) const { return color ? *color : p.color(role); }

    VtTextStyle withSize(double s) const { auto c = *this; c.size = s; return c; }
    VtTextStyle withWeight(int w) const { auto c = *this; c.weight = w; return c; }
    VtTextStyle withRole(VtColor r) const { auto c = *this; c.role = r; c.color.reset(); return c; }
    VtTextStyle withColor(QColor col) const { auto c = *this; c.color = col; return c; }
    VtTextStyle withTabular(bool t = true) const { auto c = *this; c.tabular = t; return c; }
    VtTextStyle withLetterSpacing(double s) const { auto c = *this; c.letterSpacing = s; return c; }
    VtTextStyle withHeight(double h) const { auto c = *this; c.height = h; return c; }
    VtTextStyle withFamily(QString f) const { auto c = *this; c.family = std::move(f); return c; }
    bool operator==(const VtTextStyle&) const = default;
};

struct VtSide {
    double width = 0;  // 0: no side
    QColor color = Qt::transparent;
    bool operator==(const VtSide&) const = default;
};

// Interaction state of a control, for state-dependent colours.
struct VtStates {
    bool disabled = false;
    bool hovered = false;
    bool focused = false;  // keyboard focus
    bool pressed = false;
    bool selected = false;
};

template <class T>
using VtStateValue = std::function<T(const VtStates&)>;

template <class T>
VtStateValue<T> vtAll(T value) {
    return [value](const VtStates&) { return value; };
}

// A button's look; unset fields are taken from the style it is merged with.
struct VtButtonStyle {
    std::optional<VtStateValue<QColor>> background;
    std::optional<VtStateValue<QColor>> foreground;
    std::optional<VtStateValue<std::optional<QColor>>> overlay;
    std::optional<VtStateValue<VtSide>> side;
    std::optional<QMarginsF> padding;
    std::optional<double> minHeight;
    std::optional<double> radius;
    std::optional<VtTextStyle> textStyle;

    // This style with every unset field taken from `other`.
    VtButtonStyle merge(const VtButtonStyle& other) const;
};

// The palette extension read by every view.
class VtTheme {
public:
    explicit VtTheme(const VtPalette& palette) : palette_(&palette) {}

    const VtPalette& palette() const { return *palette_; }
    double brSm() const { return palette_->radius; }
    double brMd() const { return 2 * palette_->radius; }
    static constexpr double brPill() { return 999; }
    VtSide panelBorder() const { return {1, palette_->border}; }
    QColor ma5() const { return palette_->ma5; }
    // up for x > 0, down for x < 0, textMuted for 0, -0 and NaN.
    QColor trend(double x) const;

private:
    const VtPalette* palette_;
};

struct VtColorScheme {
    VtBrightness brightness = VtBrightness::dark;
    QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface,
        surfaceContainerHighest, outline, outlineVariant;
};

struct VtTextTheme {
    VtTextStyle body;          // default text of the app
    VtTextStyle displaySmall;  // 27 px, 600, tabular, -0.5
    VtTextStyle titleMedium;   // 17 px, 700
    VtTextStyle bodyMedium;    // 14 px
    VtTextStyle labelSmall;    // 12 px, textMuted, 0.6
};

struct VtNavTheme {
    QColor background;
    QColor indicator;
    double indicatorRadius = 4;
    VtTextStyle selectedLabel;
    VtTextStyle unselectedLabel;
    double iconSize = 24;
    QColor selectedIcon;
    QColor unselectedIcon;
    VtStateValue<std::optional<QColor>> overlay;
};

struct VtSurfaceTheme {
    QColor background;
    double radius = 0;
    VtSide side;
};

struct VtSnackBarTheme {
    QColor background;
    QColor actionColor;
    VtTextStyle content;
    double radius = 0;
    VtSide side;
};

struct VtChipTheme {
    QColor background;
    QColor selectedColor;
    VtSide side;
    double radius = 0;
    VtTextStyle label;
    VtTextStyle secondaryLabel;
};

struct VtTooltipTheme {
    QColor background;
    VtSide side;
    double radius = 0;
    std::vector<VtShadow> shadows;
    VtTextStyle text;
    int waitMs = 500;
};

// A complete theme built from one palette.
struct VtThemeData {
    VtPalette palette;
    VtColorScheme colorScheme;
    VtTextTheme textTheme;
    QColor scaffoldBackground, canvas, divider, focusColor;
    VtButtonStyle filledButton, outlinedButton, textButton, iconButton, segmentedButton;
    VtSnackBarTheme snackBar;
    VtSurfaceTheme card, dialog, bottomSheet;
    double bottomSheetTopRadius = 12;
    VtChipTheme chip;
    VtNavTheme navigationRail, navigationBar;
    VtTooltipTheme tooltip;
    QColor appBarBackground, appBarForeground;

    // Valid while this theme data lives (for the host's theme: until the next install).
    VtTheme vt() const { return VtTheme(palette); }
    QPalette qtPalette() const;
    QString styleSheet(double scale) const;
};

class VtThemeBuilder {
public:
    static VtThemeData build(const VtPalette& palette);
    static VtThemeData light() { return build(VtPalette::light()); }
    static VtThemeData dark() { return build(VtPalette::dark()); }
};

// Overlay for buttons: focused → focus at 0.22; hovered → text at 0.08; pressed → text at 0.10.
VtStateValue<std::optional<QColor>> vtFocusWash(QColor focus, QColor text);
std::optional<QColor> vtFocusWashFor(const VtStates& s, QColor focus, QColor text);

double vtLuminance(const QColor& c);
double vtContrast(const QColor& a, const QColor& b);
// fg itself when it reaches 4.5 on bg, else the first 10 % step towards black/white that does.
QColor vtReadableColor(const QColor& fg, const QColor& bg);

// Holds the app's current theme and text scale and pushes them into Qt.
class VtThemeHost : public QObject {
    Q_OBJECT
public:
    static VtThemeHost& instance();

    bool hasTheme() const { return installed_; }
    // The installed theme; the dark theme while none is installed.
    const VtThemeData& data() const;
    void install(const VtThemeData& data);
    // Forgets the installed theme (tests).
    void reset();

    double textScale() const { return scale_; }
    void setTextScale(double scale);

signals:
    void changed();

private:
    void apply();
    VtThemeData data_;
    bool installed_ = false;
    double scale_ = 1.0;
};

// `context.vt`: the extension of the current theme (the dark palette when none is installed).
VtTheme vtOf(const QWidget* context = nullptr);
const VtPalette& vtPalette(const QWidget* context = nullptr);
const VtThemeData& vtThemeData(const QWidget* context = nullptr);
// The effective text scale factor.
double vtTextScale(const QWidget* context = nullptr);
// Runs `fn` now and whenever the theme or text scale changes, while `owner` lives.
void vtOnThemeChange(QObject* owner, std::function<void()> fn);

}  // namespace vt
