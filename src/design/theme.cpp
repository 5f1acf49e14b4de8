/*
 * Turns one palette into a complete look for the app and hands it to Qt. The builder derives
 * colours, text styles and component settings from the palette; the host stores the result and,
 * when a QApplication exists, converts it to a QPalette, a default font and a style sheet before
 * it emits `changed`. Views read the host through the free functions at the end and re-read it on
 * that signal. The host's theme and text scale are shared by the whole process, and so is the
 * table of fonts behind `VtTextStyle::font`.
 */
#include "design/theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace vt {

// The order is the fallback order: Qt tries the families from first to last, so the generic name
// has to stay at the end.
const QStringList& vtFontFamilies() {
    static const QStringList families{
        QStringLiteral("PingFang SC"),       QStringLiteral("Microsoft YaHei"),
        QStringLiteral("Noto Sans CJK SC"),  QStringLiteral("Source Han Sans SC"),
        QStringLiteral("sans-serif"),
    };
    return families;
}

QFont VtTextStyle::font(double scale) const {
    // Pixel sizes are whole numbers: size 14 at scale 1.25 gives 17.5 and rounds to 18. The floor
    // of 1 is needed because Qt rejects a pixel size of 0 or less.
    const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
    const int w = std::clamp(weight, 100, 900);
    const double spacing = letterSpacing * scale;
    // Fonts are handed out from a small table: copies share one font, so the font engine
    // is looked up once per kind of text instead of once per text.
    struct Key {
        // Holds the values after rounding, clamping and scaling, so sizes 14 and 14.2 at scale 1
        // share one entry when the rest is equal. Anything new that affects the font must also
        // join the key, or a style would be given another style's font.
        int px, weight;
        double spacing;
        bool tabular;
        std::optional<QString> family;
        bool operator==(const Key&) const = default;
    };
    static std::vector<std::pair<Key, QFont>> made;
    const Key key{px, w, spacing, tabular, family};
    for (const auto& [k, f] : made)
        if (k == key) return f;
    QFont f;
    if (family) {
        // The style's own family goes first and the app's families stay behind it, so characters
        // it lacks can still be found in them.
        f.setFamilies(QStringList{*family} + vtFontFamilies());
    } else {
        f.setFamilies(vtFontFamilies());
    }
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(w));
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Font features exist from Qt 6.7 on; with an older Qt the flag is still part of the key but
    // leaves the figures as they are.
    if (tabular) f.setFeature(QFont::Tag("tnum"), 1);
#endif
    // The cap bounds both memory and the linear search above. Once 256 fonts are kept, a new kind
    // of text still gets a correct font, but it is built again on each call.
    if (made.size() < 256) made.emplace_back(key, f);
    return f;
}

// With `height` set, the unrounded size counts: 14 at scale 1.5 with height 1.2 gives 25.2.
// Without it `scale` is not used, so `f` must already be the font made for that scale.
double VtTextStyle::lineHeight(const QFont& f, double scale) const {
    if (height) return size * scale * *height;
    return QFontMetricsF(f).lineSpacing();
}

// Starts from a copy of this style and fills the gaps, so this style wins wherever both set a
// field. An overlay function that returns no colour still counts as set and is kept. A field added
// to the struct needs its own line here, or it would not be inherited.
VtButtonStyle VtButtonStyle::merge(const VtButtonStyle& o) const {
    VtButtonStyle r = *this;
    if (!r.background) r.background = o.background;
    if (!r.foreground) r.foreground = o.foreground;
    if (!r.overlay) r.overlay = o.overlay;
    if (!r.side) r.side = o.side;
    if (!r.padding) r.padding = o.padding;
    if (!r.minHeight) r.minHeight = o.minHeight;
    if (!r.radius) r.radius = o.radius;
    if (!r.textStyle) r.textStyle = o.textStyle;
    return r;
}

QColor VtTheme::trend(double x) const {
    if (x > 0) return palette_->up;
    if (x < 0) return palette_->down;
    // NaN ends up here too, since it fails both comparisons.
    return palette_->textMuted;
}

// The order of the tests sets the priority: focus beats hover and hover beats press, so a control
// that is hovered and pressed gets 0.08, not 0.10. No colour means that nothing is laid over the
// control.
std::optional<QColor> vtFocusWashFor(const VtStates& s, QColor focus, QColor text) {
    if (s.focused) return vtWithAlpha(focus, 0.22);
    if (s.hovered) return vtWithAlpha(text, 0.08);
    if (s.pressed) return vtWithAlpha(text, 0.10);
    return std::nullopt;
}

