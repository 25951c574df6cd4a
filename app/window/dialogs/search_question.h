#pragma once

// The question Search asks while a Download all runs: a new search would end
// the run, though what it received stays for the next one.

#include <QMessageBox>
#include <QWidget>
#include <memory>

namespace vx {

// Window-modal; "停止并搜索" accepts, "取消" (also Escape, and the default)
// rejects. Found among the window's children under this name.
inline constexpr const char* kSearchQuestionName = "search_question";

std::unique_ptr<QMessageBox> make_search_question(QWidget* parent);

}  // namespace vx
