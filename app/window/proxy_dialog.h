#pragma once

// The context menu's "代理…": no proxy, the environment's, or one address,
// checked before it is kept. A password already kept is never shown: the
// field holds it as "***", and an address left as shown keeps it.

#include <QDialog>
#include <optional>

#include "http/proxy_choice.h"

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace vx {

// What the dialog's choice and field make: the choice, or nullopt when the
// field holds no address the program can use. `current` is what the field
// was filled from.
std::optional<ProxyChoice> proxy_from_dialog(ProxyChoice::Mode mode, const QString& field,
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
    QLabel* problem_;
};

}  // namespace vx
