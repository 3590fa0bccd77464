// The seal covers every property of the sealed cells, their rows and columns and their sheet, but the few named as
// unable to change what is drawn. This is shown from outside: each property that the spreadsheet offers is changed in
// turn in the running spreadsheet, the seal verified, and the property put back.

#include <gmock/gmock.h>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <typelib/typedescription.hxx>

#include <iostream>
#include <set>

#include "office_link.h"
#include "support/files.h"
#include "support/home.h"
#include "support/seals.h"
#include "support/writer.h"

namespace {

using namespace com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using office_link::utf8;
using platform::Path;
using support::SealLog;

/// What the seal does not cover, as the documentation names it: how a chart reads the cells, where a block of cells
/// stands and how large it is,
/// the name of its style and the number of its format, what the cells accept as input, attributes kept for other
/// programs, conditional formats (covered as conditions), and of a sheet the name macros call it by and whether it
/// is in front.
const std::set<std::string> kNotCovered = {
    "ChartColumnAsLabel",
    "ChartRowAsLabel",
    "AbsoluteName",
    "Position",
    "Size",
    "CellStyle",
    "FormatID",
    "Validation",
    "ValidationLocal",
    "ValidationXML",
    "UserDefinedAttributes",
    "ConditionalFormat",
    "ConditionalFormatLocal",
    "ConditionalFormatXML",
    "ConditionalFormats",
    "CodeName",
    "IsActive",
};

/// Changes a value of the given type in place to another of that type, in the way numbered `step`: a flag turned, a
/// number raised by a little or by a lot (the spreadsheet rounds some measures), a text lengthened, an enumeration's
/// next value. False for what cannot be changed so.
bool change(void* data, typelib_TypeDescriptionReference* type, int step) {
    const int by = step == 0 ? 1 : 100;
    if (step > 1)
        return false;
    switch (type->eTypeClass) {
        case typelib_TypeClass_BOOLEAN:
            *static_cast<sal_Bool*>(data) = !*static_cast<sal_Bool*>(data);
            return step == 0;
        case typelib_TypeClass_BYTE: *static_cast<sal_Int8*>(data) += static_cast<sal_Int8>(by); return true;
        case typelib_TypeClass_SHORT:
        case typelib_TypeClass_UNSIGNED_SHORT:
            *static_cast<sal_Int16*>(data) += static_cast<sal_Int16>(by);
            return true;
        case typelib_TypeClass_LONG:
        case typelib_TypeClass_UNSIGNED_LONG: *static_cast<sal_Int32*>(data) += by; return true;
        case typelib_TypeClass_HYPER:
        case typelib_TypeClass_UNSIGNED_HYPER: *static_cast<sal_Int64*>(data) += by; return true;
        case typelib_TypeClass_FLOAT: *static_cast<float*>(data) += static_cast<float>(by); return true;
        case typelib_TypeClass_DOUBLE: *static_cast<double*>(data) += by; return true;
        case typelib_TypeClass_STRING: {
            auto** text = static_cast<rtl_uString**>(data);
            const rtl::OUString longer = rtl::OUString(*text) + "x";
            rtl_uString_assign(text, longer.pData);
            return step == 0;
        }
        case typelib_TypeClass_ENUM: {
            css::uno::TypeDescription described(type);
            described.makeComplete();
            const auto* values = reinterpret_cast<const typelib_EnumTypeDescription*>(described.get());
            auto* value = static_cast<sal_Int32*>(data);
            for (sal_Int32 i = 0; i < values->nEnumValues; ++i)
                if (values->pEnumValues[i] != *value) {
                    *value = values->pEnumValues[i];
                    return step == 0;
                }
            return false;
        }
        default: return false;
    }
}

/// Other values than `whole` to try in its place, each changed in one way at one place: a structure in each of its
/// members, and theirs (a line of no width takes no colour, but does take a width).
void collect(const Any& whole, size_t offset, typelib_TypeDescriptionReference* type, std::vector<Any>& found) {
    if (type->eTypeClass == typelib_TypeClass_STRUCT) {
        css::uno::TypeDescription described(type);
        described.makeComplete();
        for (auto* s = reinterpret_cast<const typelib_CompoundTypeDescription*>(described.get()); s;
             s = s->pBaseTypeDescription)
            for (sal_Int32 i = 0; i < s->nMembers; ++i)
                collect(whole, offset + static_cast<size_t>(s->pMemberOffsets[i]), s->ppTypeRefs[i], found);
        return;
    }
    for (int step = 0;; ++step) {
        Any other(whole);
        if (!change(static_cast<char*>(const_cast<void*>(other.getValue())) + offset, type, step))
            return;
        found.push_back(other);
    }
}

std::vector<Any> others(const Any& value) {
    std::vector<Any> found;
    if (value.hasValue())
        collect(value, 0, value.getValueTypeRef(), found);
    return found;
}

/// A seal on a sheet of the running spreadsheet, verified by its script method.
struct SealedSheet {
    support::Writer& calc;
    const SealLog& log;
    size_t verified = 0;

    bool valid() {
        calc.call("VerifyESeal");
        return log.wait_for("VerifyESeal: ", verified++).starts_with("1");
    }
};

/// Every property of an object, to be put back as it was: a property may change others with it.
struct Snapshot {
    Reference<beans::XPropertySet> object;
    std::vector<std::pair<rtl::OUString, Any>> values;

