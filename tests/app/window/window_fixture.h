#pragma once

// A main window on the demo site, with the means to reach its controls,
// select rows, press keys and name a row's track file.

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <initializer_list>
#include <string>

#include "app/core/list/track_file_name.h"
#include "app/window/track_list/track_list_view.h"
#include "tests/support/app_fixture.h"

namespace vx::testing_support {

// The item with `text`, or one that goes on to name its current choice in
// brackets ("更改下载文件夹…（当前：…）").
inline QAction* menu_action(QMenu& menu, const char* text) {
    const QString wanted = QString::fromUtf8(text);
    for (QAction* action : menu.actions()) {
        const QString words = action->text();
        if (words == wanted || words.startsWith(wanted + QStringLiteral("（"))) {
            return action;
        }
    }
    return nullptr;
}

class WindowTest : public AppTest {
  protected:
    TrackListView* list() {
        return window->findChild<TrackListView*>(QString::fromUtf8(kTrackList));
    }
    QWidget* control(const char* name) {
        return window->findChild<QWidget*>(QString::fromUtf8(name));
    }
    QString hint() { return list()->empty_hint(); }

    void select_rows(std::initializer_list<int> rows) {
        const auto& model = window->track_list_model();
        for (const int row : rows) {
            list()->selectionModel()->select(
                model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    void press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&target, &down);
    }
    // The list after a search on the index page, the view told of its rows.
    void search_index() {
        search_and_resolve(list_index_address(site->addresses()));
        ASSERT_TRUE(wait_for([&] { return window->track_list_model().rowCount() == 36; }));
    }
    std::string track_file(int row) { return *track_file_name(tracks().cell(row, kNameColumn)); }
};

}  // namespace vx::testing_support
