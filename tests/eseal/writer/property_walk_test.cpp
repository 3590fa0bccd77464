// Every property that the office API offers for the sealed characters and their paragraph, changed one at a time in
// the real word processor: a change that leaves the seal valid must be one of the few that the seal's documentation
// names as left out, because they draw nothing.

#include <gmock/gmock.h>

#include <typelib/typedescription.h>
#include <unistd.h>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/task/XJobExecutor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XSearchable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include <set>
#include <thread>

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

void walk_properties(Writer& writer, const SealLog& log, const Reference<css::uno::XComponentContext>& office,
                     size_t& reports) {
    ASSERT_TRUE(office.is()) << "the office takes no remote calls";
    const Reference<css::text::XTextDocument> text(css::frame::Desktop::create(office)->getCurrentComponent(),
                                                   UNO_QUERY_THROW);
    Reference<css::util::XSearchable> searchable(text, UNO_QUERY_THROW);
    const auto search = searchable->createSearchDescriptor();
    search->setSearchString(ustr("壹拾万元整"));
    const Reference<css::beans::XPropertySet> amount(searchable->findFirst(search), UNO_QUERY_THROW);
    const Reference<css::task::XJobExecutor> seals(
        office->getServiceManager()->createInstanceWithContext("vemo.seal.TextSealer", office), UNO_QUERY_THROW);
    const auto verdict = [&] {
        std::thread verifying([&] { seals->trigger("VerifyDocAllESeal"); });
        const std::string report = log.wait_for(support::kReport, reports++);
        writer.dismiss_report();
        verifying.join();
        return report.starts_with("文档中共有1个签章!全部验证成功!");
    };

    std::vector<std::string> changed;
    std::vector<std::string> left_valid;
    for (const css::beans::Property& p : amount->getPropertySetInfo()->getProperties()) {
        if (p.Attributes & css::beans::PropertyAttribute::READONLY)
            continue;
        const Any before = amount->getPropertyValue(p.Name);
        const auto other = altered(before);
        if (!other)
            continue;
        try {
            amount->setPropertyValue(p.Name, *other);
        } catch (const css::uno::Exception&) {
            continue;
        }
        if (amount->getPropertyValue(p.Name) == before)
            continue;
        changed.push_back(utf8(p.Name));
        if (verdict())
            left_valid.push_back(utf8(p.Name));
        amount->setPropertyValue(p.Name, before);
    }
    // The walk reached the properties, and put everything back.
    EXPECT_GT(changed.size(), 100U);
    EXPECT_TRUE(verdict()) << "a property did not take its value back";

    std::string unnamed;
    for (const std::string& name : left_valid)
        if (!kLeftOut.contains(name))
            unnamed += name + " ";
    EXPECT_EQ(unnamed, "") << "changed " << changed.size() << " properties; these left the seal valid";
    testing::Test::RecordProperty("changed", static_cast<int>(changed.size()));
    std::string valid;
    for (const std::string& name : left_valid)
        valid += name + " ";
    testing::Test::RecordProperty("left_valid", valid);
    std::cout << "changed " << changed.size() << " properties; left the seal valid: " << valid << "\n";
    Reference<css::util::XModifiable>(text, UNO_QUERY_THROW)->setModified(false);
    EXPECT_TRUE(writer.quit());
}

}  // namespace

TEST(WriterSealPropertyWalk, EveryPropertyOfTheSealedTextThatLeavesTheSealValidIsNamedAsLeftOut) {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    Writer writer;
    const Path document = support::sealed_text_sample(writer, log, "逐项");
    const std::string connection =
        "pipe,name=vemo-walk-" + std::to_string(getpid()) + ";urp;StarOffice.ComponentContext";
    writer.open_accepting(document, connection.substr(0, connection.find(";StarOffice")));
    size_t reports = 0;
    ASSERT_THAT(log.wait_for(support::kReport, reports++), StartsWith("文档中共有1个签章!全部验证成功!"));
    writer.dismiss_report();

    try {
        walk_properties(writer, log, office_at(connection), reports);
    } catch (const css::uno::Exception& e) {
        FAIL() << utf8(e.Message);
    } catch (const cppu::BootstrapException& e) {
        FAIL() << utf8(e.getMessage());
    }
}