VtStateValue<std::optional<QColor>> vtFocusWash(QColor focus, QColor text) {
    // The colours are captured by value, so the function stays usable after the palette they came
    // from is gone. It does not follow a later theme; a new theme brings its own function.
    return [focus, text](const VtStates& s) { return vtFocusWashFor(s, focus, text); };
}

// Undoes the sRGB curve for each channel before weighting, because the stored values are not
// proportional to light: a channel of 0.5 counts as about 0.214. The result runs from 0 for black
// to 1 for white, and alpha is ignored.
double vtLuminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double vtContrast(const QColor& a, const QColor& b) {
    const double la = vtLuminance(a);
    const double lb = vtLuminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // terms keep the divisor above zero: equal colours give 1, black and white give 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor vtReadableColor(const QColor& fg, const QColor& bg) {
    if (vtContrast(fg, bg) >= 4.5) return fg;
    const QColor target = vtLuminance(bg) > 0.5 ? QColor(0, 0, 0) : QColor(255, 255, 255);
    auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    // Takes the smallest change that is enough, so the colour keeps as much of its hue as it can.
    // For rgb(100,100,100) on black the contrast starts near 3.55, reaches 4.46 at 0.1 and 5.54 at
    // 0.2, so about rgb(131,131,131) is returned. The bound sits slightly above 1 so that rounding
    // in the repeated additions cannot drop the last step.
    for (double t = 0.1; t <= 1.0001; t += 0.1) {
        QColor c = QColor::fromRgbF(static_cast<float>(lerp(fg.redF(), target.redF(), t)),
                                    static_cast<float>(lerp(fg.greenF(), target.greenF(), t)),
                                    static_cast<float>(lerp(fg.blueF(), target.blueF(), t)),
                                    static_cast<float>(lerp(fg.alphaF(), target.alphaF(), t)));
        if (vtContrast(c, bg) >= 4.5) return c;
    }
    return target;
}

