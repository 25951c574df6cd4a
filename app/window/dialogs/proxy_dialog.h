#pragma once

// The context menu's "代理…": no proxy, the environment's, or one address,
// checked before it is kept. The password has a masked field of its own. A
// password already kept is never shown, and goes only to the proxy it was
// given for: left blank, it stays for the same address and user; another
// host or port needs it typed again.

#include <QDialog>
#include <optional>
#include <variant>

#include "http/proxy_choice.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace vx {

// Why the dialog's fields make no choice.
enum class ProxyFieldProblem {
    not_an_address,         // the address field holds nothing the program can use
    password_without_user,  // a password, but no user name in the address
    password_again,         // a kept password, but the host or port changed
};

// What the dialog's choice and fields make. `address` may carry a user name
// (and, typed there, a password; "***" there means none typed); `password`
// is the masked field's. `current` is what the dialog was filled from.
std::variant<ProxyChoice, ProxyFieldProblem> proxy_from_dialog(ProxyChoice::Mode mode,
                                                               const QString& address,
                                                               const QString& password,
                                                               const ProxyChoice& current);

class ProxyDialog : public QDialog {
  public:
    ProxyDialog(const ProxyChoice& current, QWidget* parent);

    // The choice once accepted.
    const ProxyChoice& choice() const { return choice_; }

    void accept() override;

  private:
    ProxyChoice current_;
    ProxyChoice choice_;
    QButtonGroup* modes_;
    QLineEdit* address_;
    QLineEdit* password_;
    QLabel* problem_;
};

}  // namespace vx
