#pragma once
// Half of a planted circle: reaches the other unit, which reaches back.
#include "text/second.h"