// Reads nothing but `p`, so the same palette gives the same look. The text scale is not applied
// here: sizes are in unscaled pixels and are scaled when fonts and the style sheet are made.
VtThemeData VtThemeBuilder::build(const VtPalette& p) {
    VtThemeData d;
    d.palette = p;
    const double r = p.radius;

    auto& cs = d.colorScheme;
    cs.brightness = p.brightness;
    cs.primary = p.text;
    cs.onPrimary = p.bg;
    cs.secondary = p.accent;
    cs.onSecondary = p.onAccent;
    cs.error = p.up;
    cs.onError = p.onFill;
    cs.surface = p.surface;
    cs.onSurface = p.text;
    cs.surfaceContainerHighest = p.surfaceHigh;
    cs.outline = p.border;
    cs.outlineVariant = p.border;

    auto& tt = d.textTheme;
    tt.body = VtTextStyle{14, 400, VtColor::text};
    tt.bodyMedium = tt.body;
    tt.displaySmall = VtTextStyle(27, 600).withTabular().withLetterSpacing(-0.5);
    tt.titleMedium = VtTextStyle{17, 700, VtColor::text};
    tt.labelSmall = VtTextStyle(12, 400, VtColor::textMuted).withLetterSpacing(0.6);

    d.scaffoldBackground = p.bg;
    d.canvas = p.bg;
    d.divider = p.border;
    d.focusColor = p.focus;
    d.appBarBackground = p.bg;
    d.appBarForeground = p.text;

    const auto wash = vtFocusWash(p.focus, p.text);
    // Local copies for the lambdas below. The returned theme may outlive `p`, so none of them may
    // capture it by reference.
    const QColor text = p.text, muted = p.textMuted, bg = p.bg, border = p.border, accent = p.accent;

    // Filled buttons invert the page: the text colour becomes the fill and the page background
    // becomes the label. When disabled the fill goes away, so the label has to switch to the muted
    // colour to stay visible on the page.
    d.filledButton.background = [text](const VtStates& s) { return s.disabled ? QColor(Qt::transparent) : text; };
    d.filledButton.foreground = [bg, muted](const VtStates& s) { return s.disabled ? muted : bg; };
    d.filledButton.overlay = wash;
    d.filledButton.padding = QMarginsF(16, 8, 16, 8);
    d.filledButton.minHeight = 40;
    d.filledButton.side = [border](const VtStates& s) {
        // Both states have width 1, so enabling the button changes the colour of the side but not
        // its size.
        return s.disabled ? VtSide{1, border} : VtSide{1, Qt::transparent};
    };
    d.filledButton.radius = r;
    d.filledButton.textStyle = VtTextStyle{15, 700};

    d.outlinedButton.background = vtAll<QColor>(Qt::transparent);
    d.outlinedButton.foreground = vtAll(muted);
    d.outlinedButton.overlay = wash;
    d.outlinedButton.padding = QMarginsF(16, 8, 16, 8);
    d.outlinedButton.minHeight = 40;
    d.outlinedButton.side = vtAll(VtSide{1, border});
    d.outlinedButton.radius = r;
    d.outlinedButton.textStyle = VtTextStyle{14, 500};

    d.textButton.background = vtAll<QColor>(Qt::transparent);
    d.textButton.foreground = [text, muted](const VtStates& s) { return s.disabled ? muted : text; };
    d.textButton.overlay = wash;
    d.textButton.padding = QMarginsF(12, 8, 12, 8);
    d.textButton.minHeight = 40;
    d.textButton.side = vtAll(VtSide{1, Qt::transparent});
    d.textButton.radius = r;
    d.textButton.textStyle = VtTextStyle{14, 500};

    d.iconButton.background = vtAll<QColor>(Qt::transparent);
    d.iconButton.foreground = [text, muted](const VtStates& s) { return s.disabled ? muted : text; };
    d.iconButton.overlay = wash;
    d.iconButton.padding = QMarginsF(8, 8, 8, 8);
    d.iconButton.minHeight = 40;
    d.iconButton.side = vtAll(VtSide{});
    // Far more than half the button's height, which asks for fully round ends whatever the
    // palette's radius is.
    d.iconButton.radius = 999;

    // Padding and minimum height are left unset, so `merge` can take them from another style.
    d.segmentedButton.textStyle = VtTextStyle{12, 600};
    d.segmentedButton.background = [accent](const VtStates& s) {
        return s.selected ? vtWithAlpha(accent, 0.12) : QColor(Qt::transparent);
    };
    d.segmentedButton.foreground = [accent, text, muted](const VtStates& s) {
        // Disabled is tested before selected, so a disabled segment has a muted label even while
        // its selected background is shown.
        return s.disabled ? muted : s.selected ? accent : text;
    };
    d.segmentedButton.side = vtAll(VtSide{1, border});
    d.segmentedButton.radius = r;
    d.segmentedButton.overlay = wash;

    d.snackBar = VtSnackBarTheme{p.surfaceHigh, p.accent, VtTextStyle{14, 400, VtColor::text}, r, {1, p.border}};
    d.card = VtSurfaceTheme{p.surface, 2 * r, {1, p.border}};
    d.dialog = VtSurfaceTheme{p.surface, r, {1, p.border}};
    d.bottomSheet = VtSurfaceTheme{p.surface, 12, {}};
    d.bottomSheetTopRadius = 12;
    d.chip = VtChipTheme{Qt::transparent, vtWithAlpha(p.accent, 0.12), {1, p.border}, r,
                         VtTextStyle{12, 400, VtColor::text}, VtTextStyle{12, 400, VtColor::accent}};
    d.tooltip = VtTooltipTheme{p.surface, {1, p.border}, r, p.shadows, VtTextStyle{12, 400, VtColor::textSubtle}, 500};

    auto& rail = d.navigationRail;
    rail.background = p.surface;
    rail.selectedLabel = VtTextStyle{12, 600, VtColor::accent};
    rail.unselectedLabel = VtTextStyle{12, 400, VtColor::textSubtle};
    rail.iconSize = 22;
    rail.selectedIcon = p.accent;
    rail.unselectedIcon = p.textSubtle;
    rail.indicator = vtWithAlpha(p.accent, 0.08);
    rail.indicatorRadius = r;
    rail.overlay = wash;

    auto& bar = d.navigationBar;
    bar.background = p.surface;
    bar.indicator = vtWithAlpha(p.accent, 0.08);
    bar.indicatorRadius = r;
    bar.selectedLabel = VtTextStyle{12, 600, VtColor::accent};
    bar.unselectedLabel = VtTextStyle{12, 400, VtColor::textSubtle};
    bar.iconSize = 24;
    bar.selectedIcon = p.accent;
    bar.unselectedIcon = p.textSubtle;
    const QColor focus = p.focus;
    // Differs from the shared wash: hover and press tint with the accent at the same 0.16, and
    // focus still comes first.
    bar.overlay = [focus, accent](const VtStates& s) -> std::optional<QColor> {
        if (s.focused) return vtWithAlpha(focus, 0.22);
        if (s.hovered || s.pressed) return vtWithAlpha(accent, 0.16);
        return std::nullopt;
    };
    return d;
}

