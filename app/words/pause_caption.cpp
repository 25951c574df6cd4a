/*
 * Picks the Pause button's translated caption from the toggle: pause gives the pause word, and the
 * other value gives the continue word.
 */
#include "app/words/pause_caption.h"

#include "app/words/translated.h"

namespace vx {

QString pause_caption(PauseToggle toggle) {
    return toggle == PauseToggle::pause ? translated("PauseCaption", "暂停")
                                        : translated("PauseCaption", "继续");
}

}  // namespace vx
