#include "core/pub.h"
