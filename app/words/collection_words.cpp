#include "app/words/collection_words.h"

#include <ctime>
#include <string>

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
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &parts);
    return day;
}

}  // namespace

Text collected_status_text() {
    return shown("已下载过");
}

Text new_track_note() {
    return shown("新曲目");
}

Text saved_before_note(const std::filesystem::path& file, std::int64_t saved_at,
                       std::string_view home) {
    std::string where = file.string();
    const std::string home_folder(home);
    if (!home_folder.empty() && home_folder != "/" && where.starts_with(home_folder + "/")) {
        where = "~" + where.substr(home_folder.size());
    }
    return shown("已下载过：" + where + "，" + local_day(saved_at));
}

Text found_new_text(int found, int new_tracks) {
    return shown("找到 " + std::to_string(found) + " 首，其中 " + std::to_string(new_tracks) +
                 " 首是新的");
}

Text download_summary_text(const RunCounts& counts) {
    std::string text = "全部下载完成：" + std::to_string(counts.fetched) + " 首新下载，" +
                       std::to_string(counts.unchanged) + " 首已是最新，" +
                       std::to_string(counts.failed) + " 首失败";
    if (counts.skipped > 0) {
        text += "，" + std::to_string(counts.skipped) + " 首已下载过";
    }
    return shown(text);
}

Text collection_put_aside_note(const std::filesystem::path& put_aside) {
    return shown("曲目库文件已损坏，已另存为 " + put_aside.filename().string() + "，并新建了一个");
}

Text collection_too_new_note() {
    return shown("曲目库由更新的版本写成，本次不记录曲目");
}

Text collection_unavailable_note() {
    return shown("无法打开曲目库，本次不记录曲目");
}

}  // namespace vx
