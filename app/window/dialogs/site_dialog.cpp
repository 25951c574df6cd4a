/*
 * Checks the 站点 dialog's media server field and hosts the dialog. media_base_from_dialog gives
 * three outcomes through a nested optional. An outer empty means refuse. An inner empty means no
 * server of the user's. An inner value is the address. SiteDialog::accept shows a problem and
 * stays open on the first, and otherwise stores the inner value and closes.
 */
#include "app/window/dialogs/site_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/core/site/site_addresses.h"
#include "app/words/translated.h"

namespace vx {

std::optional<std::optional<std::string>> media_base_from_dialog(const QString& field) {
    const QString text = field.trimmed();
    // An empty or all-space field clears the user's server rather than being refused.
    if (text.isEmpty()) {
        return std::optional<std::string>();
    }
    const std::string address = text.toStdString();
    // valid_media_base alone decides; a refused address gives the outer nullopt.
    if (!valid_media_base(address)) {
        return std::nullopt;
    }
    return std::optional<std::string>(address);
}

SiteDialog::SiteDialog(const std::optional<std::string>& current, QWidget* parent)
    : QDialog(parent),
      media_base_(current),
      field_(new QLineEdit(this)),
      problem_(new QLabel(this)) {
    setWindowTitle(translated("SiteDialog", "站点"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(translated("SiteDialog", "媒体服务器："), this);
    layout->addWidget(caption);
    field_->setObjectName(QStringLiteral("media_base"));
    field_->setPlaceholderText(QStringLiteral("http://media.example.com:8588/"));
    // A setting that is not valid is still shown as written, so the user can correct it.
    field_->setText(QString::fromStdString(current.value_or(std::string())));
    caption->setBuddy(field_);
    layout->addWidget(field_);
    auto* rule =
        new QLabel(translated("SiteDialog",
                              "曲目的 MP3 从这里下载。留空时：内置网站用它自己的媒体服务器，"
                              "主机名为 www.D 的网站用 http://media.D:8588/，其他网站须在此设置。"),
                   this);
    rule->setWordWrap(true);
    layout->addWidget(rule);
    problem_->setObjectName(QStringLiteral("site_problem"));
    problem_->setStyleSheet(QStringLiteral("color: #C00000"));
    problem_->setWordWrap(true);
    layout->addWidget(problem_);
    // Any edit clears the last problem shown.
    connect(field_, &QLineEdit::textEdited, problem_, &QLabel::clear);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SiteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SiteDialog::reject);
    layout->addWidget(buttons);
}

void SiteDialog::accept() {
    const auto made = media_base_from_dialog(field_->text());
    if (!made) {
        problem_->setText(translated("SiteDialog",
                                     "媒体服务器地址须为以“/”结尾的 http 或 https 地址，例如 "
                                     "http://media.example.com:8588/"));
        return;
    }
    // Stores the inner optional, which is empty when the field was left blank.
    media_base_ = *made;
    QDialog::accept();
}

}  // namespace vx
