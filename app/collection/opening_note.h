#pragma once

// What the user is told about how the collection's file opened: the window's
// hint and the command line's message say the same.

#include <filesystem>

#include "app/collection/collection_file.h"
#include "text/text.h"

namespace vx {

// Empty when the file opened as it was (or was made new).
Text collection_opening_note(CollectionStatus status, const std::filesystem::path& put_aside);

}  // namespace vx
