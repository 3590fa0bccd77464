#pragma once

#include "eseal/dialog_parts.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace eseal {

/// The five option dialogs are different selections from three groups: what is signed, the ways of sealing, and the
/// address of the seal-management service. Each opens on the stored options, and OK stores those that it has.
class OptionsDialog : public QDialog {
public:
    void accept() override;

protected:
    struct Choice {
        const char* label;
        /// The stored flag. A choice without one is always on.
        const char* flag = nullptr;
        bool on_by_default = false;
    };

    enum class AddressForm {
        kWhole,  ///< typed and stored as it is
        kStem,   ///< typed without the service's fixed path, and shown only when it is to be used
    };

    OptionsDialog();

    QGroupBox* add_choices(const QString& title, std::initializer_list<Choice> choices);
    void add_content_choices();
    QGroupBox* add_advanced_content_choices();
    void add_address(AddressForm form, const QString& test_label);
    DialogButtons add_ok_and_cancel();
    void skin_choices();

    /// Cuts a longer address, whether typed, tested or stored so.
    void limit_address(size_t max_bytes);

    /// Whether an empty address is tested as it is, or completed like any other first.
    bool m_tests_empty_address = true;

private:
    void test_address();
    bool uses_own_address() const;
    std::optional<std::string> address_to_store() const;

    QBoxLayout* m_layout;
    std::vector<std::pair<const char*, QCheckBox*>> m_flags;
    AddressForm m_address_form = AddressForm::kWhole;
    std::string m_stored_address;
    /// Null in a dialog without the address group.
    QRadioButton* m_default_address = nullptr;
    QLineEdit* m_address = nullptr;
};

struct CDOptions final : OptionsDialog {
    CDOptions();
};

struct CDOptionsSign final : OptionsDialog {
    CDOptionsSign();
};

struct CDOptionsSignAdv final : OptionsDialog {
    CDOptionsSignAdv();
};

struct CDOptionsAdv final : OptionsDialog {
    CDOptionsAdv();
};

struct CDOptionsWS final : OptionsDialog {
    CDOptionsWS();
};

}  // namespace eseal
