// Every property that the office API offers for the sealed characters and their paragraph, changed one at a time in
// the real word processor: a change that leaves the seal valid must be one of the few that the seal's documentation
// names as left out, because they draw nothing.

#include <gmock/gmock.h>

#include <typelib/typedescription.h>
#include <unistd.h>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <functional>
#include <iostream>
#include <set>

#include "support/home.h"
#include "support/seals.h"
#include "support/wait.h"
#include "support/writer.h"

namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using platform::Path;
using rtl::OUString;
using support::SealLog;
using support::Writer;
using testing::StartsWith;

/// The properties that the seal's documentation names as not covered, as they draw nothing.
const std::set<std::string> kLeftOut = {
    "CharStyleName",
    "CharStyleNames",
    "CharAutoStyleName",
    "ParaAutoStyleName",
    "ParaStyleName",
    "ParaConditionalStyleName",
    "NumberingStyleName",
    "PageStyleName",
    "DisplayName",
    "Rsid",
    "ParRsid",
    "CharInteropGrabBag",
    "ParaInteropGrabBag",
    "InteropGrabBag",
    "TextUserDefinedAttributes",
    "ParaUserDefinedAttributes",
    "UserDefinedAttributes",
    "ListId",
    "IsProtected",
    "ProtectionKey",
    "EditInReadonly",
    "TextSection",
    "LinkDisplayName",
    "IsCurrentlyVisible",
    "Cell",
    "ParentText",
    "Name",
    "UINameSingular",
    "UINamePlural",
    "ParaIsHangingPunctuation",
    // Not the text's: how the office API's cursor over it moves.
    "IsSkipHiddenText",
    "IsSkipProtectedText",
};

OUString ustr(const std::string& text) {
    return OUString::fromUtf8(rtl::OString(text.c_str()));
}

std::string utf8(const OUString& text) {
    return OUString(text).toUtf8().getStr();
}

/// Changes a value of a simple type in place, as a different value of its type; false for a type left alone here.
bool alter(void* data, typelib_TypeDescriptionReference* type) {
    switch (type->eTypeClass) {
        case typelib_TypeClass_BOOLEAN: *static_cast<sal_Bool*>(data) = !*static_cast<sal_Bool*>(data); return true;
        case typelib_TypeClass_BYTE: {
            auto& v = *static_cast<sal_Int8*>(data);
            v = static_cast<sal_Int8>(v == 0 ? 33 : v / 2);
            return true;
        }
        case typelib_TypeClass_SHORT: {
            auto& v = *static_cast<sal_Int16*>(data);
            v = static_cast<sal_Int16>(v == 0 ? 250 : v / 2);
            return true;
        }
        case typelib_TypeClass_LONG: {
            auto& v = *static_cast<sal_Int32*>(data);
            v = v == 0 ? 500 : v / 2;
            return true;
        }
        case typelib_TypeClass_HYPER: {
            auto& v = *static_cast<sal_Int64*>(data);
            v = v == 0 ? 500 : v / 2;
            return true;
        }
        case typelib_TypeClass_FLOAT: {
            auto& v = *static_cast<float*>(data);
            v = v == 0 ? 5.0F : v / 2;
            return true;
        }
        case typelib_TypeClass_DOUBLE: {
            auto& v = *static_cast<double*>(data);
            v = v == 0 ? 5.0 : v / 2;
            return true;
        }
        case typelib_TypeClass_ENUM: {
            typelib_TypeDescription* description = nullptr;
            TYPELIB_DANGER_GET(&description, type);
            const auto* values = reinterpret_cast<typelib_EnumTypeDescription*>(description);
            auto& v = *static_cast<sal_Int32*>(data);
            bool changed = false;
            for (sal_Int32 i = 0; i < values->nEnumValues && !changed; ++i)
                if (values->pEnumValues[i] != v) {
                    v = values->pEnumValues[i];
                    changed = true;
                }
            TYPELIB_DANGER_RELEASE(description);
            return changed;
        }
        case typelib_TypeClass_STRUCT: {
            typelib_TypeDescription* description = nullptr;
            TYPELIB_DANGER_GET(&description, type);
            const auto* compound = reinterpret_cast<typelib_CompoundTypeDescription*>(description);
            bool changed = false;
            for (sal_Int32 i = 0; i < compound->nMembers && !changed; ++i)
                changed = alter(static_cast<char*>(data) + compound->pMemberOffsets[i], compound->ppTypeRefs[i]);
            TYPELIB_DANGER_RELEASE(description);
            return changed;
        }
        default: return false;
    }
}

