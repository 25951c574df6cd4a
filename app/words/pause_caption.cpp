#include "app/words/pause_caption.h"

namespace vx {

Text pause_caption(PauseToggle toggle) {
    return Text(toggle == PauseToggle::pause ? kCaptionPause : kCaptionContinue);
}

}  // namespace vx
