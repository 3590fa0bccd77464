/*
 * Reads one SOAP request by matching literal text from front to back, and builds the replies by
 * joining strings. There is no general XML parser, so other spacing, another attribute order or
 * another prefix ends in std::invalid_argument. A Reader holds the unread rest, read_call and
 * read_argument consume it into a Call, and Call::expect later checks the names. The replies share
 * one envelope, and values are encoded just before they go into it.
 */
#include "wire.h"

#include <stdexcept>

namespace sim {
namespace {

/// The ampersand first, as it is written; it is read last.
constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
    {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"}, {"\r", "&#13;"}};

// The search goes on behind the inserted text. Otherwise replacing "&" by "&amp;" would find its
// own ampersand again and never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

// Walks the table backwards, so "&amp;lt;" becomes "&lt;" and not "<": the pass for "&lt;" is over
// before the ampersand is restored.
std::string decoded(std::string text) {
    for (auto entity = std::rbegin(kEntities); entity != std::rend(kEntities); ++entity)
        replace_all(text, entity->second, entity->first);
    return text;
}

// Were the ampersand not first, the "&lt;" made from "<" would be encoded a second time. A
// carriage return needs its entity because an XML parser turns a bare one into a line feed.
std::string encoded(std::string text) {
    for (const auto& [plain, entity] : kEntities)
        replace_all(text, plain, entity);
    return text;
}

// A cursor over text that it does not own; the text must outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : m_rest(text) {}

    // Consumes the text only on a match, so after a failure the caller can try another form at the
    // same place.
    bool skip(std::string_view wanted) {
        const bool there = m_rest.starts_with(wanted);
        m_rest.remove_prefix(there ? wanted.size() : 0);
        return there;
    }

    void expect(std::string_view wanted) {
        if (!skip(wanted))
            throw std::invalid_argument("expected " + std::string(wanted));
    }

    // Stops at the first of these characters and leaves it unread. If there is none, it takes the
    // whole rest, and the caller's next expect throws.
    std::string until_any_of(std::string_view ends) {
        std::string piece(m_rest.substr(0, m_rest.find_first_of(ends)));
        m_rest.remove_prefix(piece.size());
        return piece;
    }

private:
    std::string_view m_rest;
};

Call::Argument read_argument(Reader& reader) {
    reader.expect("<");
    Call::Argument argument{reader.until_any_of(" >")};
    // A nil argument keeps no value, while an element with nothing between its tags gets an empty
    // string.
    if (reader.skip(R"( xsi:nil="1"/>)"))
        return argument;
    reader.expect(">");
    // The value ends at the first "<", so a nested element fails at the closing tag expected next.
    argument.value = decoded(reader.until_any_of("<"));
    reader.expect("</" + argument.name + ">");
    return argument;
}

// The body goes in as it is, so callers must have encoded outside text already.
std::string envelope(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<soapenv:Envelope xmlns:soapenv="http://schemas.xmlsoap.org/soap/envelope/"
    xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
 <soapenv:Body>)" +
           body + "</soapenv:Body>\n</soapenv:Envelope>\n";
}

std::string element(const std::string& name, const std::optional<std::string>& value) {
    if (!value)
        return "<" + name + R"( xsi:type="xsd:string" xsi:nil="true"/>)";
    return "<" + name + R"( xsi:type="xsd:string">)" + encoded(*value) + "</" + name + ">";
}

std::string response(const std::string& operation, const std::string& content) {
    return "<ns1:" + operation + R"(Response xmlns:ns1="urn:KptrWS">)" + content + "</ns1:" + operation + "Response>";
}

}  // namespace

// Order counts too, because callers pick values by position: for the names a, b the arguments b, a
// throw, as do a missing, an extra or a repeated one.
std::vector<std::string> Call::expect(const std::vector<std::string>& names) const {
    std::vector<std::string> given_names;
    std::vector<std::string> values;
    for (const Argument& argument : arguments) {
        given_names.push_back(argument.name);
        values.push_back(argument.value.value_or(""));
    }
    if (given_names != names)
        throw std::invalid_argument("wrong parameters for " + operation);
    return values;
}

Call read_call(const std::string& envelope, const std::string& service_namespace) {
    Reader reader(envelope);
    reader.expect("<soap:Envelope ");
    const std::string declarations = reader.until_any_of(">");
    for (const char* prefix : {"soap", "xsi", "xsd", "soapenc"}) {
        if (declarations.find("xmlns:" + std::string(prefix) + "=\"http://") == std::string::npos)
            throw std::invalid_argument("undeclared prefix " + std::string(prefix));
    }
    // Starts with the ">" at which the declarations ended and which is still unread.
    reader.expect(R"(><soap:Body soap:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><snp:)");
    Call call{reader.until_any_of(" ")};
    reader.expect(" xmlns:snp=\"" + service_namespace + "\">");
    // An operation without arguments ends the loop at once. Text that breaks off ends it as well,
    // since read_argument throws when no "<" follows.
    while (!reader.skip("</snp:" + call.operation + ">"))
        call.arguments.push_back(read_argument(reader));
    reader.expect("</soap:Body></soap:Envelope>");
    return call;
}

std::string string_reply(const std::string& operation, const std::optional<std::string>& value) {
    return envelope(response(operation, element(operation + "Return", value)));
}

std::string state_reply(const std::optional<std::string>& state, const std::optional<std::string>& state_time,
                        const std::string& time) {
    // SOAP encoding lets a structure stand apart from the response, and servers commonly put it there.
    return envelope(response("EsealValidity", R"(<EsealValidityReturn href="#id0"/>)") +
                    R"(<multiRef id="id0" xsi:type="ns2:EsealState" xmlns:ns2="urn:BeanService">)" +
                    element("state", state) + element("stateTime", state_time) + element("time", time) + "</multiRef>");
}

// The reason often quotes tags, as in "expected </name>", and would break the envelope if it were
// not encoded.
std::string fault_reply(const std::string& reason) {
    return envelope("<soapenv:Fault><faultcode>soapenv:Client</faultcode><faultstring>" + encoded(reason) +
                    "</faultstring></soapenv:Fault>");
}

}  // namespace sim
