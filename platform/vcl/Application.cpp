#include "platform/vcl/Application.h"
