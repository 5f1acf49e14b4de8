#pragma once
// The dialog frame moved to the design system; this name stays for the training screen.

#include "design/dialog_frame.h"
