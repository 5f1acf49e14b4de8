#pragma once
// What other features use of the community: the sheet their top bars open.

#include "features/community/ui/community_sheet.h"
