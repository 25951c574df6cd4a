/*
 * Turns a PlaylistSaving result into one UTF-8 sentence: the file was written, the path is
 * occupied by something else, or saving failed with an errno phrase.
 */
#include "app/words/playlist_words.h"

#include <QString>

#include "app/words/failure_phrases.h"
#include "app/words/translated.h"

namespace vx {

std::string playlist_note(const PlaylistSaving& saving) {
    const QString file = QString::fromStdString(saving.file.string());
    // written and in_the_way return early. failed breaks out to the shared failure sentence below,
    // which also covers any kind the switch does not list.
    switch (saving.kind) {
        case PlaylistSaving::Kind::written:
            return translated("PlaylistWords", "已保存播放列表：%1").arg(file).toStdString();
        case PlaylistSaving::Kind::in_the_way:
            return translated(
                       "PlaylistWords",
                       "没有保存播放列表：%1 已被不是你的普通文件的东西占用（如文件夹或管道），"
                       "保持原样。")
                .arg(file)
                .toStdString();
        case PlaylistSaving::Kind::failed:
            break;
    }
    // The two-argument arg substitutes in one pass, so a file name containing "%2" stays as it is.
    return translated("PlaylistWords", "没有保存播放列表：%1：%2")
        .arg(file, QString::fromStdString(errno_phrase_utf8(saving.system_error)))
        .toStdString();
}

}  // namespace vx
