#pragma once

#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>

#include "platform/bytes.h"

/// What the hosts of the word processor's and the spreadsheet's seals share of the office suite's component model.
namespace eseal::office {

namespace css = com::sun::star;
using css::uno::Reference;

/// A seal in a document is a picture whose description holds this marker and the Base64 of the seal's properties.
/// The description survives the formats the suite saves in; the picture itself is never evidence.
constexpr char kSealMarker[] = "VEMOSEAL1:";

/// The office suite measures in hundredths of a millimetre: 0.75 points per pixel, 2540/72 per point.
constexpr double kHundredthsPerPixel = 0.75 * 2540.0 / 72.0;
constexpr double kHundredthsPerPoint = 2540.0 / 72.0;

/// Converts to and from the office suite's strings.
std::string utf8(const rtl::OUString& text);
rtl::OUString ustr(std::string_view utf8);

/// Whether text in colour `text` is lost on a background of colour `background`, each 0xRRGGBB: each of red, green
/// and blue within 24 of the other's. The automatic text colour (negative) stands out from any background; a
/// transparent background (negative) shows the white page.
bool lost_on(sal_Int32 text, sal_Int32 background);

/// A property, or `fallback` when the object has none of that type.
template <typename T>
T property(const Reference<css::uno::XInterface>& object, const char* name, T fallback = T()) {
    try {
        Reference<css::beans::XPropertySet> set(object, css::uno::UNO_QUERY);
        T value = fallback;
        if (set.is() && (set->getPropertyValue(ustr(name)) >>= value))
            return value;
    } catch (const css::uno::Exception&) {
    }
    return fallback;
}

/// What tells one object from another: the interface that a query for XInterface gives, which is the same whichever
/// of the object's interfaces is asked. A pointer to another interface of it is not: it may lie elsewhere in the
/// object.
inline const css::uno::XInterface* identity_of(const Reference<css::uno::XInterface>& object) {
    return Reference<css::uno::XInterface>(object, css::uno::UNO_QUERY).get();
}

inline bool supports(const Reference<css::uno::XInterface>& object, const char* service) {
    Reference<css::lang::XServiceInfo> info(object, css::uno::UNO_QUERY);
    return info.is() && info->supportsService(ustr(service));
}

/// The path of a document's file, or its URL when it is no file; empty for a document never saved.
std::string path_of(const Reference<css::frame::XModel>& model);

/// A PNG file as the office suite's picture. No bytes give one transparent pixel, which a hidden seal is drawn as.
Reference<css::graphic::XGraphic> graphic_of(const Reference<css::uno::XComponentContext>& context, const Bytes& png);

/// Both programs show the title of an image map's area while the pointer rests on it: one area over the whole seal
/// carries the seal's information, and leads nowhere. No tip takes the area away.
void set_tip_area(const Reference<css::lang::XMultiServiceFactory>& factory,
                  const Reference<css::beans::XPropertySet>& seal, const css::awt::Size& size, const std::string& title,
                  const std::string& tip);

}  // namespace eseal::office
