/*
 * Supplies the light and dark colour sets as two constants, each built on its first call and
 * shared by reference from then on. Values are matched to fields by position alone, so reordering
 * the struct's fields means reordering both lists.
 */
#include "kline/chart/chart_palette.h"

namespace vt {

// After the isDark flag come twelve colours from bg to onFill, then the radius; the ninth colour,
// 0xFFC8352E, is therefore up, and the tenth, 0xFF1F7A5C, down.
const VtChartPalette& VtChartPalette::light() {
    static const VtChartPalette p{false,
                                  QColor(0xFFF2F4F7u),
                                  QColor(0xFFFFFFFFu),
                                  QColor(0xFFF7F9FBu),
                                  QColor(0xFFDCE1E8u),
                                  QColor(0xFF141922u),
                                  QColor(0xFF66707Eu),
                                  QColor(0xFF66707Eu),
                                  QColor(0xFF8C6112u),
                                  QColor(0xFFC8352Eu),
                                  QColor(0xFF1F7A5Cu),
                                  QColor(0xFFE7EBF0u),
                                  QColor(0xFFFFFFFFu),
                                  6};
    return p;
}

// Here grid repeats surfaceHigh and onFill repeats bg as separate literals, so changing one leaves
// its twin as it was.
const VtChartPalette& VtChartPalette::dark() {
    static const VtChartPalette p{true,
                                  QColor(0xFF0A0D12u),
                                  QColor(0xFF121722u),
                                  QColor(0xFF161D29u),
                                  QColor(0xFF1E2634u),
                                  QColor(0xFFDCE3EDu),
                                  QColor(0xFF7C8798u),
                                  QColor(0xFF8A94A6u),
                                  QColor(0xFFD9A441u),
                                  QColor(0xFFE5484Du),
                                  QColor(0xFF17A67Fu),
                                  QColor(0xFF161D29u),
                                  QColor(0xFF0A0D12u),
                                  4};
    return p;
}

}  // namespace vt