/// Another value for a property; nothing where this test does not know how to make one.
std::optional<Any> altered(const Any& value) {
    if (value.getValueTypeClass() == css::uno::TypeClass_STRING)
        return Any(*static_cast<const OUString*>(value.getValue()) + ustr("作废"));
    Any copy(value);
    if (!copy.hasValue() || !alter(const_cast<void*>(copy.getValue()), copy.getValueTypeRef()))
        return std::nullopt;
    return copy;
}

/// Writes no steps to undo for as long as it lives.
struct UndoLocked {
    explicit UndoLocked(Reference<css::document::XUndoManager> undo) : m_undo(std::move(undo)) { m_undo->lock(); }
    ~UndoLocked() { m_undo->unlock(); }
    UndoLocked(const UndoLocked&) = delete;
    UndoLocked& operator=(const UndoLocked&) = delete;

private:
    Reference<css::document::XUndoManager> m_undo;
};

Reference<css::uno::XComponentContext> office_at(const std::string& connection) {
    setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc", 1);
    const auto local = cppu::defaultBootstrap_InitialComponentContext();
    const auto resolver = css::bridge::UnoUrlResolver::create(local);
    Reference<css::uno::XComponentContext> remote;
    (void)support::wait_until([&] {
        try {
            remote.set(resolver->resolve(ustr("uno:" + connection)), UNO_QUERY);
        } catch (const css::uno::Exception&) {
        }
        return remote.is();
    });
    return remote;
}

}  // namespace

namespace {

/// What of the sealed document the walk changes.
using Walked = std::function<Reference<css::beans::XPropertySet>(const Reference<css::text::XTextDocument>&)>;

/// The sealed amount, its characters and its paragraph.
Reference<css::beans::XPropertySet> the_amount(const Reference<css::text::XTextDocument>& text) {
    Reference<css::util::XSearchable> searchable(text, UNO_QUERY_THROW);
    const auto search = searchable->createSearchDescriptor();
    search->setSearchString(ustr("壹拾万元整"));
    return {searchable->findFirst(search), UNO_QUERY_THROW};
}

/// The style of the page that the sealed text stands on.
Reference<css::beans::XPropertySet> its_page_style(const Reference<css::text::XTextDocument>& text) {
    OUString name;
    the_amount(text)->getPropertyValue("PageStyleName") >>= name;
    Reference<css::style::XStyleFamiliesSupplier> families(text, UNO_QUERY_THROW);
    Reference<css::container::XNameAccess> pages(families->getStyleFamilies()->getByName("PageStyles"),
                                                 UNO_QUERY_THROW);
    return {pages->getByName(name), UNO_QUERY_THROW};
}

/// The sealed document, open in an office that takes remote calls, and what the walk changes in it.
class WalkedDocument {
public:
    WalkedDocument(Writer& writer, const SealLog& log, Path document, Walked walked)
        : m_writer(writer), m_log(log), m_document(std::move(document)), m_walked(std::move(walked)) {
        open();
    }
    ~WalkedDocument() {
        try {
            close();
        } catch (const std::exception&) {
        }
    }
    WalkedDocument(const WalkedDocument&) = delete;
    WalkedDocument& operator=(const WalkedDocument&) = delete;

    const Reference<css::beans::XPropertySet>& object() const { return m_object; }
    const Reference<css::document::XUndoManager>& undo() const { return m_undo; }

    /// Verifies as a script asks it, on the office's own thread; the report comes in a message box.
    bool valid() {
        // What verifying stores with the seal is no step of the walk's to undo.
        const UndoLocked locked(m_undo);
        m_writer.call("VerifyDocAllESeal", true);
        const std::string report = m_log.wait_for(support::kReport, m_reports++);
        m_writer.dismiss_report();
        m_writer.finish_calls();
        return report.starts_with("文档中共有1个签章!全部验证成功!");
    }

    /// Closes the changed document unsaved and opens it again as it was sealed.
    void reopen() {
        close();
        open();
    }

private:
    void open() {
        const std::string pipe = "vemo-walk-" + std::to_string(getpid());
        const std::string connection = "pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
        m_writer.open_accepting(m_document, pipe);
        if (!m_log.wait_for(support::kReport, m_reports++).starts_with("文档中共有1个签章!全部验证成功!"))
            throw std::runtime_error("the sealed document does not verify");
        m_writer.dismiss_report();
        const auto office = office_at(connection);
        if (!office.is())
            throw std::runtime_error("the office takes no remote calls");
        m_text.set(css::frame::Desktop::create(office)->getCurrentComponent(), UNO_QUERY_THROW);
        m_object = m_walked(m_text);
        m_undo = Reference<css::document::XUndoManagerSupplier>(m_text, UNO_QUERY_THROW)->getUndoManager();
    }

