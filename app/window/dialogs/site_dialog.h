#pragma once

// The context menu's "站点…": the media server the tracks of a catalogue are
// fetched from, for a catalogue whose address does not tell it. Checked
// before it is kept; left empty, the catalogue's own is used.

#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;

namespace vx {

// What the field makes: none inside for an empty field (no media server of
// the user's), the address for a valid one; none at all for a field that
// holds no usable address.
std::optional<std::optional<std::string>> media_base_from_dialog(const QString& field);

class SiteDialog : public QDialog {
  public:
    // `current`: the setting as written, valid or not.
    SiteDialog(const std::optional<std::string>& current, QWidget* parent);

    // The choice once accepted.
    const std::optional<std::string>& media_base() const { return media_base_; }

    void accept() override;

  private:
    std::optional<std::string> media_base_;
    QLineEdit* field_;
    QLabel* problem_;
};

}  // namespace vx
