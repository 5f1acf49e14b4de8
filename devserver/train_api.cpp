// The training endpoints under "/api/train".

#include "app.h"

namespace vtdev {

void registerTrainRoutes(App&) {}

}  // namespace vtdev
