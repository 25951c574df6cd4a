#include "app/core/playlist/audio_seconds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/audioproperties.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>

#include "text/unique_fd.h"

namespace vx {

int audio_seconds(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO swapped in at the name is never waited on;
    // it is then refused as no regular file.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat facts {};
    if (!fd || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return -1;
    }
    // The stream closes the descriptor it is given: it gets a copy of ours.
    const int copy = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return -1;
    }
    TagLib::FileStream stream(copy, true);
    if (!stream.isOpen()) {
        ::close(copy);  // never taken over
        return -1;
    }
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Average);
    const TagLib::AudioProperties* audio = file.isValid() ? file.audioProperties() : nullptr;
    // No length at all is unknown; a track shorter than a second is 0.
    if (audio == nullptr || audio->lengthInMilliseconds() <= 0) {
        return -1;
    }
    return audio->lengthInSeconds();
}

}  // namespace vx
