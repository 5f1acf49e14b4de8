#include "catalogue.h"

namespace vtdev {

Catalogue::Catalogue(std::string dataDir) : dir_(std::move(dataDir)) {}

}  // namespace vtdev