QPalette VtThemeData::qtPalette() const {
    const VtPalette& p = palette;
    QPalette q;
    // Qt looks colours up per group, so all three are filled; a group left out would keep the
    // default palette's colours. The disabled group differs in its three text roles, which turn
    // muted.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        q.setColor(group, QPalette::Window, p.bg);
        q.setColor(group, QPalette::WindowText, off ? p.textMuted : p.text);
        q.setColor(group, QPalette::Base, p.surface);
        q.setColor(group, QPalette::AlternateBase, p.surfaceHigh);
        q.setColor(group, QPalette::Text, off ? p.textMuted : p.text);
        q.setColor(group, QPalette::PlaceholderText, p.textMuted);
        q.setColor(group, QPalette::Button, p.surface);
        q.setColor(group, QPalette::ButtonText, off ? p.textMuted : p.text);
        q.setColor(group, QPalette::BrightText, p.onFill);
        // The highlight is translucent and lets the surface show through, which is why selected
        // text can keep the normal text colour.
        q.setColor(group, QPalette::Highlight, vtWithAlpha(p.accent, p.isDark() ? 0.45 : 0.30));
        q.setColor(group, QPalette::HighlightedText, p.text);
        q.setColor(group, QPalette::ToolTipBase, p.surface);
        q.setColor(group, QPalette::ToolTipText, p.textSubtle);
        q.setColor(group, QPalette::Link, p.focus);
        q.setColor(group, QPalette::LinkVisited, p.focus);
        q.setColor(group, QPalette::Light, p.surfaceHigh);
        q.setColor(group, QPalette::Midlight, p.surfaceHigh);
        q.setColor(group, QPalette::Mid, p.border);
        q.setColor(group, QPalette::Dark, p.border);
        q.setColor(group, QPalette::Shadow, p.border);
    }
    return q;
}

namespace {

QString css(const QColor& c) {
    // Alpha is written as a fraction with three decimals, so half-transparent black becomes
    // rgba(0,0,0,0.500). Plain `arg` placeholders ignore the user's locale, which keeps the
    // decimal point from turning into a comma and breaking the rule.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// The tooltip delay is a style hint and not a colour or font, so it is answered here; other hints
// go on to the wrapped style. The 500 ms equals the builder's tooltip wait, but the two are
// separate constants.
class VtProxyStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_ToolTip_WakeUpDelay) return 500;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

}  // namespace

QString VtThemeData::styleSheet(double scale) const {
    const VtPalette& p = palette;
    // `1L` matches the type returned by `lround`, as `std::max` needs both arguments alike. An
    // input of 12 at scale 1.25 gives "15px", and a tiny scale still gives "1px".
    const auto px = [scale](double v) { return QString::number(std::max(1L, std::lround(v * scale))) + "px"; };
    const QString thumb = css(vtWithAlpha(p.text, p.isDark() ? 0.20 : 0.18));
    const QString thumbHover = css(vtWithAlpha(p.text, p.isDark() ? 0.34 : 0.32));
    QString s;
    // Zero-sized line buttons remove the arrows, and the 32 px minimum keeps the handle large
    // enough to grab in long content. The last rule applies to a scroll bar whose object name is
    // `vt-sheet-scrollbar`; its id selector outranks the general rule.
    s += QStringLiteral(
             "QScrollBar:vertical{background:transparent;width:10px;margin:2px 1px 2px 1px;}"
             "QScrollBar:horizontal{background:transparent;height:10px;margin:1px 2px 1px 2px;}"
             "QScrollBar::handle:vertical{background:%1;min-height:32px;border-radius:3px;margin:0 2px;}"
             "QScrollBar::handle:horizontal{background:%1;min-width:32px;border-radius:3px;margin:2px 0;}"
             "QScrollBar::handle:hover,QScrollBar::handle:pressed{background:%2;}"
             "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0;border:none;background:none;}"
             "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"
             "QScrollBar#vt-sheet-scrollbar:vertical{margin:14px 3px 14px 0;}")
             .arg(thumb, thumbHover);
    s += QStringLiteral("QToolTip{background-color:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                        "padding:5px 8px;font-size:%5;}")
             .arg(css(p.surface), css(p.textSubtle), css(p.border))
             .arg(p.radius)
             .arg(px(12));
    s += QStringLiteral(
             "QLineEdit,QPlainTextEdit,QTextEdit{background-color:%1;color:%2;border:1px solid %3;"
             "border-radius:%4px;padding:6px 8px;selection-background-color:%5;selection-color:%2;}"
             "QLineEdit:focus,QPlainTextEdit:focus,QTextEdit:focus{border-color:%6;}"
             "QLineEdit:disabled,QPlainTextEdit:disabled,QTextEdit:disabled{color:%7;}")
             .arg(css(p.surface), css(p.text), css(p.border))
             .arg(p.radius)
             .arg(css(vtWithAlpha(p.accent, p.isDark() ? 0.45 : 0.30)), css(p.focus), css(p.textMuted));
    s += QStringLiteral("QMenu{background-color:%1;color:%2;border:1px solid %3;padding:4px;}"
                        "QMenu::item{padding:6px 16px;border-radius:%4px;}"
                        "QMenu::item:selected{background-color:%5;}"
                        "QMenu::separator{height:1px;background:%3;margin:4px 0;}")
             .arg(css(p.surface), css(p.text), css(p.border))
             .arg(p.radius)
             .arg(css(vtWithAlpha(p.text, 0.08)));
    return s;
}

