#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace eseal {

/// The live controls of one kind in the process, in the order they were made. The controls of one document find each
/// other through it, so that they share the document's protection password, are verified together and give one
/// report. `Control` derives from SealGroup<Control> and gives it, as a friend:
///
///   const void* document_identity() const    the same for every control of one document
///   const std::string& m_password            the protection password it knows, empty for none
///   void store()                             keeps its properties with the document
///
/// Everything runs on the host's user-interface thread, so the list needs no lock.
template <typename Control>
class SealGroup {
public:
    SealGroup(const SealGroup&) = delete;
    SealGroup& operator=(const SealGroup&) = delete;

protected:
    // While the base is made or ended there is no Control yet, so the list holds the base, cast only when used.
    SealGroup() { members().push_back(this); }
    ~SealGroup() { std::erase(members(), this); }

    /// The controls in the same document as this one, this one included, in their order.
    std::vector<Control*> seals_of_document() const {
        std::vector<Control*> seals;
        for (SealGroup* member : members())
            if (Control* seal = static_cast<Control*>(member); seal->document_identity() == self().document_identity())
                seals.push_back(seal);
        return seals;
    }

    /// The first password that a control of the document knows.
    std::string document_password() const {
        for (const Control* seal : seals_of_document())
            if (!seal->m_password.empty())
                return seal->m_password;
        return {};
    }

    /// Every control of the document takes the password and stores it.
    void set_password_for_all(const std::string& password) {
        for (Control* seal : seals_of_document()) {
            seal->m_password = password;
            seal->store();
        }
    }

    void clear_password_for_all() {
        for (Control* seal : seals_of_document()) {
            if (!seal->m_password.empty()) {
                seal->m_password.clear();
                seal->store();
            }
        }
    }

private:
    static std::vector<SealGroup*>& members() {
        static std::vector<SealGroup*> seals;
        return seals;
    }
    const Control& self() const { return static_cast<const Control&>(*this); }
};

}  // namespace eseal