    void close() {
        if (!m_text.is())
            return;
        Reference<css::util::XModifiable>(m_text, UNO_QUERY_THROW)->setModified(false);
        m_text.clear();
        m_object.clear();
        m_undo.clear();
        if (!m_writer.quit())
            throw std::runtime_error("the word processor did not close");
    }

    Writer& m_writer;
    const SealLog& m_log;
    Path m_document;
    Walked m_walked;
    size_t m_reports = 0;
    Reference<css::text::XTextDocument> m_text;
    Reference<css::beans::XPropertySet> m_object;
    Reference<css::document::XUndoManager> m_undo;
};

/// Seals the sample contract and changes each writable property of `walked` in it in turn, which must be at least
/// `least` of them. A change is undone where the word processor can undo it; else it is set back, and where the seal
/// does not hold again then, the document is opened again as sealed, since a change that stayed would hide those after
/// it.
void walk_sealed_contract(const Walked& walked, size_t least) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    std::vector<std::string> changed;
    std::vector<std::string> left_valid;
    bool grid_off = false;
    try {
        WalkedDocument document(writer, log, support::sealed_text_sample(writer, log, "逐项"), walked);
        sal_Int16 grid = -1;
        if (document.object()->getPropertySetInfo()->hasPropertyByName("GridMode"))
            document.object()->getPropertyValue("GridMode") >>= grid;
        grid_off = grid == 0;
        std::vector<OUString> names;
        for (const css::beans::Property& p : document.object()->getPropertySetInfo()->getProperties())
            if (!(p.Attributes & css::beans::PropertyAttribute::READONLY))
                names.push_back(p.Name);
        for (const OUString& name : names) {
            const auto object = document.object();
            const auto undo = document.undo();
            Any before;
            try {
                before = object->getPropertyValue(name);
            } catch (const css::uno::Exception&) {
                continue;
            }
            const auto other = altered(before);
            if (!other)
                continue;
            // Each change is one step to undo, so that it goes whole, with whatever it brought along.
            undo->enterUndoContext("walk");
            bool set = true;
            try {
                object->setPropertyValue(name, *other);
            } catch (const css::uno::Exception&) {
                set = false;
            }
            undo->leaveUndoContext();
            const bool undoable = undo->isUndoPossible() && undo->getCurrentUndoActionTitle() == "walk";
            // A value refused may have been taken in part.
            if (!set) {
                if (undoable)
                    undo->undo();
                else if (!document.valid())
                    document.reopen();
                continue;
            }
            // A value that reads back the same may still have changed the document around it.
            if (object->getPropertyValue(name) == before) {
                if (undoable)
                    undo->undo();
                else if (!document.valid())
                    document.reopen();
                continue;
            }
            changed.push_back(utf8(name));
            if (document.valid())
                left_valid.push_back(utf8(name));
            if (undoable) {
                undo->undo();
                continue;
            }
            try {
                object->setPropertyValue(name, before);
            } catch (const css::uno::Exception&) {
            }
            if (!document.valid())
                document.reopen();
        }
        // Undoing is trusted on the way, as checking after each step would take twice as long; a step that it did not
        // undo whole would leave the seal broken from then on, and so to the end.
        EXPECT_TRUE(document.valid()) << "a change was not undone whole: the walk may have missed properties";
    } catch (const css::uno::Exception& e) {
        FAIL() << utf8(e.Message);
    } catch (const cppu::BootstrapException& e) {
        FAIL() << utf8(e.getMessage());
    }
    EXPECT_GE(changed.size(), least);
    std::string unnamed;
    std::string valid;
    for (const std::string& name : left_valid) {
        valid += name + " ";
        // The text grid's settings, while the page's grid is off.
        const bool grid = name.starts_with("Grid") && name != "GridMode" && grid_off;
        if (!kLeftOut.contains(name) && !grid)
            unnamed += name + " ";
    }
    EXPECT_EQ(unnamed, "") << "changed " << changed.size() << " properties; these left the seal valid";
    testing::Test::RecordProperty("changed", static_cast<int>(changed.size()));
    testing::Test::RecordProperty("left_valid", valid);
    std::cout << "changed " << changed.size() << " properties; left the seal valid: " << valid << "\n";
}

}  // namespace

TEST(WriterSealPropertyWalk, EveryPropertyOfTheSealedTextThatLeavesTheSealValidIsNamedAsLeftOut) {
    walk_sealed_contract(the_amount, 100);
}

TEST(WriterSealPropertyWalk, EveryPropertyOfItsPageStyleThatLeavesTheSealValidIsNamedAsLeftOut) {
    walk_sealed_contract(its_page_style, 50);
}
