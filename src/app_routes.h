#pragma once
// The app's route table: which page each pattern builds, with the values it gets.

#include "app/router/router.h"
#include "app/router/router_provider.h"

#include <memory>

namespace vt {

std::vector<VtRouteDef> vtAppRoutes();
// The page for a location that matches no route.
QWidget* vtBuildNotFoundPage(const VtRouteMatch& match);
// Both, for the router holder.
std::shared_ptr<const VtRouteTable> vtAppRouteTable();

}  // namespace vt
