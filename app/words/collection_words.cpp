/*
 * Builds the list's words about the collection, each returned as a Text in code page 936. Fixed
 * phrases come straight from translated_text. Those with numbers or paths fill a translated
 * template through arg and are converted by shown.
 */
#include "app/words/collection_words.h"

#include <QString>
#include <ctime>
#include <string>

#include "app/words/translated.h"
#include "text/codepage.h"

namespace vx {
namespace {

// Written here in UTF-8, kept as the list keeps every text, in code page 936.
Text shown(const std::string& utf8) {
    return Text(utf8_to_cp936(utf8));
}

std::string local_day(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ::localtime_r(&time, &parts);
    // Sixteen bytes hold a YYYY-MM-DD day: ten characters plus the terminator.
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &parts);
    return day;
}

}  // namespace

Text collected_status_text() {
    return translated_text("CollectionWords", "已下载过");
}

Text new_track_note() {
    return translated_text("CollectionWords", "新曲目");
}

Text saved_before_note(const std::filesystem::path& file, std::int64_t saved_at,
                       std::string_view home) {
    std::string where = file.string();
    const std::string home_folder(home);
    // For example, home /home/a turns /home/a/Music/x.mp3 into ~/Music/x.mp3. The trailing slash
    // keeps /home/ab from matching, and a root home is left unshortened.
    if (!home_folder.empty() && home_folder != "/" && where.starts_with(home_folder + "/")) {
        where = "~" + where.substr(home_folder.size());
    }
    return shown(
        translated("CollectionWords", "已下载过：%1，%2")
            .arg(QString::fromStdString(where), QString::fromStdString(local_day(saved_at)))
            .toStdString());
}

Text found_new_text(int found, int new_tracks) {
    // Chained arg calls fill %1 and then %2. For example, 120 and 8 become the found and new
    // counts.
    return shown(translated("CollectionWords", "找到 %1 首，其中 %2 首是新的")
                     .arg(found)
                     .arg(new_tracks)
                     .toStdString());
}

Text download_summary_text(const RunCounts& counts) {
    QString text =
        translated("CollectionWords", "全部下载完成：%1 首新下载，%2 首已是最新，%3 首失败")
            .arg(counts.fetched)
            .arg(counts.unchanged)
            .arg(counts.failed);
    // The clause about tracks saved before is appended only when some were passed over.
    if (counts.skipped > 0) {
        text += translated("CollectionWords", "，%1 首已下载过").arg(counts.skipped);
    }
    return shown(text.toStdString());
}

Text collection_put_aside_note(const std::filesystem::path& put_aside) {
    // Only the file name is shown, not the full path.
    return shown(translated("CollectionWords", "曲目库文件已损坏，已另存为 %1，并新建了一个")
                     .arg(QString::fromStdString(put_aside.filename().string()))
                     .toStdString());
}

Text collection_too_new_note() {
    return translated_text("CollectionWords", "曲目库由更新的版本写成，本次不记录曲目");
}

Text collection_unavailable_note() {
    return translated_text("CollectionWords", "无法打开曲目库，本次不记录曲目");
}

}  // namespace vx
