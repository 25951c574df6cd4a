#include "app/words/pause_caption.h"

#include "app/words/translated.h"

namespace vx {

Text pause_caption(PauseToggle toggle) {
    return toggle == PauseToggle::pause ? translated_text("PauseCaption", "暂停")
                                        : translated_text("PauseCaption", "继续");
}

}  // namespace vx
