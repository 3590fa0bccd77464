/*
 * Writes SOAP requests and reads the replies with TinyXML. A request is assembled as text, with
 * the values escaped. A reply is first checked as raw bytes, then brought to UTF-8, parsed and
 * walked from the envelope down to the operation's return value, with references resolved on the
 * way. The lookup helpers pass a null element along, so one test at the end of the walk covers
 * every missing step.
 */
#include "soap_message.h"

#include <tinyxml.h>

#include <algorithm>

#include "common/utilities.h"
#include "platform/text.h"

namespace KptrWebServiceService {
namespace {

constexpr std::string_view kEnvelopeStart =
    R"(<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/")"
    R"( xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance")"
    R"( xmlns:xsd="http://www.w3.org/2001/XMLSchema")"
    R"( xmlns:soapenc="http://schemas.xmlsoap.org/soap/encoding/">)"
    R"(<soap:Body soap:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)";
constexpr std::string_view kEnvelopeEnd = "</soap:Body></soap:Envelope>";

/// The parser recurses for each level of nesting. A real reply has about twenty tags.
constexpr std::ptrdiff_t kMaxTags = 400;

// Without a colon, find gives npos, and adding 1 wraps to 0, so the whole name is kept.
// "soap:Body" gives "Body".
std::string_view without_prefix(std::string_view name) {
    return name.substr(name.find(':') + 1);
}

const TiXmlElement* child_named(const TiXmlNode* parent, std::string_view name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement() : nullptr;
    while (child && without_prefix(child->Value()) != name)
        child = child->NextSiblingElement();
    return child;
}

// An absent attribute gives the same empty view as an empty one. The view points into the document
// and must not outlive it.
std::string_view attribute(const TiXmlElement& element, std::string_view name) {
    for (const TiXmlAttribute* each = element.FirstAttribute(); each; each = each->Next()) {
        if (without_prefix(each->Name()) == name)
            return each->Value();
    }
    return {};
}

/// The element that holds the value, which SOAP encoding may put elsewhere in the body. Null for nil.
const TiXmlElement* value_of(const TiXmlElement* element, const TiXmlElement* body) {
    // For href="#id1" this looks among the direct children of the body for id "id1", and gives
    // null if there is none. One link is followed, not a chain, so references in a circle cannot
    // loop. The body is used only when an element was found, and so is not null here.
    if (const std::string_view link = element ? attribute(*element, "href") : ""; link.starts_with('#')) {
        element = body->FirstChildElement();
        while (element && attribute(*element, "id") != link.substr(1))
            element = element->NextSiblingElement();
    }
    // Checked after the link is followed, so that a nil mark on the referenced element counts too.
    const std::string_view nil = element ? attribute(*element, "nil") : "";
    return nil == "1" || nil == "true" ? nullptr : element;
}

std::string text_of(const TiXmlElement& element) {
    // GetText gives null when the first child is not text, as in a structured value.
    return element.GetText() ? element.GetText() : "";
}

/// The parser takes a document that stops in the middle of its last tag for a whole one.
bool is_safe_to_parse(std::string_view envelope) {
    // The text is later parsed as a C string, which would end at a zero byte. Each level of
    // nesting needs a '<' of its own, so the count limits the depth; closing tags count as well.
    return envelope.find('\0') == std::string_view::npos && std::ranges::count(envelope, '<') <= kMaxTags &&
           platform::trimmed(envelope).ends_with('>');
}

}  // namespace

std::string request_envelope(std::string_view service_namespace, std::string_view operation,
                             const std::vector<Parameter>& parameters) {
    const std::string element = "snp:" + std::string(operation);
    std::string xml(kEnvelopeStart);
    xml += '<' + element + " xmlns:snp=\"" + xml_escaped(service_namespace) + "\">";
    for (const Parameter& parameter : parameters) {
        const std::string name = parameter.name;
        // An absent value is sent as <name xsi:nil="1"/>, an empty one as <name></name>. Names go
        // in unescaped, so they must be valid XML names.
        xml += '<' + name +
               (parameter.value ? '>' + xml_escaped(*parameter.value) + "</" + name + '>' : " xsi:nil=\"1\"/>");
    }
    return xml.append("</" + element + '>').append(kEnvelopeEnd);
}

std::optional<ReturnValue> parse_reply(std::string_view envelope, std::string_view operation) {
    if (!is_safe_to_parse(envelope))
        return std::nullopt;
    // The checks above also hold for GBK bytes, because the second byte of a GBK pair is never '<'
    // or '>'. The encoding is judged from the bytes, and the parser is told UTF-8 so that it does
    // not go by the XML declaration.
    const std::string utf8 = platform::is_utf8(envelope) ? std::string(envelope) : platform::from_gbk(envelope);
    TiXmlDocument document;
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return std::nullopt;

    const TiXmlElement* body = child_named(child_named(&document, "Envelope"), "Body");
    const TiXmlElement* response = child_named(body, std::string(operation) + "Response");
    // For "CertValidity" the path is Envelope, Body, CertValidityResponse, CertValidityReturn. A
    // SOAP fault has no such response element and so gives nothing.
    const TiXmlElement* value = value_of(child_named(response, std::string(operation) + "Return"), body);
    if (!value)
        return std::nullopt;

    ReturnValue result{.text = text_of(*value)};
    for (const TiXmlElement* field = value->FirstChildElement(); field; field = field->NextSiblingElement()) {
        // Each field may be a reference of its own. The name comes from the field and the text
        // from the element it leads to; if a name occurs twice, the first is kept.
        if (const TiXmlElement* content = value_of(field, body))
            result.fields.emplace(without_prefix(field->Value()), text_of(*content));
    }
    return result;
}

}  // namespace KptrWebServiceService