    explicit Snapshot(const Reference<beans::XPropertySet>& of) : object(of) {
        for (const beans::Property& p : object->getPropertySetInfo()->getProperties())
            if (!(p.Attributes & beans::PropertyAttribute::READONLY))
                values.emplace_back(p.Name, object->getPropertyValue(p.Name));
    }
    void restore() const {
        for (int round = 0; round < 2; ++round)
            for (const auto& [name, value] : values)
                if (object->getPropertyValue(name) != value) {
                    try {
                        object->setPropertyValue(name, value);
                    } catch (const css::uno::Exception&) {
                    }
                }
    }
};

/// Sets the first of the other values that the object takes; false when it takes none.
bool set_another(const Reference<beans::XPropertySet>& object, const rtl::OUString& name) {
    const Any before = object->getPropertyValue(name);
    for (const Any& other : others(before)) {
        try {
            object->setPropertyValue(name, other);
        } catch (const css::uno::Exception&) {
            continue;
        }
        if (object->getPropertyValue(name) != before)
            return true;
    }
    return false;
}

/// The properties of `object` besides `skip` that can be changed: those that leave the seal valid, and those that
/// could not be tried, each after `label`. Each is put back, and the seal holds again, before the next.
void try_each(SealedSheet& seal, const std::string& label, const Reference<beans::XPropertySet>& object,
              const std::set<std::string>& skip, std::vector<std::string>& left_valid,
              std::vector<std::string>& untried) {
    const Snapshot as_sealed(object);
    for (const beans::Property& p : object->getPropertySetInfo()->getProperties()) {
        const std::string name = utf8(p.Name);
        if (skip.contains(name) || (p.Attributes & beans::PropertyAttribute::READONLY))
            continue;
        if (!set_another(object, p.Name)) {
            untried.push_back(label + name);
            as_sealed.restore();
            continue;
        }
        if (seal.valid())
            left_valid.push_back(name);
        as_sealed.restore();
        ASSERT_TRUE(seal.valid()) << label << name << " was not put back";
    }
}

std::set<std::string> names_of(const Reference<beans::XPropertySet>& object) {
    std::set<std::string> names;
    for (const beans::Property& p : object->getPropertySetInfo()->getProperties())
        names.insert(utf8(p.Name));
    return names;
}

}  // namespace

void walk_every_property();

TEST(CalcSealWalk, EveryPropertyThatLeavesTheSealValidIsNamedAsNotCovered) {
    try {
        walk_every_property();
    } catch (const css::uno::Exception& e) {
        FAIL() << "the office suite refused: " << utf8(e.Message);
    }
}

void walk_every_property() {
    auto key = support::with_seal(support::plug_in_key());
    const SealLog log;
    support::Writer calc("vemo.seal.GridSealer");
    const Path workbook = calc.sample("属性", "ods", support::source_folder() / "tests/eseal/calc/amounts.fods");
    calc.open(workbook);
    calc.call("AddESeal");
    support::seal_with_pin(calc, log, 0);
    calc.save(workbook);
    if (!calc.quit())
        throw std::runtime_error("the spreadsheet did not close");

    const std::string pipe = "vemo-walk-" + std::to_string(getpid());
    calc.open_accepting(workbook, pipe);
    log.wait_for(support::kReport);
    calc.dismiss_report();
    const Reference<lang::XComponent> document =
        frame::Desktop::create(office_link::connect(pipe))->getCurrentComponent();
    const Reference<sheet::XSpreadsheet> sheet(
        Reference<container::XIndexAccess>(
            Reference<sheet::XSpreadsheetDocument>(document, UNO_QUERY_THROW)->getSheets(), UNO_QUERY_THROW)
            ->getByIndex(0),
        UNO_QUERY_THROW);
    const auto cells = sheet->getCellRangeByName("A1:B3");
    const Reference<beans::XPropertySet> area(cells, UNO_QUERY_THROW);
    const std::set<std::string> of_cells = names_of(area);
    const Reference<table::XColumnRowRange> lines(cells, UNO_QUERY_THROW);

    SealedSheet seal{calc, log, 0};
    EXPECT_TRUE(seal.valid());
    std::vector<std::string> left_valid;
    std::vector<std::string> untried;
    try_each(seal, "", area, {}, left_valid, untried);
    try_each(seal, "row.",
             Reference<beans::XPropertySet>(
                 Reference<container::XIndexAccess>(lines->getRows(), UNO_QUERY_THROW)->getByIndex(1), UNO_QUERY_THROW),
             of_cells, left_valid, untried);
    try_each(
        seal, "column.",
        Reference<beans::XPropertySet>(
            Reference<container::XIndexAccess>(lines->getColumns(), UNO_QUERY_THROW)->getByIndex(1), UNO_QUERY_THROW),
        of_cells, left_valid, untried);
    try_each(seal, "sheet.", Reference<beans::XPropertySet>(sheet, UNO_QUERY_THROW), of_cells, left_valid, untried);
    EXPECT_TRUE(seal.valid()) << "every property was put back";

    std::cout << "Left the seal valid:";
    for (const std::string& name : left_valid)
        std::cout << " " << name;
    std::cout << "\nCould not be changed here:";
    for (const std::string& name : untried)
        std::cout << " " << name;
    std::cout << "\n";
    for (const std::string& name : left_valid)
        EXPECT_TRUE(kNotCovered.contains(name)) << name << " leaves the seal valid but is not named as not covered";
    calc.display.press(calc.window(), "ctrl+q");
}
