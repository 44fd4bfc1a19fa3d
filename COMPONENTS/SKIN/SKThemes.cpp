#include "COMPONENTS/SKIN/SKThemes.h"
