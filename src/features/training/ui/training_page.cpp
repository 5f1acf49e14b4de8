#include "features/training/ui/training_page.h"
