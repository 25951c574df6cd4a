#include "app/window/track_list/menu_accelerators.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QSet>
#include <algorithm>

namespace vx {
namespace {

// The letter each known item prefers: the first letter of its English word,
// where that is free.
struct Preferred {
    const char* words;
    char letter;
};
constexpr Preferred kPreferred[] = {
    {"下载选中的曲目", 'D'}, {"播放", 'P'},           {"打开所在文件夹", 'F'},
    {"同时下载", 'N'},       {"同时解析", 'R'},       {"每个文件连接数", 'K'},
    {"限速", 'L'},           {"打开下载文件夹", 'O'}, {"更改下载文件夹", 'H'},
    {"复制试听地址", 'C'},   {"读取全部分页", 'A'},   {"跳过已下载过的曲目", 'S'},
    {"代理", 'X'},           {"站点", 'M'},           {"从文件夹导入", 'I'},
    {"保存播放列表", 'Y'},
};

QChar preferred_letter(const QString& text) {
    for (const Preferred& preferred : kPreferred) {
        if (text.startsWith(QString::fromUtf8(preferred.words))) {
            return QLatin1Char(preferred.letter);
        }
    }
    return {};
}

// Words in Latin letters (a translation) mark one of their own letters, as
// such menus do; others carry a letter after them in brackets.
bool latin_words(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The letters to try for an item, best first.
QList<QChar> candidates(const QString& text) {
    QList<QChar> letters;
    if (const QChar preferred = preferred_letter(text); !preferred.isNull()) {
        letters << preferred;
    }
    if (latin_words(text)) {
        for (const QChar c : text) {
            if (c.isLetter()) {
                letters << c.toUpper();
            }
        }
    }
    for (char candidate = 'A'; candidate <= 'Z'; ++candidate) {
        letters << QLatin1Char(candidate);
    }
    return letters;
}

}  // namespace

void add_accelerators(QMenu& menu) {
    QSet<QChar> taken;
    for (const QAction* action : menu.actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        if (!mnemonic.isEmpty()) {
            taken.insert(QChar(mnemonic[0].key()).toUpper());
        }
    }
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || action->text().isEmpty() ||
            !QKeySequence::mnemonic(action->text()).isEmpty()) {
            continue;
        }
        QChar letter;
        for (const QChar candidate : candidates(action->text())) {
            if (!taken.contains(candidate)) {
                letter = candidate;
                break;
            }
        }
        if (letter.isNull()) {
            return;  // every letter is in use
        }
        taken.insert(letter);
        QString text = action->text();
        const qsizetype own = latin_words(text) ? text.indexOf(letter, 0, Qt::CaseInsensitive) : -1;
        if (own >= 0) {
            text.insert(own, QLatin1Char('&'));
        } else {
            const QString mark = QStringLiteral("(&") + letter + QLatin1Char(')');
            const qsizetype note = text.indexOf(QStringLiteral("（"));
            text.insert(note >= 0 ? note : text.size(), mark);
        }
        action->setText(text);
    }
}

}  // namespace vx
