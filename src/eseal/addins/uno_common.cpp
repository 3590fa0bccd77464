/*
 * Turns the office suite's values into plain C++ ones and back: strings, document URLs, PNG bytes
 * and colours, and lays the tip over a seal. The functions keep no changing state between calls,
 * so they need no order; utf8 and ustr carry the text for path_of and set_tip_area. Nothing is
 * caught here, so callers of graphic_of and set_tip_area must expect UNO exceptions.
 */
#include "uno_common.h"

#include <charconv>
#include <cstdlib>
#include <optional>

#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexContainer.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>

namespace eseal::office {

using namespace css::uno;
using rtl::OUString;

std::string utf8(const OUString& text) {
    const rtl::OString bytes = rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    // The length is passed along, so a zero character inside the text does not cut it short.
    return {bytes.getStr(), static_cast<size_t>(bytes.getLength())};
}

OUString ustr(std::string_view text) {
    return rtl::OStringToOUString(rtl::OString(text.data(), static_cast<sal_Int32>(text.size())),
                                  RTL_TEXTENCODING_UTF8);
}

bool lost_on(sal_Int32 text, sal_Int32 background) {
    constexpr int kLeastContrast = 24;
    if (text < 0)
        return false;
    // One channel that differs enough saves the text. On white, 0xF0F0F0 is 15 away in each
    // channel and is lost; 0xE0FFFF is 31 away in red and is not.
    const sal_Int32 under = background < 0 ? 0xFFFFFF : background;
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(((text >> shift) & 0xFF) - ((under >> shift) & 0xFF)) > kLeastContrast)
            return false;
    return true;
}

std::string path_of(const Reference<css::frame::XModel>& model) {
    std::string url = model.is() ? utf8(model->getURL()) : std::string();
    if (!url.starts_with("file://"))
        return url;
    std::string path;
    // A "%" that is not followed by two hexadecimal digits stands for itself.
    const auto escaped_byte = [&](size_t at) -> std::optional<char> {
        // Both digits must lie inside the URL before from_chars may read them.
        if (url[at] != '%' || at + 2 >= url.size())
            return std::nullopt;
        unsigned byte = 0;
        const char* digits = url.data() + at + 1;
        const auto [end, error] = std::from_chars(digits, digits + 2, byte, 16);
        // Parsing stops at the first character that is no digit, so the end counts too: "%4G"
        // gives 4 but ends one short, and stays as written.
        return error == std::errc() && end == digits + 2 ? std::optional(static_cast<char>(byte)) : std::nullopt;
    };
    for (size_t i = 7; i < url.size(); ++i) {
        if (const auto byte = escaped_byte(i)) {
            path += *byte;
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

Reference<css::graphic::XGraphic> graphic_of(const Reference<XComponentContext>& context, const Bytes& png) {
    static const Bytes kNothing = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                   0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                                   0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78,
                                   0x9C, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x7A, 0x5E, 0xAB, 0x3F,
                                   0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    const Bytes& drawn = png.empty() ? kNothing : png;
    Sequence<sal_Int8> bytes(static_cast<sal_Int32>(drawn.size()));
    std::copy(drawn.begin(), drawn.end(), bytes.getArray());
    css::beans::PropertyValue stream;
    stream.Name = "InputStream";
    stream.Value <<= css::io::SequenceInputStream::createStreamFromSequence(context, bytes);
    return css::graphic::GraphicProvider::create(context)->queryGraphic(
        Sequence<css::beans::PropertyValue>(&stream, 1));
}

void set_tip_area(const Reference<css::lang::XMultiServiceFactory>& factory,
                  const Reference<css::beans::XPropertySet>& seal, const css::awt::Size& size, const std::string& title,
                  const std::string& tip) {
    Reference<css::container::XIndexContainer> map(seal->getPropertyValue("ImageMap"), UNO_QUERY_THROW);
    // The areas behind a removed one move down, so index 0 is removed until none is left.
    while (map->getCount() > 0)
        map->removeByIndex(0);
    if (!tip.empty()) {
        Reference<css::beans::XPropertySet> area(factory->createInstance("com.sun.star.image.ImageMapRectangleObject"),
                                                 UNO_QUERY_THROW);
        area->setPropertyValue("Boundary", Any(css::awt::Rectangle(0, 0, size.Width, size.Height)));
        area->setPropertyValue("Title", Any(ustr(title)));
        area->setPropertyValue("Description", Any(ustr(tip)));
        map->insertByIndex(0, Any(area));
    }
    // Written back with or without a tip: an empty tip stores the emptied map.
    seal->setPropertyValue("ImageMap", Any(map));
}

}  // namespace eseal::office
