// Names from the site are shown as text, never laid out as markup: a name
// that looks like HTML shows its characters, loads no image and costs no
// memory to hover.

#include <unistd.h>

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/window/qt_text.h"
#include "tests/app/window/window_fixture.h"

namespace vx::testing_support {
namespace {

// The process's resident memory, in bytes.
long long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// What a reader sees of rich text `html`.
QString as_shown(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

constexpr long long kMemoryAllowance = 10LL * 1024 * 1024;

TEST_F(WindowTest, NamesThatLookLikeMarkupAreShownAsTheyAreWhenHovered) {
    start();
    window->show();
    // Long enough that the name column cuts them off and hovering shows them whole.
    const std::string tail(60, '_');
    const std::string names[] = {
        "<b>big red words</b> <font color=red size=7>warning</font>" + tail,
        "<img src=file:///etc/hostname> a local file" + tail,
        "<img width=20000 height=20000> a huge picture" + tail,
        "<a href=\"http://elsewhere.example/\">a link</a>" + tail,
        "R&amp;B &lt;mix&gt;" + tail,
    };
    for (const std::string& name : names) {
        tracks().set_cell(tracks().append_row(), kNameColumn, Text(name));
    }
    const auto& model = window->track_list_model();
    ASSERT_TRUE(wait_for([&] { return model.rowCount() == static_cast<int>(std::size(names)); }));

    for (int row = 0; row < model.rowCount(); ++row) {
        const std::string& name = names[row];
        SCOPED_TRACE(name);
        const QModelIndex cell = model.index(row, kNameColumn);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString().toStdString(), name);

        const long long before = resident_bytes();
        const QPoint at = list()->visualRect(cell).center();
        QHelpEvent hover(QEvent::ToolTip, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &hover);
        keep_running(std::chrono::milliseconds(50));
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(as_shown(QToolTip::text()).toStdString(), name);
        EXPECT_LT(resident_bytes() - before, kMemoryAllowance);
        QToolTip::hideText();
    }
}

TEST(PlainTooltip, ShowsEveryCharacterAsItIs) {
    for (const char* plain : {"R&amp;B", "<b>x</b>", "a  b", "&", "<", "plain"}) {
        EXPECT_EQ(as_shown(plain_tooltip(QString::fromUtf8(plain))).toStdString(), plain);
    }
    EXPECT_EQ(plain_tooltip(QString()), QString());
}

}  // namespace
}  // namespace vx::testing_support
