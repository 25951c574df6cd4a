#include "app/window/proxy_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

std::optional<ProxyChoice> proxy_from_dialog(ProxyChoice::Mode mode, const QString& field,
                                             const ProxyChoice& current) {
    if (mode != ProxyChoice::Mode::address) {
        return ProxyChoice{.mode = mode};
    }
    const std::string text = field.trimmed().toStdString();
    // Left as shown: the kept password stays.
    if (current.mode == ProxyChoice::Mode::address && text == proxy_choice_shown(current)) {
        return current;
    }
    auto choice = parse_proxy_choice(text);
    if (!choice || choice->mode != ProxyChoice::Mode::address) {
        return std::nullopt;
    }
    // Another host or port, the same user and the password still as shown.
    if (choice->password == "***" && choice->user_name == current.user_name) {
        choice->password = current.password;
    }
    return choice;
}

ProxyDialog::ProxyDialog(const ProxyChoice& current, QWidget* parent)
    : QDialog(parent),
      current_(current),
      choice_(current),
      modes_(new QButtonGroup(this)),
      address_(new QLineEdit(this)),
      problem_(new QLabel(this)) {
    setWindowTitle(QString::fromUtf8("代理"));
    auto* layout = new QVBoxLayout(this);
    const struct {
        ProxyChoice::Mode mode;
        const char* caption;
    } choices[] = {
        {ProxyChoice::Mode::none, "不使用代理"},
        {ProxyChoice::Mode::system, "使用环境变量中的代理（http_proxy、https_proxy、no_proxy）"},
        {ProxyChoice::Mode::address, "使用以下代理："},
    };
    for (const auto& choice : choices) {
        auto* button = new QRadioButton(QString::fromUtf8(choice.caption), this);
        modes_->addButton(button, static_cast<int>(choice.mode));
        button->setChecked(choice.mode == current.mode);
        layout->addWidget(button);
    }
    address_->setPlaceholderText(
        QStringLiteral("http://host:3128  socks5h://user:password@host:1080"));
    if (current.mode == ProxyChoice::Mode::address) {
        address_->setText(QString::fromStdString(proxy_choice_shown(current)));
    }
    address_->setEnabled(current.mode == ProxyChoice::Mode::address);
    layout->addWidget(address_);
    problem_->setStyleSheet(QStringLiteral("color: #C00000"));
    layout->addWidget(problem_);
    connect(modes_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) {
            address_->setEnabled(id == static_cast<int>(ProxyChoice::Mode::address));
            problem_->clear();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ProxyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProxyDialog::reject);
    layout->addWidget(buttons);
}

void ProxyDialog::accept() {
    const auto mode = static_cast<ProxyChoice::Mode>(modes_->checkedId());
    const auto choice = proxy_from_dialog(mode, address_->text(), current_);
    if (!choice) {
        // The field is not repeated: it may hold a password.
        problem_->setText(QString::fromUtf8(
            "代理地址须为 http://、socks5h:// 或 socks5:// 开头，带端口，例如 http://host:3128"));
        return;
    }
    choice_ = *choice;
    QDialog::accept();
}

}  // namespace vx
