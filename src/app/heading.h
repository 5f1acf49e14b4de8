#pragma once
// A text that assistive technologies announce as a heading.

#include "design/text.h"

namespace vt {

class VtHeading : public VtText {
    Q_OBJECT
public:
    explicit VtHeading(const QString& text, VtTextStyle style, QWidget* parent = nullptr);
};

}  // namespace vt
