/*
 * Gives the window's controls accessible names and descriptions from a fixed table, looking each
 * control up by object name among the window's children. An entry with no name leaves the
 * control's name alone, except for a label, which is named by a prefix followed by its current
 * text. Controls that are not found are skipped.
 */
#include "app/window/accessible_texts.h"

#include <QLabel>

#include "app/window/control_names.h"
#include "app/words/translated.h"

namespace vx {
namespace {

using namespace control_names;

struct AccessibleText {
    const char* control;
    const char* name;  // null: the control's own text
    const char* description;
};

// The texts are stored untranslated and translated only when applied, so they follow whatever
// translator is installed at that moment.
constexpr AccessibleText kTexts[] = {
    {kAddressBox, QT_TRANSLATE_NOOP("AccessibleTexts", "列表页地址"),
     QT_TRANSLATE_NOOP("AccessibleTexts", "曲库列表页的网址；按回车或“搜索”列出其中的曲目")},
    {kSearchButton, QT_TRANSLATE_NOOP("AccessibleTexts", "搜索"),
     QT_TRANSLATE_NOOP("AccessibleTexts", "读取列表页，列出其中的曲目")},
    {kPauseButton, nullptr, QT_TRANSLATE_NOOP("AccessibleTexts", "暂停或继续正在进行的搜索和下载")},
    {kStopButton, QT_TRANSLATE_NOOP("AccessibleTexts", "停止"),
     QT_TRANSLATE_NOOP("AccessibleTexts",
                       "停止正在进行的搜索和下载；已收到的部分会保留，下次下载时继续")},
    {kDownloadAllButton, QT_TRANSLATE_NOOP("AccessibleTexts", "全部下载"),
     QT_TRANSLATE_NOOP("AccessibleTexts", "下载列表中所有待下载的曲目")},
    {kTrackList, QT_TRANSLATE_NOOP("AccessibleTexts", "曲目列表"),
     QT_TRANSLATE_NOOP(
         "AccessibleTexts",
         "搜索到的曲目，及其试听地址和下载状态；回车播放已下载的曲目，菜单键打开更多操作")},
    {kVersionLabel, nullptr, QT_TRANSLATE_NOOP("AccessibleTexts", "程序的版本")},
};

}  // namespace

void give_accessible_texts(QWidget& window) {
    for (const AccessibleText& text : kTexts) {
        // findChild searches recursively by default, so controls nested inside other widgets are
        // found too.
        auto* control = window.findChild<QWidget*>(QString::fromUtf8(text.control));
        if (control == nullptr) {
            continue;
        }
        if (text.name != nullptr) {
            control->setAccessibleName(translated("AccessibleTexts", text.name));
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            // The number alone would say nothing of what it is.
            control->setAccessibleName(translated("AccessibleTexts", "版本 ") + label->text());
        }
        // Every control that is found gets a description, even when its name was left alone.
        control->setAccessibleDescription(translated("AccessibleTexts", text.description));
    }
}

}  // namespace vx
