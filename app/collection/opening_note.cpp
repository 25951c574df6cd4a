/*
 * Picks the note for how the collection's file opened: none when it opened, a put-aside note after
 * a broken file, a too-new note, and for an unavailable file the put-aside note when a path was
 * put aside, else the unavailable note.
 */
#include "app/collection/opening_note.h"

#include "app/words/collection_words.h"

namespace vx {

Text collection_opening_note(CollectionStatus status, const std::filesystem::path& put_aside) {
    switch (status) {
        case CollectionStatus::opened:
            return {};
        case CollectionStatus::made_after_broken:
            return collection_put_aside_note(put_aside);
        case CollectionStatus::too_new:
            return collection_too_new_note();
        case CollectionStatus::unavailable:
            return put_aside.empty() ? collection_unavailable_note()
                                     : collection_put_aside_note(put_aside);
    }
    return {};
}

}  // namespace vx
