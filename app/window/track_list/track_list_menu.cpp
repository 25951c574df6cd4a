#include "app/window/track_list/track_list_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>
#include <initializer_list>
#include <string_view>

#include "app/core/site/mp3_address.h"
#include "app/settings/settings_file.h"
#include "app/window/dialogs/proxy_dialog.h"
#include "app/window/dialogs/site_dialog.h"
#include "app/window/folder_text.h"
#include "app/window/qt_text.h"
#include "app/words/translated.h"
#include "app/words/words_language.h"
#include "text/control_characters.h"

namespace vx {
namespace {

// A choice is kept in the settings file and reaches the running workers at
// their next row.
void add_count_menu(QMenu& menu, const QString& title, std::string_view key,
                    LiveTransferSettings& transfers, Settings& settings,
                    int TransferSettings::*setting, std::initializer_list<int> choices) {
    // Built afresh each time the menu opens, so one checked mark is all the
    // exclusivity it needs.
    QMenu* counts = menu.addMenu(title);
    const int current = transfers.now().*setting;
    for (const int count : choices) {
        QAction* action = counts->addAction(QString::number(count));
        action->setCheckable(true);
        action->setChecked(count == current);
        QObject::connect(action, &QAction::triggered, counts,
                         [key, count, &transfers, &settings, setting] {
                             write_transfer_setting(key, count);
                             settings.transfers.*setting = count;
                             transfers.set_count(setting, count);
                         });
    }
}

// Runs `call`, when there is one, each time `action` is chosen.
void connect_call(QAction* action, QObject* owner, const std::function<void()>& call) {
    QObject::connect(action, &QAction::triggered, owner, [call] {
        if (call) {
            call();
        }
    });
}

// What the menu does with the rows it was opened on.
void add_row_actions(QMenu& menu, const TrackListMenuContext& context) {
    QAction* download = menu.addAction(translated("TrackListMenu", "下载选中的曲目"));
    download->setEnabled(!context.selected_rows.empty());
    connect_call(download, &menu, context.download_selected);

    const auto file = context.finished_file;
    const auto open = context.open_path;
    QAction* play = menu.addAction(translated("TrackListMenu", "播放"));
    QAction* show = menu.addAction(translated("TrackListMenu", "打开所在文件夹"));
    play->setEnabled(file.has_value());
    show->setEnabled(file.has_value());
    if (file && open) {
        connect_call(play, &menu, [open, file] { open(*file); });
        connect_call(show, &menu, [open, folder = file->parent_path()] { open(folder); });
    }
    menu.addSeparator();
}

// Each limit's caption and its KB/s (0: none, whose caption is a word).
struct SpeedChoice {
    const char* caption;
    std::uint64_t kbps;
};
constexpr SpeedChoice kSpeedChoices[] = {
    {"", 0},          {"256 KB/s", 256}, {"512 KB/s", 512},
    {"1 MB/s", 1024}, {"2 MB/s", 2048},  {"5 MB/s", 5120},
};

// A checkable item that shows one on/off setting and changes it, in the
// window's choices and the file, when toggled.
void add_switch(QMenu& menu, const QString& caption, Settings& settings, bool Settings::*setting,
                void (*write)(bool)) {
    QAction* item = menu.addAction(caption);
    item->setCheckable(true);
    item->setChecked(settings.*setting);
    QObject::connect(item, &QAction::toggled, &menu, [&settings, setting, write](bool on) {
        settings.*setting = on;
        write(on);
    });
}

void add_speed_menu(QMenu& menu, Settings& settings, RateLimit* speed_limit) {
    QMenu* limits = menu.addMenu(translated("TrackListMenu", "限速"));
    for (const SpeedChoice& choice : kSpeedChoices) {
        QAction* action = limits->addAction(choice.kbps == 0 ? translated("TrackListMenu", "不限")
                                                             : QString::fromLatin1(choice.caption));
        action->setCheckable(true);
        action->setChecked(choice.kbps == settings.transfers.max_download_kbps);
        QObject::connect(action, &QAction::triggered, limits,
                         [kbps = choice.kbps, &settings, speed_limit] {
                             write_speed_limit(kbps);
                             settings.transfers.max_download_kbps = kbps;
                             if (speed_limit != nullptr) {
                                 speed_limit->set_limit(kilobytes_per_second(kbps));
                             }
                         });
    }
}

// The words' language: kept in the settings file, shown from the next start
// (the window's words are all made as it opens). Each language is named in
// its own words.
void add_language_menu(QMenu& menu, Settings& settings) {
    QMenu* languages = menu.addMenu(translated("TrackListMenu", "语言（下次启动时生效）"));
    const WordsLanguage current = chosen_words_language(settings.language);
    const struct {
        WordsLanguage language;
        QString caption;
    } choices[] = {{WordsLanguage::chinese, translated("TrackListMenu", "中文")},
                   {WordsLanguage::english, translated("TrackListMenu", "English")},
                   {WordsLanguage::system, translated("TrackListMenu", "跟随系统")}};
    for (const auto& choice : choices) {
        QAction* action = languages->addAction(choice.caption);
        action->setCheckable(true);
        action->setChecked(choice.language == current);
        QObject::connect(action, &QAction::triggered, languages,
                         [&settings, language = choice.language] {
                             settings.language = std::string(words_language_name(language));
                             write_language(words_language_name(language));
                         });
    }
}

}  // namespace

QString mp3_addresses_of(const TrackList& tracks, const std::vector<RowHandle>& rows) {
    QStringList lines;
    for (const RowHandle row : rows) {
        if (row.generation != tracks.generation()) {
            continue;
        }
        // Nothing a terminal or a shell may act on reaches the clipboard, nor
        // an address that names no track.
        const Text address = tracks.cell(row, kMp3AddressColumn);
        if (holds_control_character(address.view()) || names_no_track(address)) {
            continue;
        }
        lines << to_qstring(address);
    }
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QMenu> make_track_list_menu(const TrackListMenuContext& context, QWidget* parent) {
    auto menu = std::make_unique<QMenu>(parent);
    add_row_actions(*menu, context);
    add_count_menu(*menu, translated("TrackListMenu", "同时下载"), kParallelDownloadsKey,
                   context.transfers, context.settings, &TransferSettings::parallel_downloads,
                   {1, 2, 3, 5, 8});
    add_count_menu(*menu, translated("TrackListMenu", "同时解析"), kParallelResolvesKey,
                   context.transfers, context.settings, &TransferSettings::parallel_resolves,
                   {1, 2, 4, 8});
    add_count_menu(*menu, translated("TrackListMenu", "每个文件连接数"), kConnectionsPerFileKey,
                   context.transfers, context.settings, &TransferSettings::connections_per_file,
                   {1, 2, 4, 8});
    add_speed_menu(*menu, context.settings, context.speed_limit);
    // Holds from the next Search on.
    add_switch(*menu, translated("TrackListMenu", "读取全部分页"), context.settings,
               &Settings::all_pages, write_all_pages);
    // Kept in the settings file; the next search, resolve and download use it.
    QAction* proxy = menu->addAction(translated("TrackListMenu", "代理…"));
    QObject::connect(proxy, &QAction::triggered, menu.get(),
                     [parent, &settings = context.settings] {
                         ProxyDialog dialog(settings.proxy, parent);
                         if (dialog.exec() == QDialog::Accepted) {
                             settings.proxy = dialog.choice();
                             write_proxy_choice(settings.proxy);
                         }
                     });
    // The media server, for a catalogue whose address does not tell it; the
    // next search's resolve uses it.
    QAction* site = menu->addAction(translated("TrackListMenu", "站点…"));
    QObject::connect(site, &QAction::triggered, menu.get(), [parent, &settings = context.settings] {
        SiteDialog dialog(settings.media_base, parent);
        if (dialog.exec() == QDialog::Accepted) {
            settings.media_base = dialog.media_base();
            write_media_base(settings.media_base);
        }
    });
    add_switch(*menu, translated("TrackListMenu", "跳过已下载过的曲目"), context.settings,
               &Settings::skip_collected, write_skip_collected);
    // Written at the end of each Download all from then on.
    add_switch(*menu, translated("TrackListMenu", "保存播放列表"), context.settings,
               &Settings::playlist, write_playlist);
    // Holds from the next Download all on; tracks saved before stay as they are.
    add_switch(*menu, translated("TrackListMenu", "修正标签编码"), context.settings,
               &Settings::fix_tags, write_fix_tags);
    menu->addSeparator();

    QAction* open_folder = menu->addAction(translated("TrackListMenu", "打开下载文件夹"));
    const QUrl folder =
        QUrl::fromLocalFile(QString::fromStdString(context.download_folder.string()));
    QObject::connect(open_folder, &QAction::triggered, menu.get(),
                     [open = context.open_url, folder] {
                         if (open) {
                             open(folder);
                         }
                     });

    QAction* choose = menu->addAction(choose_folder_item_text(context.download_folder));
    connect_call(choose, menu.get(), context.choose_folder);

    QAction* import = menu->addAction(translated("TrackListMenu", "从文件夹导入…"));
    import->setEnabled(static_cast<bool>(context.import_folder));
    connect_call(import, menu.get(), context.import_folder);

    QAction* copy = menu->addAction(translated("TrackListMenu", "复制试听地址"));
    copy->setEnabled(!context.selected_rows.empty());
    const QString addresses = mp3_addresses_of(context.tracks, context.selected_rows);
    QObject::connect(copy, &QAction::triggered, menu.get(), [addresses] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->setText(addresses);
        }
    });
    menu->addSeparator();
    add_language_menu(*menu, context.settings);
    return menu;
}

}  // namespace vx
