#pragma once
// A top-layer unit that a lower one must not include.
