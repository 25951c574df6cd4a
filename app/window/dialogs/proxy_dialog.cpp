/*
 * Turns the proxy dialog's radio choice and two text fields into a ProxyChoice, or into the reason
 * none can be made, and hosts the dialog that shows them. All the checking sits in
 * proxy_from_dialog. The dialog's accept passes it the fields' text and the choice the dialog was
 * filled from. On a problem it shows the problem and stays open; otherwise it stores the result in
 * choice_ and closes. current_ is never changed after construction, so a kept password is always
 * judged against the setting as it stood when the dialog opened.
 */
#include "app/window/dialogs/proxy_dialog.h"
#include "app/words/translated.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

std::variant<ProxyChoice, ProxyFieldProblem> proxy_from_dialog(ProxyChoice::Mode mode,
                                                               const QString& address,
                                                               const QString& password,
                                                               const ProxyChoice& current) {
    // The other modes take no fields, so whatever the address and password fields hold is dropped.
    if (mode != ProxyChoice::Mode::address) {
        return ProxyChoice{.mode = mode};
    }
    // Text that fails to parse is refused, and so is text that parses into another mode, since
    // this mode must carry an address.
    auto choice = parse_proxy_choice(address.trimmed().toStdString());
    if (!choice || choice->mode != ProxyChoice::Mode::address) {
        return ProxyFieldProblem::not_an_address;
    }
    if (choice->password == "***") {
        choice->password.clear();  // the old shown form: no password typed
    }
    // A typed password overrides both one written in the address and one already kept, but it
    // needs a user name in the address to go with.
    if (!password.isEmpty()) {
        if (choice->user_name.empty()) {
            return ProxyFieldProblem::password_without_user;
        }
        choice->password = password.toStdString();
        return *choice;
    }
    // The parsed choice stands as it is when the address carries its own password, when nothing
    // was kept, or when the user differs. For example, a password kept for user "a" while the
    // address now names "b" gives a choice with no password.
    if (!choice->password.empty() || current.mode != ProxyChoice::Mode::address ||
        current.password.empty() || choice->user_name != current.user_name) {
        return *choice;
    }
    // None typed for the kept password's user: it goes only to its own proxy.
    if (choice->address != current.address) {
        // Example: a password kept for user@host:3128, then the same user at host:3129 with the
        // masked field blank, gives password_again.
        return ProxyFieldProblem::password_again;
    }
    // Same user and same address, so leaving the masked field blank keeps the saved password.
    choice->password = current.password;
    return *choice;
}

// choice_ starts as current, so choice() returns the setting unchanged until an accept succeeds.
ProxyDialog::ProxyDialog(const ProxyChoice& current, QWidget* parent)
    : QDialog(parent),
      current_(current),
      choice_(current),
      modes_(new QButtonGroup(this)),
      address_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      problem_(new QLabel(this)) {
    setWindowTitle(translated("ProxyDialog", "代理"));
    auto* layout = new QVBoxLayout(this);
    const struct {
        ProxyChoice::Mode mode;
        const char* caption;
    } choices[] = {
        {ProxyChoice::Mode::none, QT_TRANSLATE_NOOP("ProxyDialog", "不使用代理")},
        {ProxyChoice::Mode::system,
         QT_TRANSLATE_NOOP("ProxyDialog",
                           "使用环境变量中的代理（http_proxy、https_proxy、no_proxy）")},
        {ProxyChoice::Mode::address, QT_TRANSLATE_NOOP("ProxyDialog", "使用以下代理：")},
    };
    for (const auto& choice : choices) {
        auto* button = new QRadioButton(translated("ProxyDialog", choice.caption), this);
        // Each button's id is its mode's integer value; accept reads it back through checkedId and
        // casts it to a mode.
        modes_->addButton(button, static_cast<int>(choice.mode));
        button->setChecked(choice.mode == current.mode);
        layout->addWidget(button);
    }
    address_->setPlaceholderText(QStringLiteral("http://host:3128  socks5h://user@host:1080"));
    if (current.mode == ProxyChoice::Mode::address) {
        address_->setText(QString::fromStdString(proxy_choice_shown(current)));
    }
    layout->addWidget(address_);
    address_->setObjectName(QStringLiteral("proxy_address"));
    password_->setObjectName(QStringLiteral("proxy_password"));
    password_->setEchoMode(QLineEdit::Password);
    // Selects the placeholder that tells the user a blank field keeps the saved password.
    const bool kept = current.mode == ProxyChoice::Mode::address && !current.password.empty();
    password_->setPlaceholderText(kept ? translated("ProxyDialog", "密码（已保存；留空则不变）")
                                       : translated("ProxyDialog", "密码（如需要）"));
    layout->addWidget(password_);
    auto* rule = new QLabel(
        translated("ProxyDialog", "保存的密码只用于原来的代理：更改主机或端口后须重新输入密码。"),
        this);
    rule->setWordWrap(true);
    layout->addWidget(rule);
    const auto enable_fields = [this](bool on) {
        address_->setEnabled(on);
        password_->setEnabled(on);
    };
    // The fields are usable only while the address mode is checked, starting from the mode the
    // dialog was filled with.
    enable_fields(current.mode == ProxyChoice::Mode::address);
    problem_->setStyleSheet(QStringLiteral("color: #C00000"));
    layout->addWidget(problem_);
    // idToggled fires for the button turned off as well as the one turned on; acting only on the
    // latter handles each switch once and clears any stale problem.
    connect(modes_, &QButtonGroup::idToggled, this, [this, enable_fields](int id, bool on) {
        if (on) {
            enable_fields(id == static_cast<int>(ProxyChoice::Mode::address));
            problem_->clear();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the overridden accept, which may refuse to close.
    connect(buttons, &QDialogButtonBox::accepted, this, &ProxyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ProxyDialog::reject);
    layout->addWidget(buttons);
}

void ProxyDialog::accept() {
    const auto mode = static_cast<ProxyChoice::Mode>(modes_->checkedId());
    const auto made = proxy_from_dialog(mode, address_->text(), password_->text(), current_);
    if (const auto* problem = std::get_if<ProxyFieldProblem>(&made)) {
        // The fields are not repeated: they may hold a password.
        switch (*problem) {
            case ProxyFieldProblem::not_an_address:
                problem_->setText(translated("ProxyDialog",
                                             "代理地址须为 http://、socks5h:// 或 socks5:// "
                                             "开头，带端口，例如 http://host:3128"));
                break;
            case ProxyFieldProblem::password_without_user:
                problem_->setText(translated(
                    "ProxyDialog", "有密码时须在地址中写上用户名，例如 http://用户名@host:3128"));
                break;
            case ProxyFieldProblem::password_again:
                problem_->setText(
                    translated("ProxyDialog",
                               "代理的主机或端口已更改：请重新输入密码，或去掉地址中的用户名。"));
                break;
        }
        // The dialog stays open without QDialog::accept, with the fields as typed and choice_
        // untouched.
        return;
    }
    choice_ = std::get<ProxyChoice>(made);
    QDialog::accept();
}

}  // namespace vx
