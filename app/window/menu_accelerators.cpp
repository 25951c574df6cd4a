#include "app/window/menu_accelerators.h"

#include <QAction>
#include <QKeySequence>
#include <QSet>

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
    {"代理", 'X'},           {"从文件夹导入", 'I'},
};

QChar preferred_letter(const QString& text) {
    for (const Preferred& preferred : kPreferred) {
        if (text.startsWith(QString::fromUtf8(preferred.words))) {
            return QLatin1Char(preferred.letter);
        }
    }
    return {};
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
        QChar letter = preferred_letter(action->text());
        if (letter.isNull() || taken.contains(letter)) {
            letter = QChar();
            for (char candidate = 'A'; candidate <= 'Z'; ++candidate) {
                if (!taken.contains(QLatin1Char(candidate))) {
                    letter = QLatin1Char(candidate);
                    break;
                }
            }
        }
        if (letter.isNull()) {
            return;  // every letter is in use
        }
        taken.insert(letter);
        QString text = action->text();
        const QString mark = QStringLiteral("(&") + letter + QLatin1Char(')');
        const qsizetype note = text.indexOf(QStringLiteral("（"));
        text.insert(note >= 0 ? note : text.size(), mark);
        action->setText(text);
    }
}

}  // namespace vx
