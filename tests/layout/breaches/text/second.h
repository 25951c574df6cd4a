#pragma once
// The other half of the planted circle, and a planted upward include.
#include "text/first.h"
#include "demo/site.h"
