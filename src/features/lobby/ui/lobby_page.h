#pragma once
// Stands in for the lobby until it is built; links to a game so one can be played.

#include "app/placeholder_page.h"

namespace vt {

class LobbyPage : public VtPlaceholderPage {
public:
    explicit LobbyPage(QWidget* parent = nullptr);
};

}  // namespace vt
