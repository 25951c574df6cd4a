#include "app/startup/created_event.h"

#include "app/startup/skin_engine_image.h"
#include "app/startup/skin_loader.h"
#include "app/startup/version_check.h"
#include "app/words/translated.h"

namespace vx {

std::optional<int> run_created_event(const ProgramFolders& folders, const SiteAddresses& sites,
                                     const StartupSeam& seam,
                                     const std::function<void()>& process_events,
                                     const ProxyChoice& proxy) {
    // The library is opened never to be unloaded, so the skin stays applied
    // after this holder is gone.
    const SkinLoadResult skin = load_skin(kProgramSkin, skin_places(folders), skin_engine_image());
    if (skin.failure) {
        if (seam.show_message) {
            seam.show_message(skin_failure_message(*skin.failure),
                              translated_text("SkinLoader", "错误"));
        }
        return 1;
    }
    return check_for_update(sites, seam, process_events, proxy).exit_code;
}

}  // namespace vx
