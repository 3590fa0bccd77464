// A Writer document's protection: a protected section over its text, and a salted verifier of the password in a
// document property.

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertyContainer.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextSectionsSupplier.hpp>

#include "common/base64.h"
#include "crypto/digest.h"
#include "crypto/random.h"
#include "uno_writer_host.h"

namespace eseal::office {

using namespace css::uno;
using css::beans::XPropertySet;
using rtl::OUString;

namespace {

// Both names are stored in the document and are how its protection is found again. Changing either
// would leave documents protected under the old names unrecognised.
constexpr char kProtectionSection[] = "VEMO_Protection";
constexpr char kProtectionProperty[] = "VEMOProtection";
Reference<XPropertySet> user_properties(const Reference<css::text::XTextDocument>& document) {
    Reference<css::document::XDocumentPropertiesSupplier> supplier(document, UNO_QUERY);
    return {supplier->getDocumentProperties()->getUserDefinedProperties(), UNO_QUERY};
}

// Gives "salt:hash", the hash being the Base64 of SHA-256 over the salt and then the password. The
// salt is hashed as the text it is stored as, not as decoded bytes, so the part before the colon
// can be passed back in unchanged to check a password.
std::string verifier(std::string_view salt, const std::string& password) {
    return std::string(salt) + ":" +
           base64_encode(crypto::Digest(crypto::Hash::kSha256).update(salt).update(password).value());
}

// An empty reference means that the document has no such section, and callers test for it with
// is().
Reference<XPropertySet> protection_section(const Reference<css::text::XTextDocument>& document) {
    Reference<css::text::XTextSectionsSupplier> supplier(document, UNO_QUERY);
    if (!supplier.is())
        return nullptr;
    const Reference<css::container::XNameAccess> sections = supplier->getTextSections();
    if (!sections->hasByName(ustr(kProtectionSection)))
        return nullptr;
    return {sections->getByName(ustr(kProtectionSection)), UNO_QUERY};
}

}  // namespace

bool document_protected(const Reference<css::text::XTextDocument>& document) {
    const auto section = protection_section(document);
    // Finding the section is not enough, because lifting the protection leaves it in the document
    // with IsProtected off.
    return section.is() && property<bool>(section, "IsProtected");
}

// Sets or lifts the protection. When lifting, false covers a document that is not protected as
// well as a password that does not match.
bool set_document_protection(const Reference<css::text::XTextDocument>& document, const std::string& password,
                             bool protect) {
    try {
        const Reference<XPropertySet> properties = user_properties(document);
        Reference<css::beans::XPropertyContainer> container(properties, UNO_QUERY);
        auto section = protection_section(document);
        if (!protect) {
            if (!section.is() || !property<bool>(section, "IsProtected"))
                return false;
            const std::string stored = utf8(property<OUString>(properties, kProtectionProperty));
            // Base64 text holds no colon, so the first one ends the salt. The verifier is rebuilt
            // from that salt and the given password and must equal the stored text in full.
            const size_t colon = stored.find(':');
            if (colon == std::string::npos || verifier(stored.substr(0, colon), password) != stored)
                return false;
            // Only the flag is cleared. The section stays around the text, so protecting again
            // finds it and skips the insertion below.
            section->setPropertyValue("IsProtected", Any(false));
            container->removeProperty(ustr(kProtectionProperty));
            return true;
        }
        if (!section.is()) {
            Reference<css::lang::XMultiServiceFactory> factory(document, UNO_QUERY);
            Reference<css::text::XTextContent> created(factory->createInstance("com.sun.star.text.TextSection"),
                                                       UNO_QUERY_THROW);
            // The name is what protection_section() searches for, so without it the next call
            // would not find this section.
            Reference<css::container::XNamed>(created, UNO_QUERY_THROW)->setName(ustr(kProtectionSection));
            const Reference<css::text::XText> text = document->getText();
            const Reference<css::text::XTextCursor> all = text->createTextCursor();
            // Collapses the cursor at the start and then extends it to the end, so that it spans
            // the body text. The `true` passed on insertion makes the section take in that range.
            all->gotoStart(false);
            all->gotoEnd(true);
            text->insertTextContent(Reference<css::text::XTextRange>(all, UNO_QUERY_THROW), created, true);
            section.set(created, UNO_QUERY_THROW);
        }
        // A new salt each time makes the same password give a different stored value. Its 12 bytes
        // become 16 Base64 characters.
        const Bytes salt = crypto::random_bytes(12);
        const std::string value = verifier(base64_encode(salt), password);
        // addProperty throws for a name that exists, so a verifier left in the document is
        // overwritten instead. REMOVABLE is what lets removeProperty succeed when the protection
        // is lifted.
        if (Reference<css::beans::XPropertySetInfo> info = properties->getPropertySetInfo();
            info->hasPropertyByName(ustr(kProtectionProperty)))
            properties->setPropertyValue(ustr(kProtectionProperty), Any(ustr(value)));
        else
            container->addProperty(ustr(kProtectionProperty), css::beans::PropertyAttribute::REMOVABLE,
                                   Any(ustr(value)));
        // Set last, so that a failure to store the verifier leaves a newly made section unlocked.
        section->setPropertyValue("IsProtected", Any(true));
        return true;
    } catch (const Exception&) {
        // Steps taken before the exception are not undone; a section already inserted stays in the
        // document.
        return false;
    }
}

}  // namespace eseal::office
