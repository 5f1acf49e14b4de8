/*
 * Pins the exact colours and radii of both palettes, the rules that derive colours from them, the
 * component settings built from a palette and the button styles resolved for a widget. VtThemeHost
 * is one shared instance: install() puts a theme in place, and vtOf(), vtPalette() and the style
 * functions read from it. The tests that install a theme end with reset(), so the next one starts
 * without it. The remaining tests work on values and need no installed theme.
 */
#include "design/button.h"
#include "design/styles.h"
#include "design/theme.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vt {
namespace {

TEST(Palette, LightAndDarkKeepTheirColoursAndRadii) {
    const VtPalette& l = VtPalette::light();
    const VtPalette& d = VtPalette::dark();
    EXPECT_EQ(l.name, QStringLiteral("复盘"));
    EXPECT_EQ(d.name, QStringLiteral("终端"));
    EXPECT_EQ(l.bg.rgba(), 0xFFF2F4F7u);
    EXPECT_EQ(d.bg.rgba(), 0xFF0A0D12u);
    // Rise is red and fall is green in both.
    EXPECT_EQ(l.up.rgba(), 0xFFC8352Eu);
    EXPECT_EQ(l.down.rgba(), 0xFF1F7A5Cu);
    EXPECT_EQ(d.up.rgba(), 0xFFE5484Du);
    EXPECT_EQ(d.down.rgba(), 0xFF17A67Fu);
    ASSERT_EQ(l.shadows.size(), 1u);
    // rgba() reads as alpha, red, green, blue. The shadows are therefore translucent: 0x29 is 41
    // of 255, about 16 percent, and 0x8C is 140 of 255, about 55 percent.
    EXPECT_EQ(l.shadows[0].color.rgba(), 0x29141922u);
    EXPECT_EQ(d.shadows[0].color.rgba(), 0x8C04070Eu);
    EXPECT_EQ(l.shadows[0].offset, QPointF(0, 10));
    EXPECT_EQ(l.shadows[0].blurRadius, 26);

    const VtTheme lt(l), dt(d);
    EXPECT_EQ(lt.brSm(), 6);
    EXPECT_EQ(lt.brMd(), 12);
    EXPECT_EQ(dt.brSm(), 4);
    EXPECT_EQ(dt.brMd(), 8);
    // The small and medium radii differ between the palettes; the pill radius is static and
    // depends on neither.
    EXPECT_EQ(VtTheme::brPill(), 999);
    EXPECT_EQ(lt.panelBorder().color, l.border);
    EXPECT_EQ(lt.panelBorder().width, 1);
}

TEST(Theme, TrendPicksRiseFallOrMuted) {
    const VtTheme t(VtPalette::light());
    const VtPalette& p = t.palette();
    // Zero, negative zero and NaN are neither above nor below zero, so all three are muted. The
    // cases at 1e-9 show that there is no dead zone around zero.
    const struct {
        double x;
        QColor want;
    } cases[] = {
        {0.0, p.textMuted},  {-0.0, p.textMuted}, {std::numeric_limits<double>::quiet_NaN(), p.textMuted},
        {1e-9, p.up},        {-1e-9, p.down},
    };
    for (const auto& c : cases) EXPECT_EQ(t.trend(c.x), c.want) << c.x;
}

TEST(Theme, WithoutAnInstalledThemeViewsGetTheDarkPalette) {
    // The host outlives single tests, so a theme left by an earlier one has to go before the
    // fallback can be seen.
    VtThemeHost::instance().reset();
    EXPECT_EQ(vtOf().palette(), VtPalette::dark());
    VtThemeHost::instance().install(VtThemeBuilder::light());
    EXPECT_EQ(vtOf().palette(), VtPalette::light());
    // Installing also sets the application palette, which lets stock Qt widgets take the same
    // window colour.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), VtPalette::light().bg);
    VtThemeHost::instance().reset();
}

TEST(Theme, FocusWashTestsFocusThenHoverThenPress) {
    const QColor focus(0x29, 0x46, 0xD8), text(0x14, 0x19, 0x22);
    // Gives the wash for one mix of focus, hover and press, with the other states at their
    // defaults.
    auto wash = [&](bool f, bool h, bool pr) {
        VtStates s;
        s.focused = f;
        s.hovered = h;
        s.pressed = pr;
        return vtFocusWashFor(s, focus, text);
    };
    EXPECT_EQ(wash(true, true, true), vtWithAlpha(focus, 0.22));
    // Hover is tested before press, so pressing while hovering keeps the 0.08 wash; the 0.10 one
    // needs a press without hover.
    EXPECT_EQ(wash(false, true, true), vtWithAlpha(text, 0.08));
    EXPECT_EQ(wash(false, false, true), vtWithAlpha(text, 0.10));
    // With no state set there is no colour at all, which callers can tell from a transparent one.
    EXPECT_FALSE(wash(false, false, false).has_value());
    // Alpha is replaced, not multiplied.
    EXPECT_NEAR(vtWithAlpha(QColor(0, 0, 0, 128), 0.5).alphaF(), 0.5, 0.01);
}

TEST(Theme, ContrastAndReadableColour) {
    // Contrast is the lighter luminance plus 0.05 over the darker plus 0.05: 1.05 / 0.05 = 21 for
    // white and black, the largest ratio there is.
    EXPECT_NEAR(vtContrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(vtLuminance(Qt::white), 1.0, 1e-9);
    // Already readable: unchanged.
    EXPECT_EQ(vtReadableColor(Qt::black, Qt::white), QColor(Qt::black));
    // A pale grey on white darkens towards black until it reads.
    const QColor light(0xCC, 0xCC, 0xCC);
    // #CCCCCC on white has a contrast of about 1.6, far below the 4.5 that the result must reach.
    const QColor fixedOnWhite = vtReadableColor(light, Qt::white);
    EXPECT_GE(vtContrast(fixedOnWhite, Qt::white), 4.5);
    EXPECT_LT(fixedOnWhite.lightness(), light.lightness());
    // A dark grey on a dark background lightens towards white.
    const QColor dark(0x30, 0x30, 0x30);
    // This pair starts at about 1.5. Darkening the grey would only bring it closer to the
    // background, so here it has to move the other way.
    const QColor fixedOnDark = vtReadableColor(dark, QColor(0x0A, 0x0D, 0x12));
    EXPECT_GE(vtContrast(fixedOnDark, QColor(0x0A, 0x0D, 0x12)), 4.5);
    EXPECT_GT(fixedOnDark.lightness(), dark.lightness());
}

TEST(ThemeBuilder, ComponentSettingsFollowThePalette) {
    const VtThemeData t = VtThemeBuilder::light();
    const VtPalette& p = t.palette;
    // The primary colour is the text colour and not the accent, so what stands on it takes the
    // background colour. Errors share the red of a rise.
    EXPECT_EQ(t.colorScheme.primary, p.text);
    EXPECT_EQ(t.colorScheme.onPrimary, p.bg);
    EXPECT_EQ(t.colorScheme.error, p.up);
    EXPECT_EQ(t.textTheme.displaySmall.size, 27);
    EXPECT_EQ(t.textTheme.displaySmall.weight, 600);
    EXPECT_TRUE(t.textTheme.displaySmall.tabular);
    EXPECT_EQ(t.textTheme.titleMedium.size, 17);
    EXPECT_EQ(t.textTheme.labelSmall.role, VtColor::textMuted);
    EXPECT_EQ(t.textTheme.labelSmall.letterSpacing, 0.6);

    // Disabled filled buttons are transparent with a border outline and muted text.
    VtStates off;
    off.disabled = true;
    // Each setting is an optional holding a function of the button's states: the star unwraps the
    // optional, then the call resolves it for those states.
    EXPECT_EQ((*t.filledButton.background)(off), QColor(Qt::transparent));
    EXPECT_EQ((*t.filledButton.foreground)(off), p.textMuted);
    EXPECT_EQ((*t.filledButton.side)(off).color, p.border);
    // An enabled button still gets a side from the same function, but with alpha 0, so its outline
    // does not show.
    EXPECT_EQ((*t.filledButton.side)(VtStates{}).color.alpha(), 0);
    EXPECT_EQ(*t.filledButton.minHeight, 40);

    EXPECT_EQ(t.navigationRail.indicator, vtWithAlpha(p.accent, 0.08));
    EXPECT_EQ(t.navigationRail.iconSize, 22);
    EXPECT_EQ(t.navigationBar.iconSize, 24);
    // Derived from the palette's radius: a change there moves the cards as well.
    EXPECT_EQ(t.card.radius, 2 * p.radius);
    EXPECT_EQ(t.tooltip.waitMs, 500);
}

TEST(ThemeBuilder, TextStylesCarryTheCjkFallbackList) {
    // The order matters: Qt tries the families from first to last, and the generic name comes at
    // the end as the last resort.
    const QStringList want{"PingFang SC", "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC", "sans-serif"};
    EXPECT_EQ(vtFontFamilies(), want);
    const QFont f = VtTextStyle(14).font(1.5);
    EXPECT_EQ(f.families(), want);
    // The argument is the text scale: 14 * 1.5 = 21. The size is set in pixels, not points.
    EXPECT_EQ(f.pixelSize(), 21);
}

TEST(Styles, ButtonStylesMergeOnlyWhatIsUnset) {
    VtThemeHost::instance().install(VtThemeBuilder::dark());
    QWidget w;
    // 500 px counts as narrow, so vtTapTarget has a minimum height to offer here. At 1280 px,
    // further down, it leaves that field unset.
    w.resize(500, 400);
    const VtPalette& p = vtPalette(&w);
    // merge() fills only fields the left-hand style leaves unset, so the focus background must
    // survive it.
    const VtButtonStyle focus = vtFocusButton(&w).merge(vtTapTarget(&w));
    EXPECT_EQ(*focus.minHeight, 44);
    EXPECT_EQ((*focus.background)(VtStates{}), p.focus);
    EXPECT_EQ(focus.padding->left(), 16);  // from the theme's filled button

    const VtButtonStyle tonal = vtTonalButton(&w);
    EXPECT_EQ((*tonal.background)(VtStates{}), vtWithAlpha(p.text, 0.1));
    EXPECT_EQ(tonal.textStyle->size, 15);
    EXPECT_EQ(tonal.textStyle->weight, 600);

    // The enabled flag only chooses colours.
    EXPECT_EQ((*vtTertiaryButton(&w, false).foreground)(VtStates{}), p.textSubtle);
    EXPECT_EQ((*vtSecondaryButton(&w, false).foreground)(VtStates{}), p.textMuted);
    EXPECT_EQ(vtCard(&w, true).color, p.surfaceHigh);

    // The tap target only grows rows on narrow windows.
    QWidget wide;
    wide.resize(1280, 800);
    EXPECT_FALSE(vtTapTarget(&wide).minHeight.has_value());
    VtThemeHost::instance().reset();
}

TEST(Button, SizesFromItsResolvedStyleAndTextScale) {
    VtThemeHost::instance().install(VtThemeBuilder::light());
    VtButton b(QStringLiteral("开始这一局"));
    // The button is given the function and not a finished style, so the style can be resolved
    // again when the theme or the text scale changes.
    b.setStyleFn(vtFocusButton);
    const QSize at1 = b.sizeHint();
    EXPECT_GE(at1.height(), 44);
    VtThemeHost::instance().setTextScale(1.5);
    // Asked again with no events run in between: the hint must follow the new scale at once and
    // not repeat the earlier size.
    EXPECT_GT(b.sizeHint().width(), at1.width());
    VtThemeHost::instance().reset();
}

}  // namespace
}  // namespace vt
