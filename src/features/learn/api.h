#pragma once
// What other features use of the lessons: the course and the lesson links (to find the
// lesson a game or a strategy relates to), the three link views, and the location of a
// lesson page.

#include "features/learn/state/learn_locations.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/learn_link_views.h"
