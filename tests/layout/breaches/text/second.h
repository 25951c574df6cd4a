#pragma once
// The other half of the planted circle, and a planted upward include.
#include "demo/site.h"
#include "text/first.h"
