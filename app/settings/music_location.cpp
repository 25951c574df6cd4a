/*
 * Turns Qt's writable music location into a filesystem path, converting the QString through
 * toStdString as UTF-8.
 */
#include "app/settings/music_location.h"

#include <QStandardPaths>
#include <QString>

namespace vx {

std::filesystem::path desktop_music_location() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return std::filesystem::path(music.toStdString());
}

}  // namespace vx
