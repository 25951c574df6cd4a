#pragma once

#include "app/core/workers/routine.h"