VtThemeHost& VtThemeHost::instance() {
    // Never deleted on purpose, so code that runs while the process shuts down can still reach the
    // host.
    static VtThemeHost* host = new VtThemeHost;  // lives as long as the process
    return *host;
}

const VtThemeData& VtThemeHost::data() const {
    // The fallback is a separate object, built on first need. A reference taken before the first
    // install therefore keeps showing the dark theme and has to be fetched again.
    if (installed_) return data_;
    static const VtThemeData fallback = VtThemeBuilder::dark();
    return fallback;
}

void VtThemeHost::install(const VtThemeData& data) {
    data_ = data;
    // Must be set before `apply`, whose signal makes listeners call `data()`; otherwise they would
    // still read the fallback.
    installed_ = true;
    apply();
}

// Listeners are told to read the dark fallback at scale 1, while the palette, font and style sheet
// already given to Qt stay in place.
void VtThemeHost::reset() {
    installed_ = false;
    scale_ = 1.0;
    emit changed();
}

void VtThemeHost::setTextScale(double scale) {
    // Applying a style sheet restyles the whole app, so a scale that differs by mere rounding
    // noise is ignored.
    if (std::abs(scale - scale_) < 1e-6) return;
    scale_ = scale;
    // Without a theme there is nothing to push into Qt, but the scale is kept and a later install
    // uses it.
    if (installed_) {
        apply();
    } else {
        emit changed();
    }
}

void VtThemeHost::apply() {
    // Without a QApplication, as in a program that has no widgets, the Qt part is skipped and
    // listeners are still notified.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        static bool styled = false;
        if (!styled) {
            // The style is set once per process, since it does not depend on the theme.
            // QApplication takes ownership of it, and the proxy owns the Fusion style inside.
            styled = true;
            QApplication::setStyle(new VtProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
        }
        QApplication::setPalette(data_.qtPalette());
        QApplication::setFont(data_.textTheme.body.font(scale_));
        qApp->setStyleSheet(data_.styleSheet(scale_));
    }
    // Comes last, so that listeners measuring text or reading Qt's palette see the new values.
    emit changed();
}

// The widget is ignored in these four functions, as one theme serves the whole app. The result
// points into the host's data, so read it when needed and do not store it across a theme change.
VtTheme vtOf(const QWidget*) { return VtThemeHost::instance().data().vt(); }
const VtPalette& vtPalette(const QWidget*) { return VtThemeHost::instance().data().palette; }
const VtThemeData& vtThemeData(const QWidget*) { return VtThemeHost::instance().data(); }
double vtTextScale(const QWidget*) { return VtThemeHost::instance().textScale(); }

void vtOnThemeChange(QObject* owner, std::function<void()> fn) {
    // The first call must come before the connection, which moves `fn` away and leaves it empty.
    // Passing `owner` as the context ends the connection when it is destroyed, so `fn` may use the
    // owner's members. Each call adds another connection, so call it once per owner and function.
    fn();
    QObject::connect(&VtThemeHost::instance(), &VtThemeHost::changed, owner, std::move(fn));
}

}  // namespace vt
