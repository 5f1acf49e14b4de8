#pragma once
// The app's route table: which page each pattern builds, with the values it gets.

#include "app/router/router.h"

namespace vt {

std::vector<VtRouteDef> vtAppRoutes();
// The page for a location that matches no route.
QWidget* vtBuildNotFoundPage(const VtRouteMatch& match);

}  // namespace vt
